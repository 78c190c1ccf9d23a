// The sync algorithm against the in-memory store.
#include <gtest/gtest.h>

#include <limits>

#include "native/calendar/dates.h"
#include "native/calendar/envelope.h"
#include "native/calendar/memory_store.h"
#include "native/calendar/sync.h"

namespace norvanta::calendar {
namespace {

constexpr Micros kSecond = 1000000;

// The defaults form a valid half-hour item, so a test names just the members it is about.
// Designated initializers must follow the order of declaration here.
struct Item {
    std::string title = "Write report";
    std::string notes = "Mirrored from Norvanta.";
    std::string start = "2025-03-01T09:00:00.000Z";
    std::string end = "2025-03-01T09:30:00.000Z";
    std::string link = "norvanta://task/1";
};

// Every item gets the same id, taskId and updatedAt. Tests with several items therefore tell them
// apart by title, deep link and dates alone.
Json item_json(const Item& item) {
    return Json{
        {"id", "task:x"},        {"taskId", "x"},     {"title", item.title},   {"notes", item.notes},
        {"startAt", item.start}, {"endAt", item.end}, {"deepLink", item.link}, {"updatedAt", "2025-01-01T00:00:00Z"}};
}

// Runs whole syncs against calendar data held in memory. Each sync opens a new store over the same
// shared data, so what one sync wrote is there for the next, and a test can prepare or inspect it
// directly in between.
class CalendarSyncTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryCalendarData> data = std::make_shared<MemoryCalendarData>();

    // Reads `data` when the store is opened, not when the opener is made, so a test that assigns
    // new data starts over with an empty calendar set.
    StoreOpener opener() {
        return [this] { return std::unique_ptr<EventStore>(std::make_unique<MemoryStore>(data)); };
    }

    Json sync(const std::vector<Item>& items, int authorization = FullAccess) {
        Json events = Json::array();
        for (const auto& item : items) events.push_back(item_json(item));
        return sync_text(Json{{"events", events}}.dump(), authorization);
    }

    // Takes the raw request text, for requests that the item list of `sync` cannot express, such
    // as broken JSON or a missing list.
    Json sync_text(const std::string& text, int authorization = FullAccess) {
        return calendar_sync_envelope(text.c_str(), authorization, opener(), "Europe/Berlin");
    }

    // Handles count up from "cal-100", and the identifier equals the handle unless a test changes
    // it. The returned reference points into the calendar list: use it before another calendar is
    // added, or copy the handle.
    CalendarInfo& add_calendar(const std::string& title, bool writable = true, SourceType type = SourceType::Local) {
        CalendarInfo calendar;
        calendar.handle = "cal-" + std::to_string(data->calendars.size() + 100);
        calendar.identifier = calendar.handle;
        calendar.title = title;
        calendar.allows_modifications = writable;
        calendar.source = CalendarSource{"src-" + calendar.handle, type};
        data->calendars.push_back(calendar);
        return data->calendars.back();
    }

    // The dates are the instants of a default Item, so a matching item differs from this event
    // only in title or notes. The calendar handle is not checked; a test may name a calendar that
    // does not exist.
    void add_event(const std::string& calendar, std::optional<std::string> url, const std::string& title = "Old") {
        CalendarEvent event;
        event.handle = "existing-" + std::to_string(data->events.size());
        event.calendar_handle = calendar;
        event.title = title;
        event.url = std::move(url);
        event.start = *parse_calendar_date("2025-03-01T09:00:00Z");
        event.end = *parse_calendar_date("2025-03-01T09:30:00Z");
        data->events.push_back(event);
    }

    // The order is created, updated, removed, mirrored: "[0,1,0,1]" means one event rewritten and
    // one item mirrored in all.
    static Json counts(const Json& envelope) {
        const Json& p = envelope.at("payload");
        return Json::array({p.at("createdCount"), p.at("updatedCount"), p.at("removedCount"), p.at("mirroredCount")});
    }
};

// Compared with the whole reply, so a failure that also carried a payload or a further member
// would not pass.
Json failure(const std::string& code, const std::string& message) {
    return Json{{"ok", false}, {"error", {{"code", code}, {"message", message}}}};
}

TEST_F(CalendarSyncTest, FirstSyncCreatesTheManagedCalendarAndEvents) {
    // Title and link carry outer blanks here; the stored event must have both trimmed.
    Json result = sync({Item{}, Item{.title = "  Call  ", .link = " norvanta://task/2 "}});
    ASSERT_TRUE(result.at("ok").get<bool>()) << result.dump();
    EXPECT_EQ(counts(result), Json::parse("[2,0,0,2]"));
    EXPECT_EQ(result["payload"]["calendarTitle"], "Norvanta Tasks");
    ASSERT_EQ(data->calendars.size(), 1u);
    EXPECT_EQ(result["payload"]["calendarId"], *data->calendars[0].identifier);
    ASSERT_EQ(data->events.size(), 2u);
    EXPECT_EQ(data->events[1].title, "Call");
    EXPECT_EQ(data->events[1].url, "norvanta://task/2");
    EXPECT_EQ(data->events[1].time_zone, "Europe/Berlin");
    // Both events go in with a single commit, not one each.
    EXPECT_EQ(data->commits, 1);

    // The same snapshot again changes nothing and commits nothing.
    Json again = sync({Item{}, Item{.title = "  Call  ", .link = " norvanta://task/2 "}});
    // The mirrored count covers every item of the snapshot, written or not, so it stays 2.
    EXPECT_EQ(counts(again), Json::parse("[0,0,0,2]"));
    EXPECT_EQ(data->commits, 1);
}

TEST_F(CalendarSyncTest, EmptySnapshotRemovesEveryEventOfTheManagedCalendar) {
    // This reference is last used before "Home" is added, since adding a calendar may move the
    // list.
    auto& managed = add_calendar("Norvanta Tasks");
    add_event(managed.handle, "norvanta://task/1");
    add_event(managed.handle, "norvanta://task/2");
    auto& other = add_calendar("Home");
    // The link looks like a mirrored one, but the event lies in another calendar. Removal goes by
    // calendar, so it must stay.
    add_event(other.handle, "norvanta://task/3");
    Json result = sync({});
    EXPECT_EQ(counts(result), Json::parse("[0,0,2,0]"));
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0].calendar_handle, other.handle);
}

TEST_F(CalendarSyncTest, UserAddedAndDuplicateKeyEventsAreRemoved) {
    auto& managed = add_calendar("Norvanta Tasks");
    add_event(managed.handle, std::nullopt, "no url");
    add_event(managed.handle, "https://example.invalid/x", "other url");
    add_event(managed.handle, "norvanta://task/1", "first");
    add_event(managed.handle, "norvanta://task/1", "second");
    // The prefix is matched by case, so this event has no valid key and is removed like those with
    // a foreign link or none.
    add_event(managed.handle, "NORVANTA://task/1", "capital prefix");
    // Empty notes equal the absent notes of the prepared event, which is why no update is counted.
    // Of five events, four go and one stays.
    Json result = sync({Item{.title = "first", .notes = ""}});
    // The first event with the key is the match (and is unchanged); the others go.
    EXPECT_EQ(counts(result), Json::parse("[0,0,4,1]"));
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0].title, "first");
}

// Items with one link are paired with the events of that link one to one. If only the first event
// per link were matched, "b" would be removed and created again at each sync.
TEST_F(CalendarSyncTest, ItemsSharingADeepLinkKeepTheirEventsFromSyncToSync) {
    Json first = sync({Item{.title = "a"}, Item{.title = "b"}});
    EXPECT_EQ(counts(first), Json::parse("[2,0,0,2]"));
    EXPECT_EQ(counts(sync({Item{.title = "a"}, Item{.title = "b"}})), Json::parse("[0,0,0,2]"));
    // One item fewer: the event left over goes.
    EXPECT_EQ(counts(sync({Item{.title = "a"}})), Json::parse("[0,0,1,1]"));
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0].title, "a");
}

// Each row is sent behind a valid item, so the test also shows that a good item ahead of a bad one
// is not written.
TEST_F(CalendarSyncTest, ItemsFailValidationBeforeAnythingIsCommitted) {
    struct Case {
        Item item;
        const char* message;
    };
    const char* missing = "Calendar sync event is missing a title or deep link";
    const char* range = "Calendar sync event has an invalid date range";
    const char* years = "Calendar sync event has a date outside the years 0001 to 3000";
    std::vector<Case> cases = {
        {Item{.title = " \t\u3000"}, missing},
        {Item{.link = ""}, missing},
        {Item{.link = "NORVANTA://task/1"}, missing},
        {Item{.link = "https://norvanta.invalid/task/1"}, missing},
        {Item{.start = "2025-03-01T09:00:00"}, range},
        {Item{.start = "2025-02-30T09:00:00Z"}, range},
        {Item{.end = "2025-03-01T09:00:00.000Z"}, range},
        {Item{.end = "2025-03-01T08:00:00Z"}, range},
        {Item{.start = ""}, range},
        {Item{.start = "0000-12-31T23:59:59.999Z"}, years},
        {Item{.start = "0001-01-01T00:30:00+01:00"}, years},
        {Item{.end = "3000-12-31T23:59:59.001Z"}, years},
        {Item{.end = "3001-01-01T00:00:00Z"}, years},
        {Item{.start = "9999-12-31T22:00:00Z", .end = "9999-12-31T23:00:00Z"}, years},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(item_json(c.item).dump());
        EXPECT_EQ(sync({Item{.link = "norvanta://task/ok"}, c.item}), failure("invalid_request", c.message));
    }
    // The data is shared by all rows, so these totals hold for the whole table.
    EXPECT_EQ(data->commits, 0);
    EXPECT_TRUE(data->events.empty());
}

TEST_F(CalendarSyncTest, MembersThatAreNotTextsReadAsEmpty) {
    Json event = item_json(Item{});
    event["title"] = 5;
    // The inner braces make a list of one event. The number in place of the title reads as an
    // empty text, which gives the missing-title message rather than a complaint about JSON.
    EXPECT_EQ(sync_text(Json{{"events", {event}}}.dump()),
              failure("invalid_request", "Calendar sync event is missing a title or deep link"));
    // An entry that is no object at all is treated as one whose members are all empty.
    EXPECT_EQ(sync_text(R"({"events":["x"]})"),
              failure("invalid_request", "Calendar sync event is missing a title or deep link"));
}

TEST_F(CalendarSyncTest, StartAndEndWithinOneSecondCountAsUnchanged) {
    sync({Item{}});
    // 0.4 s either way: unchanged.
    Json near = sync({Item{.start = "2025-03-01T09:00:00.400Z", .end = "2025-03-01T09:29:59.600Z"}});
    EXPECT_EQ(counts(near), Json::parse("[0,0,0,1]"));
    // 1.0 s: rewritten.
    Json moved = sync({Item{.start = "2025-03-01T09:00:01Z"}});
    EXPECT_EQ(counts(moved), Json::parse("[0,1,0,1]"));
    EXPECT_EQ(data->events[0].start, *parse_calendar_date("2025-03-01T09:00:01Z"));
    // Changed notes (untrimmed) are an update too.
    Json notes = sync({Item{.notes = "Mirrored from Norvanta. ", .start = "2025-03-01T09:00:01Z"}});
    EXPECT_EQ(counts(notes), Json::parse("[0,1,0,1]"));
    EXPECT_EQ(data->events[0].notes, "Mirrored from Norvanta. ");
}

TEST_F(CalendarSyncTest, AFailingItemCommitsNothingButTheNewCalendarStays) {
    // Belongs to no managed calendar; it is the one event that must be left at the end.
    add_event("elsewhere", "norvanta://task/9");
    Json result = sync({Item{.link = "norvanta://task/1"}, Item{.title = ""}, Item{.link = "norvanta://task/3"}});
    EXPECT_EQ(result, failure("invalid_request", "Calendar sync event is missing a title or deep link"));
    // The calendar is created before the items are checked and is not part of the commit, so it
    // remains although the commit count is 0.
    EXPECT_EQ(data->calendars_created, 1);
    EXPECT_EQ(data->commits, 0);
    EXPECT_EQ(data->events.size(), 1u);
}

TEST_F(CalendarSyncTest, StoreFailuresUseTheirDescriptionOrTheFallback) {
    // `arm` sets one fault on fresh data, and `items` are what it takes to reach the failing call.
    struct Case {
        std::function<void(MemoryCalendarData&)> arm;
        std::vector<Item> items;
        const char* message;
    };
    // An empty description selects the fixed message of the failing step; a given one such as
    // "disk full" is passed on as it is.
    std::vector<Case> cases = {
        {[](auto& d) {
             d.fail_create_calendar = StoreFault{0, ""};
         },
         {Item{}},
         "Failed to create managed calendar"},
        {[](auto& d) {
             d.fail_create_calendar = StoreFault{0, "disk full"};
         },
         {Item{}},
         "disk full"},
        {[](auto& d) {
             d.fail_save = StoreFault{1, ""};
         },
         {Item{}, Item{.link = "norvanta://task/2"}},
         "Failed to create mirrored event"},
        {[](auto& d) {
             d.fail_commit = StoreFault{0, ""};
         },
         {Item{}},
         "Failed to commit calendar changes"},
    };
    for (const auto& c : cases) {
        data = std::make_shared<MemoryCalendarData>();
        c.arm(*data);
        EXPECT_EQ(sync(c.items), failure("failed", c.message));
        // No event of a failed sync may be left, neither with two items to save nor when the
        // commit itself fails.
        EXPECT_TRUE(data->events.empty());
    }

    data = std::make_shared<MemoryCalendarData>();
    // Updating and removing need an event to work on, so one sync succeeds before the faults are
    // set.
    sync({Item{}});
    data->fail_save = StoreFault{0, ""};
    EXPECT_EQ(sync({Item{.title = "Renamed"}}), failure("failed", "Failed to update mirrored event"));
    // Cleared so that the next failure can come only from removing.
    data->fail_save.reset();
    data->fail_remove = StoreFault{0, ""};
    EXPECT_EQ(sync({}), failure("failed", "Failed to remove stale mirrored event"));
    EXPECT_EQ(data->events.size(), 1u);
    // The refused rename must not show either: the event keeps the title of the sync that
    // succeeded.
    EXPECT_EQ(data->events[0].title, "Write report");
}

TEST_F(CalendarSyncTest, ManagedCalendarChoice) {
    // A read-only calendar of the title is passed over: a new one is made.
    add_calendar("Norvanta Tasks", /*writable=*/false);
    Json result = sync({Item{}});
    EXPECT_EQ(data->calendars_created, 1);
    EXPECT_EQ(result["payload"]["calendarId"], *data->calendars.back().identifier);

    // Among writable ones, a local source wins over an earlier one of another kind.
    data = std::make_shared<MemoryCalendarData>();
    add_calendar("Norvanta Tasks", true, SourceType::CalDav);
    // The handle is copied out of the returned reference, so it stays valid whatever the sync does
    // to the list.
    auto local_handle = add_calendar("Norvanta Tasks", true, SourceType::Local).handle;
    result = sync({Item{}});
    EXPECT_EQ(result["payload"]["calendarId"], local_handle);
    EXPECT_EQ(data->calendars_created, 0);
}

TEST_F(CalendarSyncTest, SourceChoiceForANewCalendar) {
    // `default_source` is the source of the store's default calendar, if it has one; `expected` is
    // the id of the source the new calendar must get.
    struct Case {
        std::vector<CalendarSource> sources;
        std::optional<CalendarSource> default_source;
        std::string expected;
    };
    const CalendarSource local{"local", SourceType::Local}, caldav{"caldav", SourceType::CalDav},
        subscribed{"subscribed", SourceType::Subscribed}, exchange{"exchange", SourceType::Exchange};
    // The rows fix the order of preference: a local source, then the default calendar's source,
    // then CalDAV, then whatever is left. Row two gives "exchange" although that source is not in
    // the list.
    std::vector<Case> cases = {
        {{subscribed, caldav, local}, exchange, "local"},
        {{subscribed, caldav}, exchange, "exchange"},
        {{subscribed, caldav}, std::nullopt, "caldav"},
        {{subscribed}, std::nullopt, "subscribed"},
    };
    for (const auto& c : cases) {
        data = std::make_shared<MemoryCalendarData>();
        data->sources = c.sources;
        if (c.default_source) {
            // Titled "Default" so that it is not taken for the managed calendar. Its generated
            // source is replaced by the row's, whose id is what the test looks for.
            add_calendar("Default", true, c.default_source->type).source = c.default_source;
            data->default_calendar_handle = data->calendars.back().handle;
        }
        ASSERT_TRUE(sync({Item{}})["ok"].get<bool>());
        // The calendar made by the sync is the last in the list, behind the default one.
        EXPECT_EQ(data->calendars.back().source->id, c.expected);
    }

    data = std::make_shared<MemoryCalendarData>();
    // Fresh data comes with a source of its own, as the other tests rely on, so it has to be
    // emptied here.
    data->sources.clear();
    EXPECT_EQ(sync({Item{}}), failure("failed", "No writable calendar source is available"));
}

TEST_F(CalendarSyncTest, RequestProblemsAndDeniedAccessNeverOpenTheStore) {
    EXPECT_EQ(calendar_sync_envelope(nullptr, FullAccess, opener(), "UTC"),
              failure("invalid_request", "Missing calendar sync payload"));
    EXPECT_EQ(sync_text("{\"events\":"), failure("invalid_request", "Calendar sync payload is not valid JSON"));
    // Text after a complete JSON value makes the whole request invalid.
    EXPECT_EQ(sync_text("{\"events\":[]} x"), failure("invalid_request", "Calendar sync payload is not valid JSON"));
    // Leaves out 3, the one status that maps to "granted" in the envelope test below.
    for (int status : {0, 1, 2, 4, 5})
        EXPECT_EQ(sync({Item{}}, status), failure("denied", "Calendar access has not been granted"));
    // A request without an events list would otherwise empty the calendar.
    for (const char* text : {"{}", "{\"events\":null}", "{\"events\":{}}", "[]"})
        EXPECT_EQ(sync_text(text), failure("invalid_request", "Calendar sync payload has no events list")) << text;
    // Counted over every request above: each was refused before the opener was called.
    EXPECT_EQ(data->opens, 0);
}

TEST_F(CalendarSyncTest, EventsOutsideTheYears2000To2100AreMatchedToo) {
    Item old_item{.start = "1999-12-31T09:00:00Z", .end = "1999-12-31T10:00:00Z"};
    sync({old_item});
    // If the lookup were limited to a span of years, the 1999 event would not be found and a
    // second one would be created.
    EXPECT_EQ(counts(sync({old_item})), Json::parse("[0,0,0,1]"));
    EXPECT_EQ(data->events.size(), 1u);
}

// These links hold characters that a URL type might encode or reject. A changed link would no
// longer equal the item's key, so every sync would remove the event and create it again.
TEST_F(CalendarSyncTest, DeepLinksAreKeptExactlyAndFoundAgain) {
    for (const char* link :
         {"norvanta://task/a b", "norvanta://task/\u00e9t\u00e9", "norvanta://task/a^b", "norvanta://task/%zz"}) {
        Item item{.link = link};
        // Just the created count is checked, because from the second link on the same sync also
        // removes the previous link's event.
        EXPECT_EQ(counts(sync({item})).at(0), 1) << link;
        EXPECT_EQ(data->events.back().url, link);
        EXPECT_EQ(counts(sync({item})), Json::parse("[0,0,0,1]")) << link;
    }
}

TEST_F(CalendarSyncTest, SizesBeyondTheLimitsAreRefusedBeforeWriting) {
    sync({Item{}});
    const auto before = data->events;
    const Json too_large = failure("invalid_request", "Calendar sync event is too large");
    EXPECT_EQ(sync({Item{.title = std::string(kMaxTitleBytes + 1, 'x')}}), too_large);
    EXPECT_EQ(sync({Item{.notes = std::string(kMaxNotesBytes + 1, 'x')}}), too_large);
    // The filler alone is as long as the limit; the prefix takes the link over it.
    EXPECT_EQ(sync({Item{.link = "norvanta://task/" + std::string(kMaxDeepLinkBytes, 'x')}}), too_large);
    // A title of exactly the limit is accepted and counts as an update of the stored event.
    EXPECT_EQ(counts(sync({Item{.title = std::string(kMaxTitleBytes, 'x')}})).at(1), 1);
    Json many = Json::array();
    // The loop includes kMaxEvents itself, which makes one item too many.
    for (std::size_t i = 0; i <= kMaxEvents; ++i) many.push_back(item_json(Item{}));
    EXPECT_EQ(sync_text(Json{{"events", many}}.dump()),
              failure("invalid_request", "Calendar sync payload has too many events"));
    EXPECT_EQ(data->events.size(), before.size());
}

TEST_F(CalendarSyncTest, AnIdentifierThatIsNotUTF8IsRefusedBeforeWriting) {
    auto& managed = add_calendar("Norvanta Tasks");
    // The byte 0xff occurs in no valid UTF-8 text, and the identifier would have to go into the
    // JSON reply as calendarId.
    managed.identifier = std::string("id-\xff");
    add_event(managed.handle, "norvanta://task/9");
    EXPECT_EQ(sync({Item{}}), failure("failed", "The managed calendar's identifier is not valid UTF-8"));
    // This event matches no item and would have been removed as stale, so its presence shows that
    // the refusal came first.
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0].url, "norvanta://task/9");
}

TEST_F(CalendarSyncTest, InstantsAtTheEndsOfTheRangeCompareWithoutOverflow) {
    auto& managed = add_calendar("Norvanta Tasks");
    add_event(managed.handle, "norvanta://task/1", "Write report");
    // Title, link and notes now equal the item's, which leaves the dates as the only difference.
    data->events[0].notes = "Mirrored from Norvanta.";
    // Year 1 lies far before 1970 and is a negative instant, so subtracting it from the largest
    // value would overflow. The comparison must still report a difference.
    data->events[0].start = std::numeric_limits<Micros>::max();
    data->events[0].end = std::numeric_limits<Micros>::min();
    EXPECT_EQ(counts(sync({Item{.start = "0001-01-01T00:00:00Z", .end = "3000-12-31T23:59:59Z"}})),
              Json::parse("[0,1,0,1]"));
}

TEST(CalendarEnvelope, StatusMappingAndEnvelopes) {
    // Indexed by status 0 to 5: 3 alone is granted, 0 means not yet asked, and the others count as
    // denied.
    const char* expected[] = {"default", "denied", "denied", "granted", "denied", "denied"};
    for (int status = 0; status <= 5; ++status) EXPECT_EQ(map_calendar_authorization_status(status), expected[status]);
    // Without a code and a message, both have default texts.
    EXPECT_EQ(calendar_error_envelope(std::nullopt, std::nullopt),
              Json::parse(R"({"ok":false,"error":{"code":"failed","message":"Calendar mirror failed"}})"));
    EXPECT_EQ(calendar_ok_envelope(std::nullopt), Json::parse(R"({"ok":true,"payload":null})"));

    // The invalid byte makes the payload impossible to serialize, so a fixed error text takes its
    // place. The caller owns the returned text and releases it with free.
    char* text = calendar_envelope_to_c_string(calendar_ok_envelope(Json{{"bad", std::string("\xff")}}));
    EXPECT_STREQ(text,
                 R"({"error":{"code":"failed","message":"Failed to serialize native calendar response"},"ok":false})");
    std::free(text);
}

}  // namespace
}  // namespace norvanta::calendar
