#include <gtest/gtest.h>

#include "core/json_text.h"

using namespace norvanta;

TEST(JsonNesting, CountsArraysAndObjectsOutsideStrings) {
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        std::string text;
        int limit;
        bool exceeds;
    };
    const Case cases[] = {
        {"{}", 0, true},
        {"1", 0, false},
        {nested(128), 128, false},
        {nested(129), 128, true},
        {R"({"a":{"b":[1,{"c":[]}]}})", 5, false},
        {R"({"a":{"b":[1,{"c":[]}]}})", 4, true},
        {"[[],[],[],[]]", 2, false},             // siblings do not add up
        {R"({"text":"[[[[[[{{{{"})", 1, false},  // brackets inside a string
        {R"({"text":"a\"[[[[["})", 1, false},    // an escaped quote keeps the string open
        {R"(["a\\",[[]]])", 2, true},            // an escaped backslash leaves the quote to end it
        {"]]]]" + nested(3), 3, false},          // stray closers do not go below zero
        {std::string(300000, '['), 128, true},   // unclosed, 300k deep
    };
    for (const auto& c : cases) EXPECT_EQ(json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text.substr(0, 40);
}
