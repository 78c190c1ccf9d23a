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

// The app's own data folder, "<data>/<identifier>": <data> is $XDG_DATA_HOME when it is an
// absolute path, else "<home>/.local/share" (a relative XDG path is ignored, as the desktop's
// base-directory rules say). It holds the web profiles' storage: launches with the same data
// folder share one profile.
std::string app_data_folder(std::string_view identifier, const std::optional<std::string>& data_home,
                            std::string_view home);

// "<data>/<identifier>/QtWebEngine/<profile>" and "<cache>/<identifier>/QtWebEngine/<profile>":
// <cache> is $XDG_CACHE_HOME when it is absolute, else "<home>/.cache".
ProfileFolders profile_folders(std::string_view identifier, std::string_view profile,
                               const std::optional<std::string>& data_home,
                               const std::optional<std::string>& cache_home, std::string_view home);

}  // namespace norvanta::framework
