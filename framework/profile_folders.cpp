#include "framework/profile_folders.h"

namespace norvanta::framework {

namespace {

std::string base_folder(const std::optional<std::string>& xdg, std::string_view home, std::string_view fallback) {
    std::string base = xdg && !xdg->empty() && xdg->front() == '/' ? *xdg : std::string(home) + std::string(fallback);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

ProfileFolders profile_folders(std::string_view identifier, std::string_view profile,
                               const std::optional<std::string>& data_home,
                               const std::optional<std::string>& cache_home, std::string_view home) {
    const std::string tail = "/" + std::string(identifier) + "/QtWebEngine/" + std::string(profile);
    return ProfileFolders{base_folder(data_home, home, "/.local/share") + tail,
                          base_folder(cache_home, home, "/.cache") + tail};
}

}  // namespace norvanta::framework
