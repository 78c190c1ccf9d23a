// The program's display going away (the X server ended, its connection broke): the toolkit says so
// and ends the process at once, which would skip the wind-down. Here that notice runs the program's
// ending instead: the wind-down, then the windows and the profile, then the process ends with 1.
#pragma once

namespace norvanta::framework {

class App;

// From now on (GUI thread; once the start-up's own message handling is over).
void end_on_display_loss(App& app);

// Whether `message` is the toolkit's notice that the display's connection broke.
bool is_display_loss_message(const char* message);

}  // namespace norvanta::framework
