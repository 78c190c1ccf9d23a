// The calendar store the mirror works against: calendars, their sources and events,
// staged event changes and one commit. The real store keeps iCalendar files; tests use
// an in-memory store with fault injection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace norvanta::calendar {

// An instant as microseconds since 1970-01-01 00:00 UTC.
using Micros = std::int64_t;

// Source kinds, numbered as the system calendar numbers them.
enum class SourceType : int { Local = 0, Exchange = 1, CalDav = 2, MobileMe = 3, Subscribed = 4, Birthdays = 5 };

struct CalendarSource {
    std::string id;
    SourceType type = SourceType::Local;
};

struct CalendarInfo {
    std::string handle;                     // the store's own key, never empty
    std::optional<std::string> identifier;  // the identifier reported to the page
    std::optional<std::string> title;
    bool allows_modifications = true;
    std::optional<CalendarSource> source;
};

struct CalendarEvent {
    std::string handle;           // the store's own key of this event
    std::string calendar_handle;  // the calendar it belongs to
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<std::string> url;  // absolute URL text
    Micros start = 0;
    Micros end = 0;
    std::string time_zone;
};

// Store operations fail with the store's description of the error, which may be empty.
class EventStore {
public:
    virtual ~EventStore() = default;

    // The event calendars, in a stable order.
    virtual std::vector<CalendarInfo> calendars() = 0;
    // The sources, in a stable order.
    virtual std::vector<CalendarSource> sources() = 0;
    // The calendar new events go to by default, if any.
    virtual std::optional<CalendarInfo> default_calendar() = 0;
    // Creates an event calendar with the title in the source and commits it at once.
    virtual Result<CalendarInfo> create_calendar(const std::string& title, const CalendarSource& source) = 0;
    // Every event of the calendar, in a stable order.
    virtual std::vector<CalendarEvent> events(const CalendarInfo& calendar) = 0;
    // A new event of the store, not yet saved.
    virtual CalendarEvent new_event() = 0;
    // Stages saving (creating or rewriting) or removing one event; nothing is written yet.
    virtual Status stage_save(const CalendarEvent& event) = 0;
    virtual Status stage_remove(const CalendarEvent& event) = 0;
    // Writes every staged change together.
    virtual Status commit() = 0;
};

}  // namespace norvanta::calendar
