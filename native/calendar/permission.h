// Calendar access on Linux: a stored authorisation in the calendar folder ("permission",
// one decimal number as the system numbers authorisations; none stored means "not
// determined"). Asking shows a consent prompt once; an answered prompt is remembered.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace norvanta::calendar {

int read_calendar_authorization(const std::string& folder);
Status write_calendar_authorization(const std::string& folder, int status);

// Asks the user; true when access is allowed, false when refused, none when nobody
// could be asked (no display).
using ConsentPrompt = std::function<std::optional<bool>()>;

// The authorisation after a request: an undetermined one is decided by the prompt
// (and stored), a decided one is returned as it is.
int request_calendar_authorization(const std::string& folder, const ConsentPrompt& prompt);

}  // namespace norvanta::calendar
