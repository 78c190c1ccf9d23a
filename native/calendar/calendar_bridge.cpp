// The exported calendar functions, wired to the iCalendar store in the user's data
// folder and the stored authorisation.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "native/calendar/consent_dialog.h"
#include "native/calendar/envelope.h"
#include "native/calendar/ics_store.h"
#include "native/calendar/memory_room.h"
#include "native/calendar/permission.h"
#include "native/calendar/sync.h"
#include "native/calendar/time_zone.h"
#include "native/calendar_mirror_bridge.h"

using namespace norvanta::calendar;

namespace {

// Nothing is thrown across the C functions: memory that runs out on the way is their failure
// envelope, or no text at all (which the caller reports as an empty response).
template <class Work>
char* answer(Work&& work) {
    try {
        return calendar_envelope_to_c_string(work());
    } catch (const std::bad_alloc&) {
        try {
            return calendar_envelope_to_c_string(calendar_error_envelope("failed", kNoMemoryMessage));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
}

}  // namespace

extern "C" char* calendar_mirror_macos_get_permission_status_json(void) {
    return answer([] {
        return calendar_ok_envelope(
            calendar_permission_status_payload(read_calendar_authorization(default_calendar_folder())));
    });
}

extern "C" char* calendar_mirror_macos_request_permission_json(void) {
    return answer([] {
        bool interrupted = false;
        int status = request_calendar_authorization(default_calendar_folder(), [&interrupted]() -> std::optional<bool> {
            switch (ask_calendar_consent()) {
            case ConsentAnswer::Allowed: return true;
            case ConsentAnswer::Refused: return false;
            case ConsentAnswer::Interrupted: interrupted = true; return std::nullopt;
            case ConsentAnswer::NobodyAsked: break;
            }
            return std::nullopt;
        });
        // A prompt the program's quit closed unanswered: denied for this request, nothing stored,
        // so that the next launch asks again.
        if (interrupted && status == NotDetermined) status = Denied;
        return calendar_ok_envelope(calendar_permission_status_payload(status));
    });
}

extern "C" char* calendar_mirror_macos_sync_snapshot_json(const char* payload) {
    return answer([payload] {
        const std::string folder = default_calendar_folder();
        const std::string zone = local_time_zone_name();
        auto open_store = [&folder]() -> norvanta::Result<std::unique_ptr<EventStore>> {
            auto store = std::make_unique<IcsStore>(folder);
            if (!store->loaded()) return store->loaded().failure();
            return std::unique_ptr<EventStore>(std::move(store));
        };
        int status = read_calendar_authorization(folder);
        if (map_calendar_authorization_status(status) != "granted")
            return calendar_sync_envelope(payload, status, open_store, zone);
        auto ready = ensure_private_folder(folder);
        if (!ready) return calendar_error_envelope("failed", ready.error());
        // One sync at a time, in this process and across processes.
        CalendarFolderLock lock(folder);
        // The calendar library cannot take a failed allocation: the sync starts only with room for
        // what it will hold (a payload over the bound is refused before it is read).
        const std::size_t payload_bytes = payload != nullptr ? std::min(std::strlen(payload), kMaxPayloadBytes) : 0;
        if (!memory_available(sync_memory_need(payload_bytes, calendar_files_bytes(folder))))
            return calendar_error_envelope("failed", kNoMemoryMessage);
        status = read_calendar_authorization(folder);
        return calendar_sync_envelope(payload, status, open_store, zone);
    });
}

extern "C" void calendar_mirror_macos_free_string(char* text) { std::free(text); }
