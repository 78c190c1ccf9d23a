// The configuration compiled into the program: identity, package information, the one
// window, the security settings, the module settings and the icons. Read-only data; the
// running program never reads it from disk.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace norvanta::config {

inline constexpr std::string_view kProductName = "Norvanta";
inline constexpr std::string_view kVersionText = "0.0.16";
inline constexpr std::string_view kIdentifier = "com.orrinvale.norvanta";
inline constexpr std::string_view kAuthors = "Orrinvale Team";
inline constexpr std::string_view kTitle = "Norvanta - Momentum Desk Companion";
inline constexpr std::string_view kPackageName = "norvanta";

// The program's deep-link URL scheme ("norvanta://...").
inline constexpr std::string_view kDeepLinkScheme = "norvanta";
// The secure scheme the embedded pages are served from: norvanta-app://localhost/
inline constexpr std::string_view kAssetScheme = "norvanta-app";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::string_view kAssetOrigin = "norvanta-app://localhost";

// A Semantic Versioning version without pre-release or build part.
struct Version {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

// "MAJOR.MINOR.PATCH" with decimal parts and no leading zeros; nullopt otherwise.
std::optional<Version> parse_version(std::string_view text);

struct PackageInfo {
    std::string_view name = kProductName;
    Version version;
    std::string_view version_text = kVersionText;
    std::string_view authors = kAuthors;
    std::string_view description = kTitle;  // the same text as the window title
    std::string_view package_name = kPackageName;
};

struct WindowConfig {
    std::string_view label = "main";
    std::string_view page = "index.html";  // served from the asset table
    std::string_view title = kTitle;
    int width = 1400;  // inner size, logical pixels
    int height = 1000;
    int min_width = 375;
    int min_height = 667;
    bool centered = true;  // no position given: centred on the screen
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool drag_drop_enabled = true;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
};

// One module's settings as JSON text.
struct ModuleSetting {
    std::string_view module;
    std::string_view json;
};

inline constexpr std::array<ModuleSetting, 3> kModuleSettings{{
    {"deep-link", R"({"desktop":{"schemes":["norvanta"]},"mobile":[{"scheme":["norvanta"]}]})"},
    {"fs", R"({"requireLiteralLeadingDot":false})"},
    {"shell", R"({"open":true})"},
}};

// Bundle icons, in this order (files under config/); the first (32 x 32) is the default
// window and tray icon. "icons/icon.icns" only serves macOS packaging and is not shipped here.
inline constexpr std::array<std::string_view, 5> kIcons{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                        "icons/icon.icns", "icons/icon.ico"};

struct AppConfig {
    std::string_view product_name = kProductName;
    std::string_view version_text = kVersionText;
    std::string_view identifier = kIdentifier;
    PackageInfo package;
    WindowConfig window;
    // The framework's page script API and the module scripts are injected into every page.
    bool global_script_api = true;
    // Development builds add the development API origins to the HTTP scope.
    bool dev_build = false;
};

// The 32 x 32 icon as PNG bytes (decode it to RGBA pixels, 32 x 32 x 4 = 4096 bytes).
std::string_view default_window_icon_png();

// The record, built once (the version parsed from kVersionText).
const AppConfig& app_config();

// True in a development build (CMake option NORVANTA_DEV_BUILD).
bool dev_build();

// The settings of `module` as JSON text, or nullopt when it has none.
std::optional<std::string_view> module_setting(std::string_view module);

}  // namespace norvanta::config
