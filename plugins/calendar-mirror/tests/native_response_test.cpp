// Every branch of reading a native calendar reply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plugins/calendar-mirror/tests/native_copy.h"
#include "plugins/calendar-mirror/native_response.h"

namespace norvanta::calendar_mirror {
namespace {

using plugins::Error;

using test_support::native_copy;

// `P` cannot be deduced from the arguments and has to be named in the call. With `frees` given,
// each release of the reply's text is counted; the text is freed either way.
template <class P>
Result<P> parse(const std::string& text, int* frees = nullptr) {
    return parse_native_response<P>(native_copy(text), [frees](char* t) {
        if (frees) ++*frees;
        std::free(t);
    });
}

std::string error_json(const Error& e) { return to_json_text(plugins::plugin_error_to_json(e)); }

// Turns either outcome into one line, "ok ..." or "error ...", so a table can compare success and
// failure as plain text.
template <class P>
std::string outcome_text(const Result<P>& outcome) {
    if (!outcome) return "error " + error_json(outcome.failure());
    return "ok " + decode::encode_text(*outcome);
}

// Deliberately unfinished JSON: it stops inside the message. Each case adds its own detail and the
// closing quote and brace.
const std::string kParse = R"(error {"code":"invalid_response","message":"Failed to parse native calendar response: )";

TEST(NativeResponse, StatusReplies) {
    struct Case {
        std::string reply;
        std::string expected;
    };
    // `ok` decides which member counts: when true, an `error` beside the payload is ignored, and
    // when false, a payload is. A null member is treated like a missing one. Unknown members are
    // skipped, but a known one given twice is refused. Arrays stand for records by position, so
    // `[true,{...},null]` is ok, payload, error.
    const Case cases[] = {
        {R"({"ok":true,"payload":{"status":"granted"}})", R"(ok {"status":"granted"})"},
        {"\t{\"ok\":true,\"payload\":{\"status\":\"default\",\"extra\":[1]},\"more\":{}}\r\n ",
         R"(ok {"status":"default"})"},
        {R"([true,{"status":"denied"},null])", R"(ok {"status":"denied"})"},
        {R"({"ok":true,"payload":{"status":"granted"},"error":{"code":"failed","message":"Calendar mirror failed"}})",
         R"(ok {"status":"granted"})"},
        {R"({"ok":true,"payload":null})",
         R"(error {"code":"invalid_response","message":"Native calendar mirror returned no payload"})"},
        {R"({"ok":true})",
         R"(error {"code":"invalid_response","message":"Native calendar mirror returned no payload"})"},
        {R"({"ok":false})", R"(error {"code":"failed","message":"Native calendar mirror failed"})"},
        {R"({"ok":false,"error":null,"payload":{"status":"granted"}})",
         R"(error {"code":"failed","message":"Native calendar mirror failed"})"},
        {R"({"ok":false,"error":{"code":"denied","message":"Calendar access has not been granted"}})",
         R"(error {"code":"denied","message":"Calendar access has not been granted"})"},
        {R"({"ok":true,"payload":{"status":"maybe"}})",
         kParse + "unknown variant `maybe`, expected one of `granted`, `denied`, `default`, `unsupported`\"}"},
        {R"({"payload":{"status":"granted"}})", kParse + "missing field `ok`\"}"},
        {R"({"ok":"yes"})", kParse + "invalid type: string \\\"yes\\\", expected a boolean\"}"},
        {R"({"ok":false,"error":{"code":"x"}})", kParse + "missing field `message`\"}"},
        {R"({"ok":false,"error":"boom"})", kParse + "invalid type: string \\\"boom\\\", expected struct Error\"}"},
        {R"({"ok":false,"error":["denied","Calendar access has not been granted"]})",
         R"(error {"code":"denied","message":"Calendar access has not been granted"})"},
        {R"({"ok":true,"ok":true,"payload":{"status":"granted"}})", kParse + "duplicate field `ok`\"}"},
        {R"({"ok":true,"payload":{"status":"granted","status":"denied"}})", kParse + "duplicate field `status`\"}"},
        {R"({"ok":true,"payload":{"status":"granted"}} x)", kParse + "trailing characters at line 1 column 45\"}"},
        {"", kParse + "EOF while parsing a value at line 1 column 0\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome_text(parse<CalendarPermissionStatusResponse>(c.reply)), c.expected) << c.reply;
    // Only the start is compared, so the parser's own wording for text that is no JSON at all is
    // left open.
    EXPECT_EQ(outcome_text(parse<CalendarPermissionStatusResponse>("nonsense")).rfind(kParse, 0), 0u);
}

TEST(NativeResponse, SyncResultCountsMustBeUnsignedIntegers) {
    // Ends right before the value of `mirroredCount`. Each case adds a number and the two braces
    // that close payload and envelope.
    const std::string base = R"({"ok":true,"payload":{"calendarId":"c","calendarTitle":"Norvanta Tasks",)"
                             R"("createdCount":1,"updatedCount":0,"removedCount":0,"mirroredCount":)";
    EXPECT_EQ(outcome_text(parse<CalendarSyncResult>(base + "1}}")),
              R"(ok {"calendarId":"c","calendarTitle":"Norvanta Tasks","createdCount":1,"updatedCount":0,)"
              R"("removedCount":0,"mirroredCount":1})");
    // -1 is an integer outside the range, hence "invalid value". 1.0 below is refused for its
    // type, although it equals a whole number.
    EXPECT_EQ(outcome_text(parse<CalendarSyncResult>(base + "-1}}")),
              kParse + "invalid value: integer `-1`, expected u64\"}");
    EXPECT_EQ(outcome_text(parse<CalendarSyncResult>(base + "1.0}}")),
              kParse + "invalid type: floating point `1.0`, expected u64\"}");
}

TEST(NativeResponse, TextIsCopiedLossilyAndReleasedOnce) {
    int frees = 0;
    // The byte 0xFF never occurs in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, and the
    // reply is still read, so the bridge's error gets through and does not turn into a parse
    // failure.
    auto outcome = parse<CalendarPermissionStatusResponse>(
        "{\"ok\":false,\"error\":{\"code\":\"failed\",\"message\":\"bad \xff\"}}", &frees);
    EXPECT_EQ(outcome_text(outcome), "error {\"code\":\"failed\",\"message\":\"bad \xEF\xBF\xBD\"}");
    // One release, although the outcome is an error: the text has to be given back on failing
    // paths too, and not twice.
    EXPECT_EQ(frees, 1);

    int null_frees = 0;
    // A null reply has its own message and is not passed to the release function, which the count
    // of 0 confirms.
    auto empty = parse_native_response<CalendarPermissionStatusResponse>(nullptr, [&](char*) { ++null_frees; });
    EXPECT_EQ(outcome_text(empty),
              R"(error {"code":"failed","message":"Native calendar mirror returned an empty response"})");
    EXPECT_EQ(null_frees, 0);
}

TEST(PluginError, JsonAndTextForms) {
    Error e = plugins::plugin_error("unsupported_platform", "Apple native sign-in is only available on iOS");
    EXPECT_EQ(plugins::plugin_error_to_text(e), "[unsupported_platform] Apple native sign-in is only available on iOS");
    EXPECT_EQ(error_json(e),
              R"({"code":"unsupported_platform","message":"Apple native sign-in is only available on iOS"})");
    // The rejection holds exactly the text of the JSON form, so callers see the same object
    // whichever way it was made.
    Reply reply = plugins::reject_with_error(e);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, error_json(e));
}

}  // namespace
}  // namespace norvanta::calendar_mirror
