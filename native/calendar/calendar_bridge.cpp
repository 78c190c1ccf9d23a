// The exported calendar functions, wired to the iCalendar store in the user's data
// folder and the stored authorisation.
#include <cstdlib>
#include <optional>

#include "native/calendar/consent_dialog.h"
#include "native/calendar/envelope.h"
#include "native/calendar/ics_store.h"
#include "native/calendar/permission.h"
#include "native/calendar/sync.h"
#include "native/calendar/time_zone.h"
#include "native/calendar_mirror_bridge.h"

using namespace norvanta::calendar;

extern "C" char* calendar_mirror_macos_get_permission_status_json(void) {
    int status = read_calendar_authorization(default_calendar_folder());
    return calendar_envelope_to_c_string(calendar_ok_envelope(calendar_permission_status_payload(status)));
}

extern "C" char* calendar_mirror_macos_request_permission_json(void) {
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
    return calendar_envelope_to_c_string(calendar_ok_envelope(calendar_permission_status_payload(status)));
}

extern "C" char* calendar_mirror_macos_sync_snapshot_json(const char* payload) {
    const std::string folder = default_calendar_folder();
    const std::string zone = local_time_zone_name();
    auto open_store = [&folder]() -> std::unique_ptr<EventStore> { return std::make_unique<IcsStore>(folder); };
    int status = read_calendar_authorization(folder);
    if (map_calendar_authorization_status(status) != "granted")
        return calendar_envelope_to_c_string(calendar_sync_envelope(payload, status, open_store, zone));
    auto ready = ensure_private_folder(folder);
    if (!ready) return calendar_envelope_to_c_string(calendar_error_envelope("failed", ready.error()));
    // One sync at a time, in this process and across processes.
    CalendarFolderLock lock(folder);
    status = read_calendar_authorization(folder);
    return calendar_envelope_to_c_string(calendar_sync_envelope(payload, status, open_store, zone));
}

extern "C" void calendar_mirror_macos_free_string(char* text) { std::free(text); }
