#include <gtest/gtest.h>

#include <string>

#include "core/result.h"

using namespace norvanta;

// The text a failure reads as: texts made from one text come back whole, whatever they
// hold; a code and a message join with ":".
TEST(Failure, TextForms) {
    struct Case {
        Failure failure;
        std::string code;
        std::string message;
        std::string text;
    };
    const Case cases[] = {
        {fail("agentd_start_timeout"), "", "agentd_start_timeout", "agentd_start_timeout"},
        {fail("agentd_request_read_failed:Connection reset by peer"), "",
         "agentd_request_read_failed:Connection reset by peer", "agentd_request_read_failed:Connection reset by peer"},
        {fail("config_write_failed:"), "", "config_write_failed:", "config_write_failed:"},
        {fail("cannot open /run/x/lock: Permission denied"), "", "cannot open /run/x/lock: Permission denied",
         "cannot open /run/x/lock: Permission denied"},
        {fail("[failed] looks like a module text"), "", "[failed] looks like a module text",
         "[failed] looks like a module text"},
        {fail(""), "", "", ""},
        {fail("failed", "No writable calendar source is available"), "failed",
         "No writable calendar source is available", "failed:No writable calendar source is available"},
        {fail("invalid_request", "a: b"), "invalid_request", "a: b", "invalid_request:a: b"},
        {fail("unknown_command", ""), "unknown_command", "", "unknown_command"},
        {fail("", "only a message"), "", "only a message", "only a message"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.code, c.code) << c.text;
        EXPECT_EQ(c.failure.message, c.message) << c.text;
        EXPECT_EQ(failure_text(c.failure), c.text);
        Result<int> result = c.failure;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.text);
        EXPECT_EQ(result.failure(), c.failure);
    }
}

// A failure passed on from one Result to another keeps its code and message.
TEST(Result, PassesFailuresOnUnchanged) {
    auto inner = [](bool good) -> Result<std::string> {
        if (good) return std::string("value");
        return fail("invalid_response", "Failed to parse: EOF while parsing a value at line 1 column 0");
    };
    auto outer = [&](bool good) -> Status {
        auto got = inner(good);
        if (!got) return got.failure();
        return ok_status();
    };
    EXPECT_TRUE(outer(true));
    Status failed = outer(false);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure().code, "invalid_response");
    EXPECT_EQ(failed.failure().message, "Failed to parse: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(failed.error(), "invalid_response:Failed to parse: EOF while parsing a value at line 1 column 0");

    Result<std::string> value = inner(true);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "value");
    EXPECT_EQ(std::move(value).value(), "value");
}
