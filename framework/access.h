// Who may call what: only pages served from the app's own scheme, in the window "main",
// reach any command; module commands also need a grant of the permission table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta::framework {

inline constexpr std::string_view kModulePrefix = "plugin:";
inline constexpr std::string_view kMainWindow = "main";

// "plugin:<module>|<command>" split in two; nullopt for an application command name.
// A prefixed name without "|" gives an empty command.
struct ModuleKey {
    std::string module;
    std::string command;
};
std::optional<ModuleKey> split_module_key(std::string_view name);

// The calling page as the bridge sees it.
struct Caller {
    std::string scheme;  // of the page's URL, lower case
    std::string host;
    int port = -1;  // -1 when the URL has none
    std::string window_label;
    bool key_matches = true;  // the call carried this launch's invoke key
};

// True for a page of the embedded interface: the app's scheme and host, no port.
bool is_embedded_page(const Caller& caller);

// True when the window's main frame follows a navigation to this address: the app's own pages,
// or an address the program itself loads (`loaded_by_program`, which no page can cause).
bool follows_in_window(std::string_view scheme, std::string_view host, int port, bool loaded_by_program);

// The rejection text for a call that may not pass, or nullopt when it may go on to its
// dispatcher. `module_command_allowed` is the permission table.
std::optional<std::string> refuse_call(std::string_view name, const Caller& caller,
                                       const std::function<bool(std::string_view)>& module_command_allowed);

std::string not_allowed_text(std::string_view name);  // "Command <name> not allowed by ACL"
std::string not_found_text(std::string_view name);    // "Command <name> not found"

}  // namespace norvanta::framework
