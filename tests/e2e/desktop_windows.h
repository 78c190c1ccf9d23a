// Windows of the program's own on the virtual display (a prompt, the sign-in window).
#pragma once

#include <string>

namespace e2e {

// Whether a top-level window of this title is on the virtual display (or on the display named).
bool window_titled(const std::string& title, const std::string& display = {});

}  // namespace e2e
