// What a person's action in a window allows the page to open outside the program: one address
// per action (a press of a mouse button, a key or a touch), taken within the time the engine
// grants an action for a new window. A new window, a link, a script or a form that leaves the
// app all draw on the same action, so one click opens one outside address at most, and a page
// that nobody acts on opens none.
#pragma once

#include <chrono>
#include <optional>

namespace norvanta::framework {

using ActionClock = std::chrono::steady_clock;

// How long after an action an outside address may still be opened for it.
inline constexpr std::chrono::seconds kActionLifetime{5};

// The last action in one window and whether it was used.
struct UserActions {
    std::optional<ActionClock::time_point> last;
    bool used = false;
};

// A new action at `now`: it allows one outside open, whatever the earlier ones allowed.
void note_user_action(UserActions& actions, ActionClock::time_point now);

// True, once per action, when an outside address may be opened at `now`.
bool take_outside_open(UserActions& actions, ActionClock::time_point now);

}  // namespace norvanta::framework
