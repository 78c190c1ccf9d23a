// What the application is built from: the window, the identity, the permission checks and
// the asset table, handed over once by the program's context builder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace norvanta::framework {

// The app's own secure scheme; pages served from it under this host are the embedded interface.
inline constexpr std::string_view kAppScheme = "norvanta-app";
inline constexpr std::string_view kAppHost = "localhost";

struct WindowSpec {
    std::string label = "main";
    std::string page = "index.html";
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool centered = true;
    bool visible = true;
};

struct ServedAsset {
    std::string bytes;
    std::string content_type;
};

// A 32 x 32 (or other) RGBA image.
struct RgbaIcon {
    int width = 0;
    int height = 0;
    std::string rgba;  // width * height * 4 bytes
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;  // reverse-domain; names the data folder and the instance socket
    // The process's name towards the desktop (the tray item's id and title, the desktop entry).
    std::string package_name;
    std::vector<WindowSpec> windows;
    std::optional<RgbaIcon> default_window_icon;
    // The permission table: a module command key "plugin:<m>|<c>" granted to the embedded interface.
    std::function<bool(std::string_view key)> module_command_allowed;
    // The HTTP scope: true when the http module may reach the URL.
    std::function<bool(std::string_view url)> http_url_allowed;
    // The asset table: the file for a request path of the app's scheme.
    std::function<Result<ServedAsset>(std::string_view request_path)> serve_asset;
};

// The identifier that names the app's folders and its instance socket ("norvanta" when the
// context has none).
inline std::string folder_identifier(const AppContext& context) {
    return context.identifier.empty() ? "norvanta" : context.identifier;
}

}  // namespace norvanta::framework
