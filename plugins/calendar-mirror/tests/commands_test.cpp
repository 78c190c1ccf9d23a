// The three commands against a stand-in bridge, and the module's dispatch.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugins/calendar-mirror/tests/native_copy.h"
#include "plugins/calendar-mirror/commands.h"
#include "plugins/calendar-mirror/lib.h"

namespace norvanta::calendar_mirror {
namespace {

using test_support::native_copy;

// Answers at once with whatever `reply` holds when the call comes. Nothing here is locked, so it
// serves tests that call the commands on their own thread.
struct FakeBridge {
    std::string reply = R"({"ok":true,"payload":{"status":"granted"}})";
    std::vector<std::string> sync_inputs;
    int calls = 0;

    // The functions go in by position: status, permission request, sync, release. They keep a
    // plain `this`, so the fake must outlive the bridges made from it. `reply` is read at call
    // time, so a test can change it between two commands.
    CalendarBridge bridge() {
        return CalendarBridge{[this] {
                                  ++calls;
                                  // The release function below frees what it is given with
                                  // std::free, so each call needs a malloc'd copy of its own. The
                                  // string's own buffer must not be handed out.
                                  return native_copy(reply);
                              },
                              [this] {
                                  ++calls;
                                  return native_copy(reply);
                              },
                              [this](const char* input) {
                                  ++calls;
                                  // Copied into a string, so that the test can read the text after
                                  // the call has returned.
                                  sync_inputs.emplace_back(input);
                                  return native_copy(reply);
                              },
                              [](char* t) { std::free(t); }};
    }
};

// A complete event with the eight fields set. Tests change or erase one field, so that a failure
// can come from that field alone.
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
    // The envelope is gone: of `{"ok":true,"payload":{...}}` only the payload object reaches the
    // caller.
    EXPECT_EQ(status.json, R"({"status":"granted"})");
    fake.reply = R"({"ok":false,"error":{"code":"failed","message":"boom"}})";
    Reply refused = request_permission(fake.bridge());
    EXPECT_FALSE(refused.ok);
    // With `ok` false the reply carries the error object alone, again without the envelope.
    EXPECT_EQ(refused.json, R"({"code":"failed","message":"boom"})");
}

TEST(CalendarMirrorCommands, SyncSendsTheEventsInDeclaredOrder) {
    FakeBridge fake;
    // These members stand in the reverse of the order expected below. The result is read into a
    // record and written anew, so the order of the bridge's text does not show in the reply.
    fake.reply = R"({"ok":true,"payload":{"mirroredCount":2,"removedCount":0,"updatedCount":0,"createdCount":2,)"
                 R"("calendarTitle":"Norvanta Tasks","calendarId":"id"}})";
    // The same eight fields as bare values, told apart by position alone: "task:2" is the `id`
    // because it comes first, "u" the `updatedAt` because it comes last.
    Json array_form =
        Json::array({"task:2", "2", "T", "", "2025-03-01T10:00:00Z", "2025-03-01T11:00:00Z", "norvanta://task/2", "u"});
    // `ignored` is no field of the payload. It causes no error, and the text sent to the bridge
    // does not contain it.
    Json args{{"payload", {{"events", {event_json(), array_form}}, {"ignored", true}}}};
    Reply reply = sync_snapshot(fake.bridge(), args);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, R"({"calendarId":"id","calendarTitle":"Norvanta Tasks","createdCount":2,"updatedCount":0,)"
                          R"("removedCount":0,"mirroredCount":2})");
    ASSERT_EQ(fake.sync_inputs.size(), 1u);
    // Both events arrive as objects with named fields, whichever form they came in, and the empty
    // `notes` of the second is sent as an empty string, not left out.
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
    // Only the first problem is reported, and missing fields are looked for in declared order:
    // `{"x":1}` lacks all eight, yet the text names `id`. An array must have the full length, so
    // `["a"]` fails on its length of 1.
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
        // A bad argument rejects with a plain JSON string, unlike a bridge error, which rejects
        // with a {code, message} object.
        EXPECT_EQ(reply.json, json_string_literal(c.expected));
    }
    // Counted after all the cases, so one call in any of them would show. Arguments have to be
    // read completely before the bridge is touched.
    EXPECT_EQ(fake.calls, 0);
}

TEST(CalendarMirrorCommands, ANulCharacterTravelsEscaped) {
    FakeBridge fake;
    Json event = event_json();
    // The length 3 is needed: without it the constructor would stop at the NUL and the note would
    // be just "a".
    event["notes"] = std::string("a\0b", 3);
    Reply reply = sync_snapshot(fake.bridge(), Json{{"payload", {{"events", {event}}}}});
    // The encoder writes the byte as an escape, so the text holds no NUL and goes through.
    EXPECT_EQ(fake.calls, 1);
    // A raw NUL would end the C string at that point, and the bridge would lose the rest of the
    // snapshot. The default `reply` holds a permission status and no sync result, so only the sent
    // text is checked.
    EXPECT_NE(fake.sync_inputs[0].find("a\\u0000b"), std::string::npos);
    (void)reply;
}

// A title with nothing to show goes as "Untitled task", whatever makes it invisible; the other
// events of the snapshot go as they are.
TEST(CalendarMirrorCommands, ATitleWithNothingToShowGoesAsUntitled) {
    FakeBridge fake;
    fake.reply = R"({"ok":true,"payload":{"mirroredCount":5,"removedCount":0,"updatedCount":0,"createdCount":5,)"
                 R"("calendarTitle":"Norvanta Tasks","calendarId":"id"}})";
    Json events = Json::array();
    // Spaces, a tab with a newline, and U+200B (zero width space) show nothing. U+FFFD, the
    // replacement character, is drawn as a sign, so that title must stay as it is, like "Write".
    for (const std::string title : {std::string("   "), std::string("\t\n"), std::string("\xE2\x80\x8B"),
                                    std::string("\xEF\xBF\xBD"), std::string("Write")}) {
        Json event = event_json();
        event["title"] = title;
        events.push_back(event);
    }
    Reply reply = sync_snapshot(fake.bridge(), Json{{"payload", {{"events", events}}}});
    EXPECT_TRUE(reply.ok) << reply.json;
    ASSERT_EQ(fake.sync_inputs.size(), 1u);
    // The sent text is parsed again, so the check rests on the titles and their order and not on
    // how the encoder escapes them.
    const Json sent = Json::parse(fake.sync_inputs[0]);
    std::vector<std::string> titles;
    for (const auto& event : sent["events"]) titles.push_back(event["title"]);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Untitled task", "Untitled task", "Untitled task", "\xEF\xBF\xBD", "Write"}));
}

TEST(CalendarMirrorModule, DispatchesOnlyItsCommandsOnAWorkerThread) {
    framework::Module module = calendar_mirror_module();
    EXPECT_EQ(module.name, "calendar-mirror");
    module.setup();
    // An unknown name gives false from `invoke` itself.
    EXPECT_FALSE(module.invoke(framework::ModuleCall{"sign_in", Json::object()}, [](Reply) {}));

    std::mutex mutex;
    std::condition_variable done;
    std::optional<Reply> answer;
    std::thread::id answered_on;
    // The empty arguments fail before any bridge call, so the module can be used here without a
    // bridge of the test's own. True means only that the command was taken; the answer comes
    // through the responder.
    EXPECT_TRUE(module.invoke(framework::ModuleCall{"sync_snapshot", Json::object()}, [&](Reply r) {
        std::lock_guard lock(mutex);
        answer = r;
        answered_on = std::this_thread::get_id();
        done.notify_all();
    }));
    std::unique_lock lock(mutex);
    // The condition is tested before the first wait, so an answer that came before this thread
    // took the lock is not missed.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); }));
    EXPECT_NE(answered_on, std::this_thread::get_id());
    EXPECT_EQ(answer->json,
              json_string_literal("invalid args `payload` for command `sync_snapshot`: command sync_snapshot missing "
                                  "required key payload"));
}

// A bridge whose permission request and syncs wait at a gate until the test opens it, the way a
// consent prompt waits for the person and a sync for the calendar folder. Shared with the
// workers, and opened at the end whatever happened, so that no worker waits past the test.
struct GatedBridge : std::enable_shared_from_this<GatedBridge> {
    // Guards `open`, `requests` and `syncs`, which the workers and the test's thread share.
    std::mutex mutex;
    std::condition_variable changed;
    // Never set back to false, so calls made after the opening pass straight through.
    bool open = false;
    int requests = 0;
    std::vector<std::string> syncs;  // entered, in order

    // The caller must hold `lock`. Waiting releases it, so further calls can still enter and be
    // counted, and `open_gate` can take the mutex.
    void wait_at_gate(std::unique_lock<std::mutex>& lock) {
        changed.wait(lock, [&] { return open; });
    }
    void open_gate() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Waits (bounded) until `done` holds.
    bool wait_for(const std::function<bool()>& done) {
        // `done` runs with the mutex held: it may read `requests` and `syncs` directly, but must
        // not lock the mutex itself.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), done);
    }

    CalendarBridge bridge() {
        // The copies of `self` in the functions keep the gate alive for a worker that outlasts the
        // test. The object must already belong to a shared_ptr, or shared_from_this throws.
        auto self = shared_from_this();
        // The status function does not touch the gate, so a status command that gets no answer in
        // time must have been held up by the module.
        return CalendarBridge{
            [] { return native_copy(R"({"ok":true,"payload":{"status":"default"}})"); },
            [this, self] {
                std::unique_lock lock(mutex);
                // Counted and announced before the wait, so the test can tell that a request has
                // come in while it is still unanswered.
                ++requests;
                changed.notify_all();
                wait_at_gate(lock);
                return native_copy(R"({"ok":true,"payload":{"status":"granted"}})");
            },
            [this, self](const char* input) {
                std::unique_lock lock(mutex);
                // The id of the first event names the call. It is noted before the gate, so the
                // list shows which syncs have entered, not which have finished.
                syncs.emplace_back(Json::parse(input)["events"][0]["id"].get<std::string>());
                changed.notify_all();
                wait_at_gate(lock);
                return native_copy(R"({"ok":true,"payload":{"calendarId":"c","calendarTitle":"Norvanta Tasks",)"
                                   R"("createdCount":0,"updatedCount":0,"removedCount":0,"mirroredCount":1}})");
            },
            [](char* t) { std::free(t); }};
    }
};

struct OpenAtEnd {
    std::shared_ptr<GatedBridge> gated;
    // Runs also when a failed ASSERT leaves the test early. Without it the workers would wait for
    // good, since the wait at the gate has no time limit.
    ~OpenAtEnd() { gated->open_gate(); }
};

// Answers of module calls, kept in the order they came.
struct Answers : std::enable_shared_from_this<Answers> {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Reply>> got;

    // Each responder holds `self`, so an answer that comes after the test has ended still finds
    // its list. `what` is the label by which the test recognises the call.
    framework::ModuleResponder to(std::string what) {
        return [this, self = shared_from_this(), what](Reply reply) {
            std::lock_guard lock(mutex);
            got.emplace_back(what, std::move(reply));
            changed.notify_all();
        };
    }
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        // At least `count`, not exactly: with several workers more answers may have come by the
        // time this thread wakes.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return got.size() >= count; });
    }
};

// Requests made while the person is asked take that one answer and hold no worker: the module's
// other commands still get one. (Without an application the module has 8 workers.)
TEST(CalendarMirrorModule, AccessRequestsWhileOneIsAskedShareItsAnswer) {
    auto gated_bridge = std::make_shared<GatedBridge>();
    GatedBridge& gated = *gated_bridge;
    OpenAtEnd open_at_end{gated_bridge};
    framework::Module module = calendar_mirror_module(gated.bridge());
    module.setup();
    auto kept_answers = std::make_shared<Answers>();
    Answers& answers = *kept_answers;
    // Far more requests than the 8 workers. If each held one while waiting, the status command
    // below would find none free.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(module.invoke(framework::ModuleCall{"request_permission", Json::object()}, answers.to("request")));
    ASSERT_TRUE(gated.wait_for([&] { return gated.requests == 1; }));

    ASSERT_TRUE(module.invoke(framework::ModuleCall{"get_permission_status", Json::object()}, answers.to("status")));
    ASSERT_TRUE(answers.wait_for(1)) << "the status waited for the prompt";
    // The gate is still closed, so none of the 40 requests can have been answered yet and the
    // single entry has to be the status.
    EXPECT_EQ(answers.got[0].first, "status");

    gated.open_gate();
    // 40 requests and the status make 41.
    ASSERT_TRUE(answers.wait_for(41));
    for (std::size_t i = 1; i < answers.got.size(); ++i) {
        EXPECT_EQ(answers.got[i].first, "request");
        EXPECT_EQ(answers.got[i].second.json, R"({"status":"granted"})");
    }
    // One call of the bridge has served all 40 requests.
    EXPECT_EQ(gated.requests, 1);

    // Once answered, a request asks again (the bridge then answers from what was stored).
    ASSERT_TRUE(module.invoke(framework::ModuleCall{"request_permission", Json::object()}, answers.to("again")));
    // The gate stays open, so this request passes at once. The count of 2 shows that the earlier
    // answer was not kept for later requests.
    ASSERT_TRUE(answers.wait_for(42));
    EXPECT_EQ(gated.requests, 2);
}

// Syncs take turns on one worker of the module's own: while one waits, the others wait for it
// without a thread each, and the module's other commands still answer.
TEST(CalendarMirrorModule, SyncsRunOneAfterAnotherInCallOrder) {
    auto gated_bridge = std::make_shared<GatedBridge>();
    GatedBridge& gated = *gated_bridge;
    OpenAtEnd open_at_end{gated_bridge};
    framework::Module module = calendar_mirror_module(gated.bridge());
    module.setup();
    auto kept_answers = std::make_shared<Answers>();
    Answers& answers = *kept_answers;
    constexpr int kSyncs = 20;
    for (int i = 0; i < kSyncs; ++i) {
        Json event = event_json();
        // The same text is the event's id and the answer's label, so the order of entering the
        // bridge and the order of the answers can be compared with one list.
        event["id"] = "sync-" + std::to_string(i);
        ASSERT_TRUE(module.invoke(framework::ModuleCall{"sync_snapshot", Json{{"payload", {{"events", {event}}}}}},
                                  answers.to("sync-" + std::to_string(i))));
    }
    ASSERT_TRUE(gated.wait_for([&] { return !gated.syncs.empty(); }));
    ASSERT_TRUE(module.invoke(framework::ModuleCall{"get_permission_status", Json::object()}, answers.to("status")));
    ASSERT_TRUE(answers.wait_for(1)) << "the status waited for the syncs";
    {
        // A worker may still be writing to `syncs`, as the gate is closed and the queue is not
        // empty.
        std::lock_guard lock(gated.mutex);
        // 20 syncs are queued and one has entered. A second worker would have let "sync-1" in as
        // well, since a waiting call gives up the mutex.
        EXPECT_EQ(gated.syncs, std::vector<std::string>{"sync-0"});
    }

    gated.open_gate();
    ASSERT_TRUE(answers.wait_for(kSyncs + 1));
    std::vector<std::string> order;
    for (const auto& [what, reply] : answers.got) {
        // The status overtook the syncs by design and has no place in their order.
        if (what == "status") continue;
        EXPECT_TRUE(reply.ok) << reply.json;
        order.push_back(what);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kSyncs; ++i) expected.push_back("sync-" + std::to_string(i));
    EXPECT_EQ(order, expected);
    // Checked beside the answers: `order` shows how the syncs finished, this list how they
    // started.
    EXPECT_EQ(gated.syncs, expected);
}

}  // namespace
}  // namespace norvanta::calendar_mirror
