/*
 * Keeps the calendar authorisation as one number in a small file and asks the user only while none
 * is decided. A request takes the folder lock before its read, so read, prompt and write all fall
 * under it.
 */
#include "native/calendar/permission.h"

#include <fstream>

#include "native/calendar/envelope.h"
#include "native/calendar/ics_store.h"

namespace norvanta::calendar {
namespace {

std::string permission_path(const std::string& folder) { return folder + "/permission"; }

}  // namespace

int read_calendar_authorization(const std::string& folder) {
    std::ifstream file(permission_path(folder));
    int status = NotDetermined;
    // A missing file, text that is not a number and a negative number all count as undetermined.
    if (!(file >> status) || status < 0) return NotDetermined;
    return status;
}

Status write_calendar_authorization(const std::string& folder, int status) {
    auto folder_ready = ensure_private_folder(folder);
    if (!folder_ready) return folder_ready;
    return write_file_atomically(permission_path(folder), std::to_string(status) + "\n");
}

int request_calendar_authorization(const std::string& folder, const ConsentPrompt& prompt) {
    if (!ensure_private_folder(folder)) return read_calendar_authorization(folder);
    CalendarFolderLock lock(folder);
    int status = read_calendar_authorization(folder);
    if (status != NotDetermined) return status;
    auto answer = prompt();
    if (!answer) return status;
    int decided = *answer ? FullAccess : Denied;
    // An answer that cannot be stored is not reported as decided: the status stays undetermined.
    if (!write_calendar_authorization(folder, decided)) return status;
    return decided;
}

}  // namespace norvanta::calendar
