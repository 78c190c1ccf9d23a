// An event store held in memory, with faults that can be switched on: the test
// stand-in for the calendar store. Every `MemoryStore` opened over the same data is one
// session, like a new store per call over the same calendar database.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/calendar/event_store.h"

namespace norvanta::calendar {

// A fault: the operation's `at`-th call within a session (0-based) fails with the
// description (which may be empty).
struct StoreFault {
    int at = 0;
    std::string description;
};

struct MemoryCalendarData {
    std::vector<CalendarSource> sources{{"local", SourceType::Local}};
    std::vector<CalendarInfo> calendars;
    std::optional<std::string> default_calendar_handle;
    std::vector<CalendarEvent> events;  // committed, in store order

    std::optional<StoreFault> fail_create_calendar;
    std::optional<StoreFault> fail_save;
    std::optional<StoreFault> fail_remove;
    std::optional<StoreFault> fail_commit;

    int opens = 0;    // sessions opened
    int commits = 0;  // successful commits
    int calendars_created = 0;
    int next_handle = 1;
};

class MemoryStore : public EventStore {
public:
    explicit MemoryStore(std::shared_ptr<MemoryCalendarData> data);

    std::vector<CalendarInfo> calendars() override;
    std::vector<CalendarSource> sources() override;
    std::optional<CalendarInfo> default_calendar() override;
    Result<CalendarInfo> create_calendar(const std::string& title, const CalendarSource& source) override;
    std::vector<CalendarEvent> events(const CalendarInfo& calendar) override;
    CalendarEvent new_event() override;
    Status stage_save(const CalendarEvent& event) override;
    Status stage_remove(const CalendarEvent& event) override;
    Status commit() override;

private:
    struct Change {
        bool remove = false;
        CalendarEvent event;
    };
    std::shared_ptr<MemoryCalendarData> data_;
    std::vector<Change> staged_;
    int creates_ = 0, saves_ = 0, removes_ = 0, commit_calls_ = 0;
};

}  // namespace norvanta::calendar
