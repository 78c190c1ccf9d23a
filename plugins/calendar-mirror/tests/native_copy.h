// The suites' stand-in for the calendar bridge's replies: a reply as the bridge hands it over, a
// C string of its own allocation that the plugin gives back through `free_string` (std::free).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace norvanta::calendar_mirror::test_support {

inline char* native_copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace norvanta::calendar_mirror::test_support
