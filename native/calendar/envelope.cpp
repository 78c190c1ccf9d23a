/*
 * Builds the success and error envelopes, maps authorisation numbers to status words, and turns an
 * envelope into a malloc'd C string that the caller must free.
 */
#include "native/calendar/envelope.h"

#include <cstdlib>
#include <cstring>

namespace norvanta::calendar {

Json calendar_ok_envelope(const std::optional<Json>& payload) {
    return Json{{"ok", true}, {"payload", payload ? *payload : Json(nullptr)}};
}

Json calendar_error_envelope(const std::optional<std::string>& code, const std::optional<std::string>& message) {
    return Json{
        {"ok", false},
        {"error", Json{{"code", code.value_or("failed")}, {"message", message.value_or("Calendar mirror failed")}}}};
}

char* calendar_envelope_to_c_string(const Json& envelope) {
    std::string text;
    try {
        // dump() throws on text that is not valid UTF-8; the replacement holds only fixed ASCII
        // text.
        text = envelope.dump();
    } catch (const Json::exception&) {
        text = calendar_error_envelope("failed", "Failed to serialize native calendar response").dump();
    }
    if (text.empty()) return nullptr;
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) return nullptr;
    // The extra byte copies the string's own terminating NUL.
    std::memcpy(out, text.data(), text.size() + 1);
    return out;
}

std::string map_calendar_authorization_status(int status) {
    switch (status) {
    case NotDetermined: return "default";
    case FullAccess: return "granted";
    // Restricted, Denied, WriteOnly and unknown numbers all read as denied: write access alone is
    // not enough.
    default: return "denied";
    }
}

Json calendar_permission_status_payload(int status) {
    return Json{{"status", map_calendar_authorization_status(status)}};
}

}  // namespace norvanta::calendar
