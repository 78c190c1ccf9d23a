// The JSON envelopes the native calendar functions return, and the access status words.
#pragma once

#include <optional>
#include <string>

#include "core/json_text.h"

namespace norvanta::calendar {

// {"ok": true, "payload": payload or null}
Json calendar_ok_envelope(const std::optional<Json>& payload);

// {"ok": false, "error": {"code": code, "message": message}}; a missing code reads
// "failed", a missing message "Calendar mirror failed".
Json calendar_error_envelope(const std::optional<std::string>& code, const std::optional<std::string>& message);

// The envelope as a newly allocated NUL-terminated text (released with free), or null.
char* calendar_envelope_to_c_string(const Json& envelope);

// Authorisation values, numbered as the system numbers them.
enum AuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, FullAccess = 3, WriteOnly = 4 };

// "default", "denied" or "granted".
std::string map_calendar_authorization_status(int status);

// {"status": S} for the authorisation.
Json calendar_permission_status_payload(int status);

}  // namespace norvanta::calendar
