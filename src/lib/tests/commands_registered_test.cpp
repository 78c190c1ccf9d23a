// Every command the page may call has one registered body that runs the way the command
// needs; nothing else is registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "lib/dispatcher.h"

using namespace norvanta;

namespace {

using enum CommandMode;

struct Expected {
    const char* name;
    CommandMode mode;
};

// The application commands of the page's native interface and how each must run.
constexpr Expected kPageCommands[] = {
    {"greet", AtOnce},
    {"get_app_info", AtOnce},
    {"get_system_info", AtOnce},
    {"get_shell_locale", AtOnce},
    {"set_shell_locale", AtOnce},
    {"read_local_file", Serial},
    {"write_local_file", Serial},
    {"watch_local_path", Serial},
    {"list_local_watches", Serial},
    {"poll_local_watch_events", Serial},
    {"unwatch_local_path", Serial},
    {"start_local_process", Serial},
    {"list_local_processes", Serial},
    {"get_local_process", Serial},
    {"poll_local_process_output", Serial},
    {"read_local_process_log", Serial},
    {"stop_local_process", Serial},
    {"wait_local_process", Async},
    {"run_local_command", Async},
    {"start_local_skill_process", Serial},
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
    {"approve_local_approval", Serial},
    {"deny_local_approval", Serial},
    {"list_local_run_history", Async},
    {"sync_local_capabilities", Async},
    {"update_local_capability_preferences", Async},
    {"pair_local_device", Serial},
    {"set_local_device_credentials", Serial},
    {"clear_local_device_credentials", Serial},
    {"update_local_device_name", Serial},
    {"start_local_agent_service", Async},
    {"stop_local_agent_service", Async},
    {"get_local_agent_status", Async},
    {"invoke_local_agent_rpc", Async},
    {"get_local_clipboard", Serial},
    {"set_local_clipboard", Serial},
    {"show_local_notification", Serial},
    {"register_local_hotkey", Serial},
    {"list_local_hotkeys", Serial},
    {"unregister_local_hotkey", Serial},
    {"dispatch_local_hotkey", Serial},
    {"desktop_auth_sign_in_with_apple", Async},
    {"mobile_auth_sign_in_with_apple", Async},
    {"mobile_auth_sign_in_with_google", Async},
    {"mobile_auth_clear_google_credential_state", Async},
};

// The application command names the web interface's sources call: invoke("name" ...).
std::set<std::string> names_called_by_the_page() {
    std::set<std::string> names;
    const std::regex call(R"(invoke(?:<[^>()]*>)?\(\s*["']([a-z_]+)["'])");
    const std::filesystem::path web = std::filesystem::path(NORVANTA_SOURCE_DIR) / "web";
    for (auto it = std::filesystem::recursive_directory_iterator(web);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "node_modules" || name == "dist" || name == "tests")) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".ts" && ext != ".tsx")) continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (auto m = std::sregex_iterator(source.begin(), source.end(), call); m != std::sregex_iterator(); ++m)
            names.insert((*m)[1].str());
    }
    return names;
}

}  // namespace

TEST(CommandRegistration, EveryPageCommandHasOneBodyThatRunsAsItMust) {
    const CommandRegistry registry = build_command_registry();
    std::set<std::string> expected;
    for (const auto& command : kPageCommands) {
        expected.insert(command.name);
        const CommandEntry* entry = registry.entry(command.name);
        ASSERT_NE(entry, nullptr) << command.name << " has no body";
        EXPECT_TRUE(entry->body) << command.name;
        EXPECT_EQ(entry->mode, command.mode) << command.name;
    }
    const auto names = registry.names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

TEST(CommandRegistration, EveryNameTheInterfaceCallsHasABody) {
    const CommandRegistry registry = build_command_registry();
    const auto called = names_called_by_the_page();
    EXPECT_FALSE(called.empty()) << "the scan of the web sources found no call";
    for (const auto& name : called) EXPECT_NE(registry.find(name), nullptr) << name << " is called by the page";
}

TEST(CommandRegistration, LookupIsExact) {
    const CommandRegistry registry = build_command_registry();
    for (const char* name :
         {"Greet", "greet ", "gree", "", "plugin:os|locale", "mobile_auth_clear_google_credential_statex"})
        EXPECT_EQ(registry.entry(name), nullptr) << name;
    EXPECT_NE(registry.entry("greet"), nullptr);
}
