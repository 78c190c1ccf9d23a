// The consent prompt for calendar access: a dialog on the GUI thread; the calling
// worker thread waits for the answer.
#pragma once

namespace norvanta::calendar {

enum class ConsentAnswer {
    Allowed,
    Refused,
    NobodyAsked,  // no display, or called on the GUI thread (which would wait on itself)
    Interrupted,  // the program quit while the prompt was open (or before it opened)
};

ConsentAnswer ask_calendar_consent();

}  // namespace norvanta::calendar
