/*
 * Turns a JSON snapshot into staged edits of one calendar and answers with an envelope. The outer
 * call checks the text, the authorisation and the list before it opens the store. The inner step
 * then finds or creates the calendar, sorts its events into queues by deep link and lets each item
 * take one event from its queue. Saves are staged while the items are read, removals after the
 * last item, and a single commit ends the run. An error on the way returns before that commit.
 */
#include "native/calendar/sync.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "native/calendar/dates.h"
#include "native/calendar/envelope.h"
#include "native/text/utf8.h"

namespace norvanta::calendar {
namespace {

// A failed store operation: its description, or the fallback when it has none.
Failure store_failure(const std::string& description, const char* fallback) {
    return fail("failed", description.empty() ? std::string(fallback) : description);
}

struct NormalisedItem {
    std::string title;
    std::string notes;
    std::string deep_link;
    Micros start = 0;
    Micros end = 0;
};

// A missing member and one that is not a string both read as empty text, so the caller's checks
// for empty texts and bad dates cover them too.
std::string member_text(const Json& item, const char* key) {
    if (!item.is_object()) return {};
    auto it = item.find(key);
    if (it == item.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The cut stops at the end of a shorter text, which then simply compares unequal to the prefix.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Result<NormalisedItem> normalise(const Json& item) {
    std::string title(text::trim_unicode_white_space(member_text(item, "title")));
    std::string notes = member_text(item, "notes");
    std::string deep_link(text::trim_unicode_white_space(member_text(item, "deepLink")));
    // The prefix is the one by which fetched events are recognised: an event saved with any other
    // link would count as stale in the next sync.
    if (title.empty() || deep_link.empty() || !starts_with(deep_link, kKeyPrefix))
        return fail("invalid_request", "Calendar sync event is missing a title or deep link");
    // Sizes are bytes, with title and link measured after trimming. A title of exactly 16384 bytes
    // still passes.
    if (title.size() > kMaxTitleBytes || notes.size() > kMaxNotesBytes || deep_link.size() > kMaxDeepLinkBytes)
        return fail("invalid_request", "Calendar sync event is too large");
    auto start = parse_calendar_date(member_text(item, "startAt"));
    auto end = parse_calendar_date(member_text(item, "endAt"));
    // The end must lie after the start, so an event of zero length is refused.
    if (!start || !end || *end <= *start)
        return fail("invalid_request", "Calendar sync event has an invalid date range");
    // One bound for each end is enough, because the start is already known to lie before the end.
    if (*start < kFirstCalendarInstant || *end > kLastCalendarInstant)
        return fail("invalid_request", "Calendar sync event has a date outside the years 0001 to 3000");
    return NormalisedItem{std::move(title), std::move(notes), std::move(deep_link), *start, *end};
}

// Whether the event already shows the item: equal texts, instants within a second.
bool within_a_second(Micros a, Micros b) {
    constexpr Micros kSecond = 1000000;
    Micros difference = 0;
    // Division rounds toward zero, so the sign does not matter: 999999 and -999999 microseconds
    // give 0 and match, 1000000 gives 1 and does not. A difference too large for the type counts
    // as no match.
    return !__builtin_sub_overflow(a, b, &difference) && difference / kSecond == 0;
}

bool unchanged(const CalendarEvent& event, const NormalisedItem& item) {
    // An absent text equals an empty one, so an event without notes is not saved again for an item
    // whose notes are empty.
    return event.title.value_or("") == item.title && event.notes.value_or("") == item.notes &&
           event.url.value_or("") == item.deep_link && within_a_second(event.start, item.start) &&
           within_a_second(event.end, item.end);
}

void apply_calendar_event_fields(CalendarEvent& event, const CalendarInfo& calendar, const NormalisedItem& item,
                                 const std::string& time_zone) {
    // New and fetched events get the same fields; whatever else a fetched event holds stays as it
    // was.
    event.calendar_handle = calendar.handle;
    event.title = item.title;
    event.notes = item.notes;
    event.start = item.start;
    event.end = item.end;
    event.time_zone = time_zone;
    // The deep link exactly as given: it is the key the next sync finds the event by.
    event.url = item.deep_link;
}

// Picks where a new calendar goes: the first local source, then the default calendar's source
// whatever its type, then the first source that is not subscribed, then the first of all. The
// result is empty only when no source is listed and the default calendar gives none.
std::optional<CalendarSource> choose_source(EventStore& store) {
    auto sources = store.sources();
    for (const auto& source : sources)
        if (source.type == SourceType::Local) return source;
    if (auto fallback = store.default_calendar(); fallback && fallback->source) return fallback->source;
    for (const auto& source : sources)
        if (source.type != SourceType::Subscribed) return source;
    if (!sources.empty()) return sources.front();
    return std::nullopt;
}

Result<CalendarInfo> find_or_create_managed_calendar(EventStore& store) {
    std::vector<CalendarInfo> candidates;
    // A calendar with the right title that does not allow changes is passed over, so a second one
    // with that title may be created.
    for (auto& calendar : store.calendars())
        if (calendar.title && *calendar.title == kManagedCalendarTitle && calendar.allows_modifications)
            candidates.push_back(std::move(calendar));
    // Among several matches a local one wins; otherwise the first in the store's order is used.
    for (const auto& calendar : candidates)
        if (calendar.source && calendar.source->type == SourceType::Local) return calendar;
    if (!candidates.empty()) return candidates.front();

    auto source = choose_source(store);
    if (!source) return fail("failed", "No writable calendar source is available");
    auto created = store.create_calendar(kManagedCalendarTitle, *source);
    if (!created) return store_failure(created.error(), "Failed to create managed calendar");
    return created.value();
}

// Counts staged changes; an item whose event already matches adds to none of them.
struct Counts {
    std::uint64_t created = 0, updated = 0, removed = 0;
};

Result<Json> apply_snapshot(const Json& events, EventStore& store, const std::string& time_zone) {
    auto managed = find_or_create_managed_calendar(store);
    if (!managed) return managed.failure();
    const CalendarInfo& calendar = *managed;
    // The identifier goes back to the page as JSON text: one that is not UTF-8 is refused
    // before anything of the sync is written.
    if (calendar.identifier && !text::is_valid_utf8(*calendar.identifier))
        return fail("failed", "The managed calendar's identifier is not valid UTF-8");

    // Every event of the managed calendar: keyed ones by their deep link, in fetch order
    // (items that share a deep link take its events one after another), the rest stale.
    std::map<std::string, std::deque<CalendarEvent>> keyed;
    // The map iterates in sorted order, so this list keeps the order in which keys were first
    // fetched, for staging the leftovers.
    std::vector<std::string> key_order;
    std::vector<CalendarEvent> stale;
    for (auto& event : store.events(calendar)) {
        std::string key = event.url.value_or("");
        // Events without a key can never match an item and go straight to removal, even if their
        // title equals an item's.
        if (key.empty() || !starts_with(key, kKeyPrefix)) {
            stale.push_back(std::move(event));
            continue;
        }
        auto& same = keyed[key];
        // Nothing is taken from the queues during this loop, so an empty one means a new key and
        // each key is listed once.
        if (same.empty()) key_order.push_back(key);
        same.push_back(std::move(event));
    }

    Counts counts;
    for (const auto& item : events) {
        auto normalised = normalise(item);
        // One bad item ends the whole sync; changes staged for the items before it are not
        // committed.
        if (!normalised) return normalised.failure();
        const NormalisedItem& wanted = *normalised;
        auto found = keyed.find(wanted.deep_link);
        // The queue can exist and be empty when more items than events share a link. With two
        // events and three items, the third item gets a new event.
        if (found != keyed.end() && !found->second.empty()) {
            CalendarEvent event = std::move(found->second.front());
            // Taken off before the comparison: an unchanged event left in the queue would be
            // staged for removal below.
            found->second.pop_front();
            if (unchanged(event, wanted)) continue;
            apply_calendar_event_fields(event, calendar, wanted, time_zone);
            auto saved = store.stage_save(event);
            if (!saved) return store_failure(saved.error(), "Failed to update mirrored event");
            ++counts.updated;
        } else {
            CalendarEvent event = store.new_event();
            apply_calendar_event_fields(event, calendar, wanted, time_zone);
            auto saved = store.stage_save(event);
            if (!saved) return store_failure(saved.error(), "Failed to create mirrored event");
            ++counts.created;
        }
    }
    // What is still queued had no item. With three events and two items on one link, the third
    // event ends up here.
    for (const auto& key : key_order)
        for (auto& left : keyed[key]) stale.push_back(std::move(left));
    for (const auto& event : stale) {
        auto removed = store.stage_remove(event);
        if (!removed) return store_failure(removed.error(), "Failed to remove stale mirrored event");
        ++counts.removed;
    }
    if (counts.created + counts.updated + counts.removed > 0) {
        auto committed = store.commit();
        if (!committed) return store_failure(committed.error(), "Failed to commit calendar changes");
    }
    // The mirrored count covers unchanged items as well: five items, one of them new, one changed
    // and three as before, give created 1, updated 1 and mirrored 5.
    return Json{{"calendarId", calendar.identifier.value_or("")},
                {"calendarTitle", calendar.title.value_or(kManagedCalendarTitle)},
                {"createdCount", counts.created},
                {"updatedCount", counts.updated},
                {"removedCount", counts.removed},
                {"mirroredCount", static_cast<std::uint64_t>(events.size())}};
}

}  // namespace

Json calendar_sync_envelope(const char* payload, int authorization, const StoreOpener& open_store,
                            const std::string& time_zone) {
    if (payload == nullptr) return calendar_error_envelope("invalid_request", "Missing calendar sync payload");
    if (std::strlen(payload) > kMaxPayloadBytes)
        return calendar_error_envelope("invalid_request", "Calendar sync payload is too large");
    // With exceptions off, a syntax error gives a discarded value, which is tested next, instead
    // of a throw.
    Json request = Json::parse(std::string_view(payload), nullptr, /*allow_exceptions=*/false);
    if (request.is_discarded())
        return calendar_error_envelope("invalid_request", "Calendar sync payload is not valid JSON");
    if (map_calendar_authorization_status(authorization) != "granted")
        return calendar_error_envelope("denied", "Calendar access has not been granted");
    // A request without an events list is refused: reading it as an empty snapshot
    // would empty the calendar.
    const Json* events = nullptr;
    if (request.is_object()) {
        auto it = request.find("events");
        // Points into the parsed request, which must outlive the sync. An empty list is accepted
        // and removes every event of the calendar.
        if (it != request.end() && it->is_array()) events = &*it;
    }
    if (events == nullptr)
        return calendar_error_envelope("invalid_request", "Calendar sync payload has no events list");
    if (events->size() > kMaxEvents)
        return calendar_error_envelope("invalid_request", "Calendar sync payload has too many events");

    auto opened = open_store();
    if (!opened) return calendar_error_envelope("failed", opened.failure().message);
    std::unique_ptr<EventStore> store = std::move(opened).value();
    // An opener may succeed and still hand over a null pointer, which is dereferenced below.
    if (!store) return calendar_error_envelope("failed", "Calendar store is not available");
    auto synced = apply_snapshot(*events, *store, time_zone);
    if (!synced) return calendar_error_envelope(synced.failure().code, synced.failure().message);
    return calendar_ok_envelope(*synced);
}

}  // namespace norvanta::calendar
