// A system notification through the desktop's notification service on the session bus
// (org.freedesktop.Notifications). Title and body travel as message data.
#pragma once

#include <string>

#include "core/json_text.h"
#include "core/result.h"

namespace norvanta {

// How long one call to the notification service may take.
inline constexpr int kNotificationTimeoutMs = 5000;

// {"ok": true}, or "notification_failed:" + the bus's description of the error. A title or
// body that holds a NUL is refused before anything is sent.
Result<Json> show_local_notification(const std::string& title, const std::string& body);

}  // namespace norvanta
