#include "framework/user_actions.h"

#include <utility>

namespace norvanta::framework {

void note_user_action(UserActions& actions, ActionClock::time_point now) {
    actions.last = now;
    actions.used = false;
}

namespace {

bool within_lifetime(const UserActions& actions, ActionClock::time_point now) {
    return actions.last && now >= *actions.last && now - *actions.last <= kActionLifetime;
}

}  // namespace

bool take_outside_open(UserActions& actions, ActionClock::time_point now) {
    if (actions.used || !within_lifetime(actions, now)) return false;
    actions.used = true;
    return true;
}

bool opener_may_open(UserActions& actions, ActionClock::time_point now) {
    if (!within_lifetime(actions, now)) return true;
    return std::exchange(actions.used, true) == false;
}

}  // namespace norvanta::framework
