#include "framework/profile_folders.h"

#include "core/env.h"

namespace norvanta::framework {

ProfileFolders profile_folders(std::string_view identifier, std::string_view profile,
                               const std::optional<std::string>& data_home,
                               const std::optional<std::string>& cache_home, std::string_view home) {
    const std::string tail = "/" + std::string(identifier) + "/QtWebEngine/" + std::string(profile);
    return ProfileFolders{xdg_folder(data_home, home, "/.local/share") + tail,
                          xdg_folder(cache_home, home, "/.cache") + tail};
}

}  // namespace norvanta::framework
