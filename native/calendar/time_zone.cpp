/*
 * Looks for the zone name in the environment, then in a link target, then in a text file, moving
 * on when one gives none.
 */
#include "native/calendar/time_zone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace norvanta::calendar {

std::string local_time_zone_name() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string name(tz);
        if (name.front() == ':') name.erase(0, 1);
        // A value of ":" alone leaves nothing, so the search goes on.
        if (!name.empty()) return name;
    }
    std::error_code error;
    auto target = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        std::string text = target.string();
        auto at = text.find("zoneinfo/");
        // Skips the 9 characters of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives
        // "Europe/Paris".
        if (at != std::string::npos) return text.substr(at + 9);
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && !line.empty()) return line;
    return "UTC";
}

}  // namespace norvanta::calendar
