// Applying a snapshot of scheduled tasks to the managed calendar "Norvanta Tasks": one
// event per snapshot item, keyed by its deep link; every other event of the calendar is
// removed. Changes are staged and committed together, and only when something changed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/json_text.h"
#include "native/calendar/event_store.h"

namespace norvanta::calendar {

inline constexpr const char* kManagedCalendarTitle = "Norvanta Tasks";
inline constexpr const char* kKeyPrefix = "norvanta://task/";

// What one sync may hold; more is refused before anything is written.
inline constexpr std::size_t kMaxPayloadBytes = 64u << 20;
inline constexpr std::size_t kMaxEvents = 10000;
inline constexpr std::size_t kMaxTitleBytes = 16u << 10;
inline constexpr std::size_t kMaxNotesBytes = 256u << 10;
inline constexpr std::size_t kMaxDeepLinkBytes = 8u << 10;

// Opens the store for one sync, or says why it cannot be used.
using StoreOpener = std::function<Result<std::unique_ptr<EventStore>>()>;

// The whole sync call: reads the input text (may be null), checks the authorisation
// before the store is opened, and answers the envelope (success with a
// `CalendarSyncResult` payload, or failure with its code and message).
Json calendar_sync_envelope(const char* payload, int authorization, const StoreOpener& open_store,
                            const std::string& time_zone);

}  // namespace norvanta::calendar
