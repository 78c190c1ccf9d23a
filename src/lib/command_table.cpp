/*
 * Lists the commands with the mode each one runs in, and finds one by its exact name. The list is
 * fixed at compile time; an index by name length is built from it on the first lookup that needs
 * it. A lookup then compares the name only with those of the same length.
 */
#include "lib/command_table.h"

#include <array>
#include <vector>

namespace norvanta {

namespace {

using enum CommandMode;

// The size is written out, so adding or removing a command means changing it too.
constexpr std::array<CommandSpec, 54> kCommands{{
    {"greet", Sync},
    {"get_app_info", Sync},
    {"get_system_info", Sync},
    {"get_shell_locale", Sync},
    {"set_shell_locale", Sync},
    {"read_local_file", Sync},
    {"write_local_file", Sync},
    {"watch_local_path", Sync},
    {"list_local_watches", Sync},
    {"poll_local_watch_events", Sync},
    {"unwatch_local_path", Sync},
    {"start_local_process", Sync},
    {"list_local_processes", Sync},
    {"get_local_process", Sync},
    {"poll_local_process_output", Sync},
    {"read_local_process_log", Sync},
    {"stop_local_process", Sync},
    {"wait_local_process", Async},
    {"run_local_command", Async},
    {"start_local_skill_process", Sync},
    {"run_local_skill", Async},
    {"list_local_skills", Async},
    {"install_local_skill_from_clawhub", Async},
    {"uninstall_local_skill", Async},
    {"setup_local_python_skill_env", Async},
    {"ensure_local_managed_python", Async},
    {"get_local_mcp_catalog", Async},
    {"list_local_mcp_servers", Async},
    {"invoke_local_mcp_tool", Async},
    {"list_local_approvals", Async},
    {"approve_local_approval", Sync},
    {"deny_local_approval", Sync},
    {"list_local_run_history", Async},
    {"sync_local_capabilities", Async},
    {"update_local_capability_preferences", Async},
    {"pair_local_device", Sync},
    {"set_local_device_credentials", Sync},
    {"clear_local_device_credentials", Sync},
    {"update_local_device_name", Sync},
    {"start_local_agent_service", Async},
    {"stop_local_agent_service", Async},
    {"get_local_agent_status", Async},
    {"invoke_local_agent_rpc", Async},
    {"get_local_clipboard", Sync},
    {"set_local_clipboard", Sync},
    {"show_local_notification", Sync},
    {"register_local_hotkey", Sync},
    {"list_local_hotkeys", Sync},
    {"unregister_local_hotkey", Sync},
    {"dispatch_local_hotkey", Sync},
    {"desktop_auth_sign_in_with_apple", Async},
    {"mobile_auth_sign_in_with_apple", Async},
    {"mobile_auth_sign_in_with_google", Async},
    {"mobile_auth_clear_google_credential_state", Async},
}};

// The lengths of "greet" and "mobile_auth_clear_google_credential_state". A shorter or longer
// command needs these bounds moved: find_command turns away names outside them, and a longer one
// would also index past the groups.
constexpr std::size_t kMinLength = 5;
constexpr std::size_t kMaxLength = 41;

// Commands grouped by the length of their name.
struct ByLength {
    // One slot for each length from 0 to kMaxLength, so a length is its own index. The pointers
    // stay valid because kCommands lasts as long as the program.
    std::array<std::vector<const CommandSpec*>, kMaxLength + 1> groups;
    ByLength() {
        for (const auto& spec : kCommands) groups[spec.name.size()].push_back(&spec);
    }
};

const ByLength& by_length() {
    // A local static is built once, even when several threads make the first lookup together.
    static const ByLength table;
    return table;
}

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
    // Must come before the index below, which has no slot for a length over 41.
    if (name.size() < kMinLength || name.size() > kMaxLength) return nullptr;
    for (const CommandSpec* spec : by_length().groups[name.size()])
        if (spec->name == name) return spec;
    return nullptr;
}

}  // namespace norvanta
