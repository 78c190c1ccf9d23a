#include "framework/user_actions.h"

namespace norvanta::framework {

void note_user_action(UserActions& actions, ActionClock::time_point now) {
    actions.last = now;
    actions.used = false;
}

bool take_outside_open(UserActions& actions, ActionClock::time_point now) {
    if (!actions.last || actions.used) return false;
    if (now < *actions.last || now - *actions.last > kActionLifetime) return false;
    actions.used = true;
    return true;
}

}  // namespace norvanta::framework
