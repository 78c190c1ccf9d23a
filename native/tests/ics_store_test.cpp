// The iCalendar store: what a sync writes reads back exactly, and files are replaced
// whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

class IcsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/norvanta-ics-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder); }

    Json sync(const Json& events) {
        auto opener = [this] { return std::unique_ptr<EventStore>(std::make_unique<IcsStore>(folder)); };
        return calendar_sync_envelope(Json{{"events", events}}.dump().c_str(), FullAccess, opener, "Europe/Paris");
    }

    std::string folder;
};

Json event(const std::string& notes, const std::string& link = "norvanta://task/1",
           const std::string& title = "Plan \u65e5\u672c, a;b \\ \"q\"") {
    return Json{{"id", "task:1"},     {"taskId", "1"},
                {"title", title},     {"notes", notes},
                {"startAt", "2025-03-01T09:00:00.750Z"}, {"endAt", "2025-03-01T09:30:00Z"},
                {"deepLink", link},   {"updatedAt", ""}};
}

TEST_F(IcsStoreTest, NotesAndTitlesSurviveARoundTrip) {
    const std::string notes =
        "Line one\r\nLine two, with ; and \\ and \"quotes\"\n\nUnicode: \u00e9\u00e8 \u4e2d\u6587 \U0001F600 "
        "and a long line that goes on well past seventy-five octets so that it has to be folded \u00e9\u00e9\u00e9\r";
    Json first = sync({event(notes), event("plain\nnotes", "norvanta://task/2")});
    ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
    EXPECT_EQ(first["payload"]["createdCount"], 2);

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
    EXPECT_EQ(events[0].start, *parse_calendar_date("2025-03-01T09:00:00Z"));
    EXPECT_EQ(events[0].time_zone, "Europe/Paris");
    EXPECT_EQ(events[1].notes, "plain\nnotes");

    // Read back from the files, the same snapshot is unchanged (whole seconds stored).
    Json second = sync({event(notes), event("plain\nnotes", "norvanta://task/2")});
    EXPECT_EQ(second["payload"]["updatedCount"], 0);
    EXPECT_EQ(second["payload"]["createdCount"], 0);

    // An emptied snapshot empties the file; the calendar stays.
    Json third = sync(Json::array());
    EXPECT_EQ(third["payload"]["removedCount"], 2);
    IcsStore after(folder);
    ASSERT_EQ(after.calendars().size(), 1u);
    EXPECT_TRUE(after.events(after.calendars()[0]).empty());
}

TEST_F(IcsStoreTest, FilesAreOwnerOnlyAndNoTemporaryFileIsLeft) {
    { Json r = sync(Json::array({event("n")})); ASSERT_TRUE(r["ok"].get<bool>()) << r.dump(); }
    int calendars = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".lock" || entry.path().extension() == ".ics") << name;
        if (entry.path().extension() != ".ics") continue;
        ++calendars;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(calendars, 1);
}

TEST_F(IcsStoreTest, ReadOnlyCalendarsAndOtherFilesAreLeftAlone) {
    const std::string read_only =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Norvanta Tasks\r\n"
        "X-NORVANTA-READ-ONLY:TRUE\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Keep\r\nURL:norvanta://task/1\r\n"
        "DTSTART:20250301T090000Z\r\nDTEND:20250301T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(folder + "/a-read-only.ics") << read_only;
    std::ofstream(folder + "/b-garbage.ics") << "not a calendar";
    { Json r = sync(Json::array({event("n")})); ASSERT_TRUE(r["ok"].get<bool>()) << r.dump(); }
    std::ifstream kept(folder + "/a-read-only.ics");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, read_only);
    IcsStore store(folder);
    auto calendars = store.calendars();
    ASSERT_EQ(calendars.size(), 2u);
    for (const auto& calendar : calendars)
        EXPECT_EQ(calendar.allows_modifications, calendar.handle != "a-read-only.ics") << calendar.handle;
}

TEST(CalendarFolder, FollowsTheUserDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/me", 1);
    EXPECT_EQ(default_calendar_folder(), "/data/me/norvanta/calendars");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/root", 1);
    EXPECT_EQ(default_calendar_folder(), std::string(::getenv("HOME")) + "/.local/share/norvanta/calendars");
    if (saved) ::setenv("XDG_DATA_HOME", previous.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace norvanta::calendar
