#include "framework/access.h"

#include "framework/context.h"

namespace norvanta::framework {

std::optional<ModuleKey> split_module_key(std::string_view name) {
    if (!name.starts_with(kModulePrefix)) return std::nullopt;
    std::string_view rest = name.substr(kModulePrefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return ModuleKey{std::string(rest), {}};
    return ModuleKey{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

bool is_embedded_page(const Caller& caller) {
    return caller.scheme == kAppScheme && caller.host == kAppHost && caller.port == -1;
}

bool follows_in_window(std::string_view scheme, std::string_view host, int port, bool loaded_by_program) {
    return loaded_by_program || (scheme == kAppScheme && host == kAppHost && port == -1);
}

std::optional<std::string> refuse_call(std::string_view name, const Caller& caller,
                                       const std::function<bool(std::string_view)>& module_command_allowed) {
    if (!caller.key_matches || caller.window_label != kMainWindow || !is_embedded_page(caller))
        return not_allowed_text(name);
    if (name.starts_with(kModulePrefix) && !(module_command_allowed && module_command_allowed(name)))
        return not_allowed_text(name);
    return std::nullopt;
}

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace norvanta::framework
