/*
 * Keeps calendars and events in a data object that several stores can share. Saves and removals
 * wait in the store's own staged list until commit applies them, while a new calendar is added to
 * the shared data at once. Creating, saving, removing and committing can each be made to fail at a
 * chosen call, before anything changes.
 */
#include "native/calendar/memory_store.h"

#include <algorithm>

namespace norvanta::calendar {
namespace {

// Callers pass the counter's value from before its increment, and failed calls count too.
bool hits(const std::optional<StoreFault>& fault, int call) { return fault && fault->at == call; }

}  // namespace

// The data must not be null, as it is dereferenced here.
MemoryStore::MemoryStore(std::shared_ptr<MemoryCalendarData> data) : data_(std::move(data)) { ++data_->opens; }

std::vector<CalendarInfo> MemoryStore::calendars() { return data_->calendars; }

std::vector<CalendarSource> MemoryStore::sources() { return data_->sources; }

// A default handle that matches no calendar gives nullopt, as if none were set.
std::optional<CalendarInfo> MemoryStore::default_calendar() {
    if (!data_->default_calendar_handle) return std::nullopt;
    for (const auto& calendar : data_->calendars)
        if (calendar.handle == *data_->default_calendar_handle) return calendar;
    return std::nullopt;
}

Result<CalendarInfo> MemoryStore::create_calendar(const std::string& title, const CalendarSource& source) {
    if (hits(data_->fail_create_calendar, creates_++)) return fail(data_->fail_create_calendar->description);
    CalendarInfo calendar;
    // Calendars and events draw from one counter: after calendar-7 comes event-8.
    calendar.handle = "calendar-" + std::to_string(data_->next_handle++);
    calendar.identifier = calendar.handle;
    calendar.title = title;
    calendar.source = source;
    data_->calendars.push_back(calendar);
    ++data_->calendars_created;
    return calendar;
}

// Staged changes don't show here before commit.
std::vector<CalendarEvent> MemoryStore::events(const CalendarInfo& calendar) {
    std::vector<CalendarEvent> out;
    for (const auto& event : data_->events)
        if (event.calendar_handle == calendar.handle) out.push_back(event);
    return out;
}

CalendarEvent MemoryStore::new_event() {
    CalendarEvent event;
    event.handle = "event-" + std::to_string(data_->next_handle++);
    return event;
}

Status MemoryStore::stage_save(const CalendarEvent& event) {
    if (hits(data_->fail_save, saves_++)) return fail(data_->fail_save->description);
    staged_.push_back(Change{false, event});
    return ok_status();
}

Status MemoryStore::stage_remove(const CalendarEvent& event) {
    if (hits(data_->fail_remove, removes_++)) return fail(data_->fail_remove->description);
    staged_.push_back(Change{true, event});
    return ok_status();
}

Status MemoryStore::commit() {
    // Failing here keeps the staged list, so a later commit still applies it.
    if (hits(data_->fail_commit, commit_calls_++)) return fail(data_->fail_commit->description);
    auto& events = data_->events;
    // Staging order matters: a save followed by a removal of the same handle leaves no event.
    for (auto& change : staged_) {
        auto same = [&](const CalendarEvent& e) { return e.handle == change.event.handle; };
        auto it = std::find_if(events.begin(), events.end(), same);
        if (change.remove) {
            // Removing an unknown handle does nothing.
            if (it != events.end()) events.erase(it);
        } else if (it != events.end()) {
            *it = change.event;
        } else {
            events.push_back(change.event);
        }
    }
    staged_.clear();
    ++data_->commits;
    return ok_status();
}

}  // namespace norvanta::calendar
