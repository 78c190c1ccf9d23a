#include <gtest/gtest.h>

#include "framework/http/response_headers.h"

using namespace norvanta::framework;

// What the page's fetch sees of an answer's headers, from the headers as the network layer
// hands them over (it joins repeated Set-Cookie lines with a line break, others with ", ").
TEST(ResponseHeaders, AsFetchShowsThem) {
    struct Case {
        const char* what;
        RawHeaders raw;
        RawHeaders page;
        int left_out = 0;
    };
    RawHeaders many;
    for (int i = 0; i < 1500; ++i) many.emplace_back("X-" + std::to_string(i), std::to_string(i));
    RawHeaders first_many(many.begin(), many.begin() + kMaxPageHeaderFields);
    many.insert(many.begin() + 10, {"Set-Cookie", "a=1"});
    const Case cases[] = {
        {"two Set-Cookie lines are the jar's, never the page's",
         {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1; Path=/\nb=2; Path=/"}, {"X-A", "1"}},
         {{"Content-Type", "text/plain"}, {"X-A", "1"}}},
        {"Set-Cookie in any case, and Set-Cookie2",
         {{"set-cookie", "a=1"}, {"SET-COOKIE2", "b=2"}, {"Set-Cookie", "c=3"}},
         {}},
        {"repeated names joined with \", \" under the first name seen",
         {{"Link", "</a>; rel=a"}, {"X-A", "1"}, {"link", "</b>; rel=b"}},
         {{"Link", "</a>; rel=a, </b>; rel=b"}, {"X-A", "1"}}},
        {"lines of one value count as values of their own", {{"X-A", " 1 \r\n2\n\n 3"}}, {{"X-A", "1, 2, 3"}}},
        {"UTF-8 bytes: one character per byte",
         {{"X-Name", "caf\xC3\xA9 \xE6\x97\xA5"}},
         {{"X-Name", "caf\xC3\x83\xC2\xA9 \xC3\xA6\xC2\x97\xC2\xA5"}}},
        {"a byte that is not UTF-8 still reaches the page", {{"X-Raw", "\xFF"}}, {{"X-Raw", "\xC3\xBF"}}},
        {"an empty value stays", {{"X-Empty", ""}}, {{"X-Empty", ""}}},
        {"a name that is not a token, a value with NUL",
         {{"X A", "1"}, {"", "2"}, {"X-Nul", std::string("a\0b", 3)}, {"X-B", "ok"}},
         {{"X-B", "ok"}},
         3},
        {"a bare CR: that value alone is left out",
         {{"Content-Type", "text/plain"}, {"X-CR", "a\rb"}, {"X-A", "1\nbad\rline\n2"}, {"X-CR", "c"}},
         {{"Content-Type", "text/plain"}, {"X-A", "1, 2"}, {"X-CR", "c"}},
         2},
        {"fields up to the bound, Set-Cookie not counted", many, first_many, 500},
    };
    for (const auto& c : cases) {
        const PageHeaders page = page_response_headers(c.raw);
        EXPECT_EQ(page.headers, c.page) << c.what;
        EXPECT_EQ(page.left_out, c.left_out) << c.what;
        EXPECT_EQ(page.first_left_out.empty(), c.left_out == 0) << c.what;
    }
}

TEST(ResponseHeaders, StatusTextThePageCanTake) {
    struct Case {
        std::string latin1;
        std::string page;
    };
    const Case cases[] = {
        {"OK", "OK"},    {"Not Found", "Not Found"}, {"Tr\xE8s\tbien", "Tr\xC3\xA8s\tbien"}, {"", ""}, {"Bad\x01", ""},
        {"Bad\x7F", ""}, {"Bad\nX-Injected: 1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(page_status_text(c.latin1), c.page) << c.latin1;
}
