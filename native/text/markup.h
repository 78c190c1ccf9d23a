// Text for readers of the small markup of desktop notification bodies.
#pragma once

#include <string>

namespace norvanta::text {

// The text with "&", "<" and ">" written as entities, so that a notification service that reads
// markup in bodies (links and images included) shows it as typed and follows or loads nothing.
std::string escape_notification_markup(const std::string& text);

}  // namespace norvanta::text
