#include "framework/profile_folders.h"

#include "core/env.h"

namespace norvanta::framework {

std::string app_data_folder(std::string_view identifier, const std::optional<std::string>& data_home,
                            std::string_view home) {
    return xdg_folder(data_home, home, "/.local/share") + "/" + std::string(identifier);
}

ProfileFolders profile_folders(std::string_view identifier, std::string_view profile,
                               const std::optional<std::string>& data_home,
                               const std::optional<std::string>& cache_home, std::string_view home) {
    const std::string tail = "/QtWebEngine/" + std::string(profile);
    return ProfileFolders{app_data_folder(identifier, data_home, home) + tail,
                          xdg_folder(cache_home, home, "/.cache") + "/" + std::string(identifier) + tail};
}

}  // namespace norvanta::framework
