#include <gtest/gtest.h>

#include "framework/http/answer_body_request.h"

using namespace norvanta::framework;

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
const std::string kOrigin = "norvanta-app://localhost";

}  // namespace

TEST(AnswerBodyRequest, OnlyTheAppsGetOfATokenOnTheRoute) {
    const std::string host = std::string(kToken) + ".localhost:4000";
    struct Case {
        std::string head;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kOrigin, true},
        {"GET / HTTP/1.1\r\nhost:" + host + "\r\nORIGIN:  " + kOrigin + " ", true},
        {"GET / HTTP/1.1\r\nHost: " + std::string("0123456789ABCDEF0123456789ABCDEF") +
             ".LOCALHOST:4000\r\nOrigin: " + kOrigin,
         true},  // host names are read in any case
        {"POST / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kOrigin, false},
        {"GET /x HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: " + host, false},  // no Origin: not a page's fetch
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://elsewhere.example", false},
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: null", false},
        {"GET / HTTP/1.1\r\nHost: " + std::string(kToken) + ".localhost:4001\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: " + std::string(kToken) + "0.localhost:4000\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: x.localhost:4000\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: localhost:4000\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nHost: " + host + "\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kOrigin + "\r\nOrigin: " + kOrigin, false},
        {"GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + kOrigin + "\r\nX: " + std::string(20000, 'a'), false},
    };
    for (const auto& c : cases) {
        auto request = read_body_request(c.head, 4000, kOrigin);
        EXPECT_EQ(bool(request), c.taken) << c.head.substr(0, 200);
        if (request) {
            EXPECT_EQ(request->token, kToken);
            EXPECT_EQ(request->origin, kOrigin);
        }
    }
    EXPECT_TRUE(is_body_token(kToken));
    EXPECT_FALSE(is_body_token(std::string(kToken).substr(1)));
    EXPECT_FALSE(is_body_token("0123456789abcdef0123456789abcdeg"));
}
