// The iCalendar store: what a sync writes reads back exactly, and files are replaced
// whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "native/calendar/dates.h"
#include "native/calendar/envelope.h"
#include "native/calendar/ics_store.h"
#include "native/calendar/sync.h"

namespace norvanta::calendar {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own. Every sync opens a new IcsStore on it, so
// anything a later sync or store knows must have come from the files.
class IcsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/norvanta-ics-XXXXXX";
        // mkdtemp replaces the X characters in place and returns the same buffer, which is copied
        // into `folder` before it goes out of scope.
        folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder); }

    Json sync(const Json& events) {
        auto opener = [this] { return std::unique_ptr<EventStore>(std::make_unique<IcsStore>(folder)); };
        return calendar_sync_envelope(Json{{"events", events}}.dump().c_str(), FullAccess, opener, "Europe/Paris");
    }

    std::string folder;
};

// The default title mixes non-ASCII letters with comma, semicolon and backslash, which iCalendar
// text must escape. The start has a fraction of .750, which the whole seconds of a DTSTART cannot
// hold.
Json event(const std::string& notes, const std::string& link = "norvanta://task/1",
           const std::string& title = "Plan \u65e5\u672c, a;b \\ \"q\"") {
    return Json{{"id", "task:1"},
                {"taskId", "1"},
                {"title", title},
                {"notes", notes},
                {"startAt", "2025-03-01T09:00:00.750Z"},
                {"endAt", "2025-03-01T09:30:00Z"},
                {"deepLink", link},
                {"updatedAt", ""}};
}

TEST_F(IcsStoreTest, NotesAndTitlesSurviveARoundTrip) {
    // Holds both kinds of line end, a lone CR at the end, the escaped characters and a line beyond
    // the 75 octets at which iCalendar folds. Multi-byte letters near the end must survive the
    // folding.
    const std::string notes =
        "Line one\r\nLine two, with ; and \\ and \"quotes\"\n\nUnicode: \u00e9\u00e8 \u4e2d\u6587 \U0001F600 "
        "and a long line that goes on well past seventy-five octets so that it has to be folded \u00e9\u00e9\u00e9\r";
    Json first = sync({event(notes), event("plain\nnotes", "norvanta://task/2")});
    ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
    EXPECT_EQ(first["payload"]["createdCount"], 2);

    // A separate store that reads what the sync wrote, rather than what it still had in memory.
    IcsStore store(folder);
    auto calendars = store.calendars();
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0].title, "Norvanta Tasks");
    EXPECT_EQ(calendars[0].identifier, first["payload"]["calendarId"].get<std::string>());
    auto events = store.events(calendars[0]);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].notes, notes);
    EXPECT_EQ(events[0].title, "Plan \u65e5\u672c, a;b \\ \"q\"");
    EXPECT_EQ(events[0].url, "norvanta://task/1");
    EXPECT_EQ(events[0].start, *parse_calendar_date("2025-03-01T09:00:00.750Z"));
    EXPECT_EQ(events[0].time_zone, "Europe/Paris");
    EXPECT_EQ(events[1].notes, "plain\nnotes");

    // Read back from the files, the same snapshot is unchanged.
    Json second = sync({event(notes), event("plain\nnotes", "norvanta://task/2")});
    EXPECT_EQ(second["payload"]["updatedCount"], 0);
    EXPECT_EQ(second["payload"]["createdCount"], 0);

    // An emptied snapshot empties the file; the calendar stays.
    Json third = sync(Json::array());
    // Both events go, yet the calendar must still be listed afterwards with no events in it.
    EXPECT_EQ(third["payload"]["removedCount"], 2);
    IcsStore after(folder);
    ASSERT_EQ(after.calendars().size(), 1u);
    EXPECT_TRUE(after.events(after.calendars()[0]).empty());
}

TEST_F(IcsStoreTest, FilesAreOwnerOnlyAndNoTemporaryFileIsLeft) {
    {
        Json r = sync(Json::array({event("n")}));
        ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    }
    int calendars = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A leftover such as ".0a1b.ics.Ab12Cd" has the extension ".Ab12Cd", so it would fail
        // here.
        EXPECT_TRUE(name == ".lock" || entry.path().extension() == ".ics") << name;
        if (entry.path().extension() != ".ics") continue;
        ++calendars;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        // The mask keeps only the permission bits; 0600 is reading and writing for the owner
        // alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(calendars, 1);
}

TEST_F(IcsStoreTest, ReadOnlyCalendarsAndOtherFilesAreLeftAlone) {
    // Bears the managed title and a matching link, so only the read-only mark keeps the sync from
    // using it.
    const std::string read_only =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Norvanta Tasks\r\n"
        "X-NORVANTA-READ-ONLY:TRUE\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Keep\r\nURL:norvanta://task/1\r\n"
        "DTSTART:20250301T090000Z\r\nDTEND:20250301T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(folder + "/a-read-only.ics") << read_only;
    std::ofstream(folder + "/b-garbage.ics") << "not a calendar";
    {
        Json r = sync(Json::array({event("n")}));
        ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    }
    std::ifstream kept(folder + "/a-read-only.ics");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    // Byte for byte the same, so the file was not even rewritten with equal content.
    EXPECT_EQ(text, read_only);
    IcsStore store(folder);
    auto calendars = store.calendars();
    // The read-only calendar and the one the sync created. The garbage file is not listed, and it
    // did not make the sync fail.
    ASSERT_EQ(calendars.size(), 2u);
    for (const auto& calendar : calendars)
        EXPECT_EQ(calendar.allows_modifications, calendar.handle != "a-read-only.ics") << calendar.handle;
}

TEST_F(IcsStoreTest, EveryFieldThePayloadAllowsReadsBackExactly) {
    // `what` names the row in failure messages; the other members go into the request as they are.
    struct Case {
        const char* what;
        std::string title, notes, link, start, end;
    };
    // The length is given because a plain literal would end at the NUL: 4 + 1 + 3 bytes here, 6 +
    // 1 + 5 in the notes.
    const std::string nul_title("Call\0mum", 8);
    const std::string nul_notes("before\0after", 12);
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x01c"
    // in one piece would be a single character, not a control and a "c". The dates cover both ends
    // of the allowed years, a span of 2 ms across a full second, and a span within one second.
    const Case cases[] = {
        {"blank in link", "t", "", "norvanta://task/a b", "2025-03-01T09:00:00Z", "2025-03-01T10:00:00Z"},
        {"non-ASCII link", "t", "", "norvanta://task/\u00e9t\u00e9/\u65e5", "2025-03-01T09:00:00Z",
         "2025-03-01T10:00:00Z"},
        {"caret and percent", "t", "", "norvanta://task/a^b%zz%2", "2025-03-01T09:00:00Z", "2025-03-01T10:00:00Z"},
        {"NUL in title", nul_title, nul_notes, "norvanta://task/n", "2025-03-01T09:00:00Z", "2025-03-01T10:00:00Z"},
        {"CR and controls in title",
         "a\rb\x01"
         "c\td",
         "x\r\ny\x1b", "norvanta://task/c", "2025-03-01T09:00:00Z", "2025-03-01T10:00:00Z"},
        {"DEL in texts",
         "a\x7f"
         "b",
         "n\x7f", "norvanta://task/d", "2025-03-01T09:00:00Z", "2025-03-01T10:00:00Z"},
        {"year 0001", "t", "", "norvanta://task/y1", "0001-01-01T00:00:00Z", "0001-01-02T00:00:00.5Z"},
        {"year 3000", "t", "", "norvanta://task/y3", "3000-12-31T22:00:00.250Z", "3000-12-31T23:59:59Z"},
        {"fractions", "t", "", "norvanta://task/f", "2025-03-01T09:00:00.999Z", "2025-03-01T09:00:01.001Z"},
        {"under a second", "t", "", "norvanta://task/s", "2025-03-01T09:00:00.100Z", "2025-03-01T09:00:00.600Z"},
    };
    Json items = Json::array();
    for (const auto& c : cases)
        items.push_back(
            Json{{"title", c.title}, {"notes", c.notes}, {"deepLink", c.link}, {"startAt", c.start}, {"endAt", c.end}});
    Json first = sync(items);
    ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();

    IcsStore store(folder);
    auto events = store.events(store.calendars().at(0));
    // The sizes must agree before the loop compares by index; events are expected in the order of
    // the items.
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(events[i].title, c.title) << c.what;
        // Empty notes may read back as no notes at all.
        EXPECT_EQ(events[i].notes.value_or(""), c.notes) << c.what;
        EXPECT_EQ(events[i].url, c.link) << c.what;
        // Compared to the microsecond, with none of the one-second tolerance that a sync allows.
        EXPECT_EQ(events[i].start, *parse_calendar_date(c.start)) << c.what;
        EXPECT_EQ(events[i].end, *parse_calendar_date(c.end)) << c.what;
    }
    // The file holds what other readers accept: no raw DEL, and an end after the start.
    std::string text;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".ics") continue;
        std::ifstream in(entry.path());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(text.find('\x7f'), std::string::npos);
    // The title of the DEL row as other programs see it: the control character is gone from the
    // summary, while the store still reads the exact title back.
    EXPECT_NE(text.find("SUMMARY:ab\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DTSTART:20250301T090000Z\r\nDTEND:20250301T090001Z\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DTEND:30001231T235959Z\r\n"), std::string::npos) << text;

    Json second = sync(items);
    // Creating and removing are checked too: a link that read back differently would show up as
    // one of each, not as an update.
    EXPECT_EQ(second["payload"]["createdCount"], 0) << second.dump();
    EXPECT_EQ(second["payload"]["updatedCount"], 0) << second.dump();
    EXPECT_EQ(second["payload"]["removedCount"], 0) << second.dump();
}

// Texts the library would drop or trim on reading (nothing to show, blanks at the ends) are
// written so that they read back as they were: an unchanged snapshot leaves the file as it is,
// and no error line of the library ever reaches the file.
TEST_F(IcsStoreTest, TextsWithNothingToShowResyncToTheSameBytes) {
    struct Case {
        const char* what;
        std::string title, notes;
        bool untitled = false;  // the summary reads "Untitled task"
    };
    // Rows marked true have a title of nothing but controls, blanks and invisible characters. In
    // "blank-edged title and notes" a visible letter is left, so the summary is not replaced
    // there.
    const Case cases[] = {
        {"control-only title", "\x01\x02\x1b", "", true},
        {"control and blank title", "\x01 \x7f", "n", true},
        {"C1-only title", "\u0080\u0081\u009f", "", true},
        {"C1 and blank title", "\u0090 \u009b", "n", true},
        {"C0 and C1 title", "\x01\u0099\x7f\u0080", "", true},
        {"zero-width and joiner title", "\u200b\u200d\ufeff\u2060", "", true},
        {"direction marks and soft hyphen", "\u202e\u2066\u200f\u00ad", "", true},
        {"variation selector, filler and tag", "\ufe0f\u3164\U000E0041", "", true},
        {"blank-edged title and notes", "\x01 a \x02", " lead and trail \t"},
        {"C1 inside a title", "a\u0085b\u009c", "n\u0080"},
        {"blank notes", "t", " \t "},
        {"control-only notes", "t", "\x01\r"},
        {"empty notes", "t", ""},
    };
    Json items = Json::array();
    // The row number in the link gives each item a key of its own and ties its event to its row.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        items.push_back(Json{{"title", cases[i].title},
                             {"notes", cases[i].notes},
                             {"deepLink", "norvanta://task/" + std::to_string(i)},
                             {"startAt", "2025-03-01T09:00:00Z"},
                             {"endAt", "2025-03-01T10:00:00Z"}});
    Json first = sync(items);
    ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
    // The calendar's file is named after its identifier.
    const fs::path file = fs::path(folder) / (first["payload"]["calendarId"].get<std::string>() + ".ics");
    // Reads the file afresh at each call, in binary so that the line ends are compared as written.
    auto contents = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string written = contents();
    EXPECT_EQ(written.find("X-LIC-ERROR"), std::string::npos) << written;
    std::size_t untitled = 0;
    // Counts the summary lines that were replaced; going on from one past each hit finds the next
    // one.
    for (auto at = written.find(std::string("SUMMARY:") + kUntitledSummary + "\r\n"); at != std::string::npos;
         at = written.find(std::string("SUMMARY:") + kUntitledSummary + "\r\n", at + 1))
        ++untitled;
    // Exactly the marked rows may be replaced: a higher count would mean that a title with
    // something to show was lost from the summary.
    EXPECT_EQ(untitled,
              std::size_t(std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.untitled; })))
        << written;
    // No control character of either kind reaches the file but the line ends.
    for (const char* control : {"\u0080", "\u0085", "\u0099", "\u009c", "\x01", "\x7f"})
        EXPECT_EQ(written.find(control), std::string::npos) << written;
    {
        IcsStore store(folder);
        auto events = store.events(store.calendars().at(0));
        ASSERT_EQ(events.size(), std::size(cases));
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].title, cases[i].title) << cases[i].what;
            EXPECT_EQ(events[i].notes.value_or(""), cases[i].notes) << cases[i].what;
        }
    }
    // Two rounds, since a text that changed on reading could be rewritten once and only then
    // settle. Equal bytes also show that nothing else in the file, such as a time stamp, is
    // renewed.
    for (int round = 0; round < 2; ++round) {
        Json again = sync(items);
        ASSERT_TRUE(again["ok"].get<bool>()) << again.dump();
        EXPECT_EQ(again["payload"]["updatedCount"], 0) << again.dump();
        EXPECT_EQ(contents(), written);
    }

    // Error lines a file already holds (written before, or by another program) are dropped on
    // reading, so the next write leaves them out.
    std::string damaged = written;
    const std::string error_line =
        "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for SUMMARY property. Removing entire property:\r\n";
    // Puts two error lines into the first event, just ahead of its end.
    damaged.insert(damaged.find("END:VEVENT"), error_line + error_line);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    // An hour earlier, far beyond the tolerance, so that the sync has a reason to write the file
    // again.
    items[0]["startAt"] = "2025-03-01T08:00:00Z";
    Json changed = sync(items);
    // One update, for the moved item; the other events still count as unchanged.
    EXPECT_EQ(changed["payload"]["updatedCount"], 1) << changed.dump();
    EXPECT_EQ(contents().find("X-LIC-ERROR"), std::string::npos) << contents();
}

// A summary that shows nothing, as a file may hold it from before (or from another program),
// is written again at the next sync, as "Untitled task" with the title kept beside it.
TEST_F(IcsStoreTest, ASummaryThatShowsNothingIsWrittenAgain) {
    const std::string title = "\u0080\u009f";
    // The file already holds the item's exact title, link and dates, so a comparison of those
    // alone would find nothing to do.
    const std::string before =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Norvanta Tasks\r\n"
        "X-NORVANTA-CALENDAR-ID:cal\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:" +
        title +
        "\r\nURL:norvanta://task/1\r\nDTSTART:20250301T090000Z\r\nDTEND:20250301T100000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    // The file name matches the calendar id inside, so the sync rewrites this file and the test
    // can read the result from the same path.
    std::ofstream(folder + "/cal.ics", std::ios::binary) << before;
    const Json item{{"title", title},
                    {"notes", ""},
                    {"deepLink", "norvanta://task/1"},
                    {"startAt", "2025-03-01T09:00:00Z"},
                    {"endAt", "2025-03-01T10:00:00Z"}};
    Json first = sync(Json::array({item}));
    // The update comes from the summary showing nothing, not from a difference in the title.
    EXPECT_EQ(first["payload"]["updatedCount"], 1) << first.dump();
    std::ifstream in(folder + "/cal.ics", std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(after.find(std::string("SUMMARY:") + kUntitledSummary + "\r\n"), std::string::npos) << after;
    Json second = sync(Json::array({item}));
    // With the replacement in place the event counts as unchanged, so the rewriting happens once
    // and not at every sync.
    EXPECT_EQ(second["payload"]["updatedCount"], 0) << second.dump();
}

TEST_F(IcsStoreTest, AnEditInAnotherProgramWinsOverTheKeptExactText) {
    // The CR cannot stand in a summary line, so the file shows "ab" and the exact title is kept
    // beside it. The notes are left out, which reads as empty.
    Json item{{"title", "a\rb"},
              {"deepLink", "norvanta://task/e"},
              {"startAt", "2025-03-01T09:00:00Z"},
              {"endAt", "2025-03-01T10:00:00Z"}};
    ASSERT_TRUE(sync(Json::array({item}))["ok"].get<bool>());
    fs::path file;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".ics") file = entry.path();
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    auto at = text.find("SUMMARY:ab");
    ASSERT_NE(at, std::string::npos) << text;
    // 10 is the length of "SUMMARY:ab"; the 24 below is that of the whole DTSTART line without its
    // line end.
    text.replace(at, 10, "SUMMARY:edited");
    auto start = text.find("DTSTART:20250301T090000Z");
    ASSERT_NE(start, std::string::npos) << text;
    text.replace(start, 24, "DTSTART:20250301T083000Z");
    std::ofstream(file) << text;
    // Read through a store and not through a sync, which would put the snapshot's title back over
    // the edit.
    IcsStore store(folder);
    auto events = store.events(store.calendars().at(0));
    ASSERT_EQ(events.size(), 1u);
    // The exact title kept beside the summary no longer belongs to it and must be passed over;
    // otherwise "a\rb" would come back.
    EXPECT_EQ(events[0].title, "edited");
    EXPECT_EQ(events[0].start, *parse_calendar_date("2025-03-01T08:30:00Z"));
}

TEST_F(IcsStoreTest, TemporaryFilesOfAnUnfinishedWriteAreCleanedAndDamagedDatesAreRead) {
    // Named like an unfinished write of a calendar file: a leading dot, the .ics name and a random
    // ending.
    std::ofstream(folder + "/.0a1b.ics.Ab12Cd") << std::string(4096, 'x');
    // The same pattern for a file that is no calendar. It is not the store's to clean up and must
    // stay.
    std::ofstream(folder + "/.authorization.json.Ab12Cd") << "other";
    // A damaged file: a start far beyond what an instant can hold, an exact instant at the end
    // of the range.
    std::ofstream(folder + "/damaged.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Norvanta Tasks\r\nBEGIN:VEVENT\r\nUID:1\r\n"
           "URL:norvanta://task/1\r\nDTSTART:99991231T235959Z\r\nDTEND:00000101T000000Z\r\n"
           "X-NORVANTA-START:9223372036854775807\r\nX-NORVANTA-END:-9223372036854775808\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    Json result = sync(Json::array({event("n")}));
    ASSERT_TRUE(result["ok"].get<bool>()) << result.dump();
    // Updated and not created: despite its dates, the damaged event is read and matched by its
    // link. Its exact start and end are the largest and smallest 64-bit values, so the comparison
    // must not overflow.
    EXPECT_EQ(result["payload"]["updatedCount"], 1);
    EXPECT_FALSE(fs::exists(folder + "/.0a1b.ics.Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder + "/.authorization.json.Ab12Cd"));
}

TEST(CalendarFolder, FollowsTheUserDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied, because setting the variable may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/me", 1);
    EXPECT_EQ(default_calendar_folder(), "/data/me/norvanta/calendars");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/root", 1);
    // A relative XDG_DATA_HOME is ignored and the default below the home folder is used instead.
    EXPECT_EQ(default_calendar_folder(), std::string(::getenv("HOME")) + "/.local/share/norvanta/calendars");
    // A variable that was not set before is removed again rather than left empty, so later tests
    // find the environment as it was.
    if (saved) ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace norvanta::calendar
