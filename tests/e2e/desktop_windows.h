// Windows of the program's own on the virtual display (a prompt, the sign-in window).
#pragma once

#include <string>

namespace e2e {

// Whether a top-level window of this title is on the virtual display.
bool window_titled(const std::string& title);

}  // namespace e2e
