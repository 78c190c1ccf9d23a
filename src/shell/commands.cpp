#include "shell/commands.h"

#include "shell/locale.h"
#include "state/app_state.h"

namespace norvanta {

namespace {

Reply get_shell_locale(const CommandCall&, AppHost& host) {
    auto locale = current_shell_locale(host.state());
    if (!locale) return Reply::reject(locale.error());
    return Reply::resolve_text(json_string_literal(shell_locale_tag(*locale)));
}

// The tray menu is replaced before the language is stored, so that a failed menu update
// leaves the stored language and the tray labels in agreement (both the old language).
Reply set_shell_locale(const CommandCall& call, AppHost& host) {
    auto text = read_command_argument<std::string>(call, "locale");
    if (!text) return Reply::reject(text.error());
    ShellLocale parsed = parse_shell_locale(std::string_view(*text));

    AppState& state = host.state();
    if (!current_shell_locale(state)) return Reply::reject(kShellLocaleStatePoisoned);
    if (auto error = host.replace_tray_menu(std::string(tray_show_label(parsed)), std::string(tray_quit_label(parsed))))
        return Reply::reject(*error);
    auto stored = state.shell_locale.with([&](ShellLocale& value) {
        value = parsed;
        return true;
    });
    if (!stored) return Reply::reject(kShellLocaleStatePoisoned);

    Json reply = Json::object();
    reply["ok"] = true;
    reply["locale"] = std::string(shell_locale_tag(parsed));
    return Reply::resolve(reply);
}

}  // namespace

void register_shell_commands(CommandRegistry& registry) {
    registry.add("get_shell_locale", CommandMode::AtOnce, get_shell_locale);
    registry.add("set_shell_locale", CommandMode::AtOnce, set_shell_locale);
}

}  // namespace norvanta
