// Where the window's web profile keeps its storage (cookies, local storage, IndexedDB) and its
// cache. The folders are named after the application identifier and stay put whatever name
// the process shows the desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvanta::framework {

struct ProfileFolders {
    std::string storage;
    std::string cache;
};

// "<data>/<identifier>/QtWebEngine/<profile>" and "<cache>/<identifier>/QtWebEngine/<profile>":
// <data> is $XDG_DATA_HOME and <cache> $XDG_CACHE_HOME when they are absolute paths, else
// "<home>/.local/share" and "<home>/.cache" (a relative XDG path is ignored, as the desktop's
// base-directory rules say).
ProfileFolders profile_folders(std::string_view identifier, std::string_view profile,
                               const std::optional<std::string>& data_home,
                               const std::optional<std::string>& cache_home, std::string_view home);

}  // namespace norvanta::framework
