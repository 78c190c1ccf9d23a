// The consent prompt for calendar access: a dialog on the GUI thread; the calling
// worker thread waits for the answer.
#pragma once

#include <optional>

namespace norvanta::calendar {

// True when the user allows access, false when refused; none without a display or
// when called on the GUI thread (which would wait on itself).
std::optional<bool> ask_calendar_consent();

}  // namespace norvanta::calendar
