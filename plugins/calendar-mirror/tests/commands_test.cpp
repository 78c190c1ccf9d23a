// The three commands against a stand-in bridge, and the module's dispatch.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "plugins/calendar-mirror/commands.h"
#include "plugins/calendar-mirror/lib.h"

namespace norvanta::calendar_mirror {
namespace {

char* native_copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

struct FakeBridge {
    std::string reply = R"({"ok":true,"payload":{"status":"granted"}})";
    std::vector<std::string> sync_inputs;
    int calls = 0;

    CalendarBridge bridge() {
        return CalendarBridge{[this] {
                                  ++calls;
                                  return native_copy(reply);
                              },
                              [this] {
                                  ++calls;
                                  return native_copy(reply);
                              },
                              [this](const char* input) {
                                  ++calls;
                                  sync_inputs.emplace_back(input);
                                  return native_copy(reply);
                              },
                              [](char* t) { std::free(t); }};
    }
};

Json event_json() {
    return Json{{"id", "task:1"},
                {"taskId", "1"},
                {"title", "Write"},
                {"notes", "n"},
                {"startAt", "2025-03-01T09:00:00.000Z"},
                {"endAt", "2025-03-01T09:30:00.000Z"},
                {"deepLink", "norvanta://task/1"},
                {"updatedAt", "u"}};
}

TEST(CalendarMirrorCommands, PermissionCommands) {
    FakeBridge fake;
    Reply status = get_permission_status(fake.bridge());
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(status.json, R"({"status":"granted"})");
    fake.reply = R"({"ok":false,"error":{"code":"failed","message":"boom"}})";
    Reply refused = request_permission(fake.bridge());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"({"code":"failed","message":"boom"})");
}

TEST(CalendarMirrorCommands, SyncSendsTheEventsInDeclaredOrder) {
    FakeBridge fake;
    fake.reply = R"({"ok":true,"payload":{"mirroredCount":2,"removedCount":0,"updatedCount":0,"createdCount":2,)"
                 R"("calendarTitle":"Norvanta Tasks","calendarId":"id"}})";
    Json array_form =
        Json::array({"task:2", "2", "T", "", "2025-03-01T10:00:00Z", "2025-03-01T11:00:00Z", "norvanta://task/2", "u"});
    Json args{{"payload", {{"events", {event_json(), array_form}}, {"ignored", true}}}};
    Reply reply = sync_snapshot(fake.bridge(), args);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, R"({"calendarId":"id","calendarTitle":"Norvanta Tasks","createdCount":2,"updatedCount":0,)"
                          R"("removedCount":0,"mirroredCount":2})");
    ASSERT_EQ(fake.sync_inputs.size(), 1u);
    EXPECT_EQ(
        fake.sync_inputs[0],
        R"({"events":[{"id":"task:1","taskId":"1","title":"Write","notes":"n","startAt":"2025-03-01T09:00:00.000Z",)"
        R"("endAt":"2025-03-01T09:30:00.000Z","deepLink":"norvanta://task/1","updatedAt":"u"},)"
        R"({"id":"task:2","taskId":"2","title":"T","notes":"","startAt":"2025-03-01T10:00:00Z",)"
        R"("endAt":"2025-03-01T11:00:00Z","deepLink":"norvanta://task/2","updatedAt":"u"}]})");
}

TEST(CalendarMirrorCommands, SyncArgumentErrorsAreTextsAndReachNoBridge) {
    FakeBridge fake;
    Json no_notes = event_json();
    no_notes.erase("notes");
    struct Case {
        Json args;
        std::string expected;
    };
    const std::string prefix = "invalid args `payload` for command `sync_snapshot`: ";
    const Case cases[] = {
        {Json::object(), prefix + "command sync_snapshot missing required key payload"},
        {Json{{"payload", {{"events", {no_notes}}}}}, prefix + "missing field `notes`"},
        {Json{{"payload", {{"events", Json::array({Json{{"x", 1}}})}}}}, prefix + "missing field `id`"},
        {Json{{"payload", {{"events", Json::object()}}}}, prefix + "invalid type: map, expected a sequence"},
        {Json{{"payload", {{"events", {Json::array({"a"})}}}}},
         prefix + "invalid length 1, expected struct CalendarMirrorEvent with 8 elements"},
    };
    for (const auto& c : cases) {
        Reply reply = sync_snapshot(fake.bridge(), c.args);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, json_string_literal(c.expected));
    }
    EXPECT_EQ(fake.calls, 0);
}

TEST(CalendarMirrorCommands, ANulCharacterTravelsEscaped) {
    FakeBridge fake;
    Json event = event_json();
    event["notes"] = std::string("a\0b", 3);
    Reply reply = sync_snapshot(fake.bridge(), Json{{"payload", {{"events", {event}}}}});
    // The encoder writes the byte as an escape, so the text holds no NUL and goes through.
    EXPECT_EQ(fake.calls, 1);
    EXPECT_NE(fake.sync_inputs[0].find("a\\u0000b"), std::string::npos);
    (void)reply;
}

TEST(CalendarMirrorModule, DispatchesOnlyItsCommandsOnAWorkerThread) {
    framework::Module module = calendar_mirror_module();
    EXPECT_EQ(module.name, "calendar-mirror");
    module.setup();
    EXPECT_FALSE(module.invoke(framework::ModuleCall{"sign_in", Json::object()}, [](Reply) {}));

    std::mutex mutex;
    std::condition_variable done;
    std::optional<Reply> answer;
    std::thread::id answered_on;
    EXPECT_TRUE(module.invoke(framework::ModuleCall{"sync_snapshot", Json::object()}, [&](Reply r) {
        std::lock_guard lock(mutex);
        answer = r;
        answered_on = std::this_thread::get_id();
        done.notify_all();
    }));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); }));
    EXPECT_NE(answered_on, std::this_thread::get_id());
    EXPECT_EQ(answer->json,
              json_string_literal("invalid args `payload` for command `sync_snapshot`: command sync_snapshot missing "
                                  "required key payload"));
}

}  // namespace
}  // namespace norvanta::calendar_mirror
