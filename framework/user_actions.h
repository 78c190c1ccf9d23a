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

// Whether the opener command, which the page may call with or without an action of the person,
// opens its address at `now`. It draws on the same action as every other way out: it uses up an
// action not yet used, and opens nothing for one that already opened an address (one click on a
// link that opens a new window opens that link alone). Without an action within its lifetime it
// opens, as the app's own calls need (a sign-in page after an answer of the cloud).
bool opener_may_open(UserActions& actions, ActionClock::time_point now);

}  // namespace norvanta::framework
