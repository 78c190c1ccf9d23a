#include <gtest/gtest.h>

#include "framework/http/http_rules.h"
#include "framework/http/http_text.h"

using namespace norvanta::framework;

namespace {

bool in_scope(std::string_view url) {
    return url.starts_with("http://127.0.0.1:5066/") || url.starts_with("https://api.example.test/");
}

OutgoingRequest post(std::string url) {
    return OutgoingRequest{"POST",
                           std::move(url),
                           {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}, {"X-Csrf", "c"}},
                           7};
}

bool has_header(const OutgoingRequest& r, std::string_view name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return true;
    return false;
}

}  // namespace

TEST(HttpRules, HeadersThePageMayNotSend) {
    struct Case {
        const char* name;
        std::string value;
        const char* refusal;  // nullptr: allowed
    };
    const Case cases[] = {
        {"Content-Type", "application/json", nullptr},
        {"X-Norvanta-Locale", "fr-FR", nullptr},
        {"X-Note", "caf\xC3\xA9", nullptr},
        {"X-A", "one\r\nInjected: yes", "invalid header value for X-A"},
        {"X-A", "one\nInjected: yes", "invalid header value for X-A"},
        {"X-A", std::string("a\0b", 3), "invalid header value for X-A"},
        {"X-A\r\nInjected", "v", "invalid header name: X-A\\x0D\\x0AInjected"},
        {"X A", "v", "invalid header name: X A"},
        {"", "v", "invalid header name: "},
        {"Host", "evil", "forbidden header name: Host"},
        {"hOsT", "evil", "forbidden header name: hOsT"},
        {"Cookie", "session=1", "forbidden header name: Cookie"},
        {"Content-Length", "3", "forbidden header name: Content-Length"},
        {"Transfer-Encoding", "chunked", "forbidden header name: Transfer-Encoding"},
        {"Origin", "https://evil", "forbidden header name: Origin"},
        {"Proxy-Authorization", "x", "forbidden header name: Proxy-Authorization"},
        {"Sec-Fetch-Site", "none", "forbidden header name: Sec-Fetch-Site"},
        {"X-HTTP-Method-Override", "GET, TRACE", "forbidden header name: X-HTTP-Method-Override"},
        {"X-HTTP-Method-Override", "PATCH", nullptr},
    };
    for (const auto& c : cases) {
        auto refusal = refuse_header(c.name, c.value);
        if (c.refusal) EXPECT_EQ(refusal, std::optional<std::string>(c.refusal)) << c.name;
        else EXPECT_EQ(refusal, std::nullopt) << c.name;
    }
    EXPECT_EQ(normalized_header_value(" \tvalue \t"), "value");
}

TEST(HttpRules, MethodsThePageMayNotSend) {
    EXPECT_EQ(refuse_method("GET"), std::nullopt);
    EXPECT_EQ(refuse_method("PATCH"), std::nullopt);
    EXPECT_EQ(
        refuse_method("GET /evil HTTP/1.1\r\nHost: x\r\n\r\nGET"),
        std::optional<std::string>("invalid HTTP method: GET /evil HTTP/1.1\\x0D\\x0AHost: x\\x0D\\x0A\\x0D\\x0AGET"));
    EXPECT_EQ(refuse_method(""), std::optional<std::string>("invalid HTTP method: "));
    EXPECT_EQ(refuse_method("TRACE"), std::optional<std::string>("forbidden HTTP method: TRACE"));
    EXPECT_EQ(refuse_method("connect"), std::optional<std::string>("forbidden HTTP method: connect"));
}

TEST(HttpRules, RedirectMethodsAndBodies) {
    struct Case {
        int status;
        const char* method;
        const char* next_method;
        bool body_kept;
    };
    const Case cases[] = {
        {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false},
        {303, "PUT", "GET", false},  {303, "HEAD", "HEAD", true}, {307, "POST", "POST", true},
        {308, "POST", "POST", true}, {301, "PUT", "PUT", true},   {302, "DELETE", "DELETE", true},
    };
    for (const auto& c : cases) {
        OutgoingRequest r = post("http://127.0.0.1:5066/a");
        r.method = c.method;
        auto step = next_redirect(r, c.status, "/b", 0, in_scope);
        ASSERT_EQ(step.kind, RedirectStep::Kind::Follow) << c.status << c.method;
        EXPECT_EQ(step.next.url, "http://127.0.0.1:5066/b");
        EXPECT_EQ(step.next.method, c.next_method) << c.status << c.method;
        EXPECT_EQ(step.next.body_size != 0, c.body_kept) << c.status << c.method;
        EXPECT_EQ(has_header(step.next, "Content-Type"), c.body_kept) << c.status << c.method;
        EXPECT_TRUE(has_header(step.next, "X-Csrf"));
        EXPECT_TRUE(has_header(step.next, "Authorization"));
    }
}

TEST(HttpRules, RedirectTargets) {
    const OutgoingRequest r = post("http://127.0.0.1:5066/a/b?q=1");
    struct Case {
        const char* what;
        int status;
        std::optional<std::string> location;
        int hops;
        RedirectStep::Kind kind;
        const char* result;  // next URL or error text
    };
    using K = RedirectStep::Kind;
    const Case cases[] = {
        {"no redirect", 200, "/x", 0, K::Deliver, ""},
        {"no location", 302, std::nullopt, 0, K::Deliver, ""},
        {"not followed status", 300, "/x", 0, K::Deliver, ""},
        {"relative", 302, "c", 0, K::Follow, "http://127.0.0.1:5066/a/c"},
        {"tab and line break removed", 302, "/ok\t/pa\nth", 0, K::Follow, "http://127.0.0.1:5066/ok/path"},
        {"outer spaces dropped", 307, "  /x  ", 0, K::Follow, "http://127.0.0.1:5066/x"},
        {"space and non-ASCII encoded", 302, "/a b/\xC3\xA9", 0, K::Follow, "http://127.0.0.1:5066/a%20b/%C3%A9"},
        {"backslash refused", 302, "\\echo", 0, K::Fail, "invalid redirect location: \\echo"},
        {"bare percent refused", 302, "/a%zz", 0, K::Fail, "invalid redirect location: /a%zz"},
        {"braces and bar refused", 302, "/{|}", 0, K::Fail, "invalid redirect location: /{|}"},
        {"Latin-1 byte refused", 302, "/caf\xE9", 0, K::Fail, "invalid redirect location: /caf\xE9"},
        {"escapes kept, but of unreserved characters", 302, "/a%2Fb%7e", 0, K::Follow, "http://127.0.0.1:5066/a%2Fb~"},
        {"empty: no redirect", 302, "  ", 0, K::Deliver, ""},
        {"empty past the bound: no redirect", 302, "", kMaxRedirects, K::Deliver, ""},
        {"other allowed origin", 308, "https://api.example.test/z", 0, K::Follow, "https://api.example.test/z"},
        {"out of scope", 302, "http://evil.test/", 0, K::Fail,
         "url not allowed on the configured scope: http://evil.test/"},
        {"out of scope by port", 302, "http://127.0.0.1:5067/", 3, K::Fail,
         "url not allowed on the configured scope: http://127.0.0.1:5067/"},
        {"other scheme", 302, "file:///etc/passwd", 0, K::Fail, "invalid redirect location: file:///etc/passwd"},
        {"javascript", 302, "javascript:alert(1)", 0, K::Fail, "invalid redirect location: javascript:alert(1)"},
        {"last allowed hop", 302, "/x", kMaxRedirects - 1, K::Follow, "http://127.0.0.1:5066/x"},
        {"one hop too many", 302, "/x", kMaxRedirects, K::Fail, "too many redirects: http://127.0.0.1:5066/a/b?q=1"},
    };
    for (const auto& c : cases) {
        auto step = next_redirect(r, c.status, c.location, c.hops, in_scope);
        EXPECT_EQ(step.kind, c.kind) << c.what;
        if (c.kind == K::Follow) EXPECT_EQ(step.next.url, c.result) << c.what;
        if (c.kind == K::Fail) EXPECT_EQ(step.error, c.result) << c.what;
    }
}

TEST(HttpRules, CrossOriginRedirectDropsAuthorization) {
    auto step = next_redirect(post("http://127.0.0.1:5066/a"), 307, "https://api.example.test/b", 0, in_scope);
    ASSERT_EQ(step.kind, RedirectStep::Kind::Follow);
    EXPECT_FALSE(has_header(step.next, "Authorization"));
    EXPECT_TRUE(has_header(step.next, "Content-Type"));
    EXPECT_EQ(step.next.method, "POST");
}

TEST(HttpRules, AnswersWaitAtTheBoundsOnUnreadBytes) {
    EXPECT_FALSE(answer_waits(kMaxUnreadPerRequest - 1, kMaxUnreadInAll - 1));
    EXPECT_TRUE(answer_waits(kMaxUnreadPerRequest, kMaxUnreadPerRequest));
    EXPECT_TRUE(answer_waits(1, kMaxUnreadInAll));
}

TEST(HttpRules, RequestHeadersWithinTheirBound) {
    const std::string value(kMaxRequestHeaderBytes / 2, 'h');
    EXPECT_EQ(refuse_header_size({{"X-A", value}}), std::nullopt);
    EXPECT_EQ(refuse_header_size({{"X-A", value}, {"X-B", value}}),
              "the request's headers are larger than 262144 bytes");
    EXPECT_EQ(refuse_body("GET", 1), "Request with GET/HEAD method cannot have body.");
    EXPECT_EQ(refuse_body("HEAD", 0), std::nullopt);
    EXPECT_EQ(refuse_body("POST", 1), std::nullopt);
}
