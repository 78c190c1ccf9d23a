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

// One row of the list below, which is written out by hand rather than taken from the registry, so
// a command added, dropped or given another mode there fails the test until this list agrees.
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
    {"journal_read", Serial},
    {"journal_put", Serial},
    {"journal_confirm", Serial},
    {"read_local_file", AgentStartThenRequest},
    {"write_local_file", AgentStartThenRequest},
    {"watch_local_path", AgentStartThenRequest},
    {"list_local_watches", AgentStartThenRequest},
    {"poll_local_watch_events", AgentStartThenRequest},
    {"unwatch_local_path", AgentStartThenRequest},
    {"start_local_process", AgentStartThenRequest},
    {"list_local_processes", AgentStartThenRequest},
    {"get_local_process", AgentStartThenRequest},
    {"poll_local_process_output", AgentStartThenRequest},
    {"read_local_process_log", AgentStartThenRequest},
    {"stop_local_process", AgentStartThenRequest},
    {"wait_local_process", AgentStartThenRequest},
    {"run_local_command", AgentStartThenRequest},
    {"start_local_skill_process", AgentWorker},
    {"run_local_skill", AgentWorker},
    {"list_local_skills", AgentWorker},
    {"install_local_skill_from_clawhub", AgentStartThenRequest},
    {"uninstall_local_skill", AgentWorker},
    {"setup_local_python_skill_env", AgentWorker},
    {"ensure_local_managed_python", AgentStartThenRequest},
    {"get_local_mcp_catalog", AgentRequest},
    {"list_local_mcp_servers", AgentWorker},
    {"invoke_local_mcp_tool", AgentStartThenRequest},
    {"list_local_approvals", AgentRequest},
    {"approve_local_approval", AgentRequest},
    {"deny_local_approval", AgentRequest},
    {"list_local_run_history", AgentRequest},
    {"sync_local_capabilities", AgentRequest},
    {"update_local_capability_preferences", AgentStartThenRequest},
    {"pair_local_device", AgentStartThenRequest},
    {"set_local_device_credentials", AgentStartThenRequest},
    {"clear_local_device_credentials", AgentRequest},
    {"update_local_device_name", AgentWorker},
    {"start_local_agent_service", AgentWorker},
    {"stop_local_agent_service", AgentWorker},
    {"get_local_agent_status", AgentWorker},
    {"invoke_local_agent_rpc", AgentRequest},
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
    // A set, because the same command may be called from several places and needs checking once.
    std::set<std::string> names;
    // Allows a type argument before the parenthesis and takes either quote: both invoke("greet")
    // and invoke<string>('greet') give "greet". A name with other characters, such as
    // "plugin:os|locale", does not match, so plugin calls stay out of the result.
    const std::regex call(R"(invoke(?:<[^>()]*>)?\(\s*["']([a-z_]+)["'])");
    const std::filesystem::path web = std::filesystem::path(NORVANTA_SOURCE_DIR) / "web";
    // Walks the whole tree under the source directory set at build time. The iterator is advanced
    // by hand because skipping a subtree needs the iterator itself, not just its entry.
    for (auto it = std::filesystem::recursive_directory_iterator(web);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        // Installed packages, build output and the interface's own tests may hold invoke calls
        // that are not calls of the page's sources.
        if (it->is_directory() && (name == "node_modules" || name == "dist" || name == "tests")) {
            // Keeps the next increment from entering this directory; `continue` alone would skip
            // the entry but still walk its contents.
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        // The extension is compared whole, so "a.ts" and "a.tsx" are read while "a.js" and
        // "a.json" are not.
        if (!it->is_regular_file() || (ext != ".ts" && ext != ".tsx")) continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        // The file is searched as one string, so a call whose name stands on the line after the
        // parenthesis is found too. The string must outlive the loop, since the matches point into
        // it.
        const std::string source = text.str();
        for (auto m = std::sregex_iterator(source.begin(), source.end(), call); m != std::sregex_iterator(); ++m)
            names.insert((*m)[1].str());
    }
    return names;
}

}  // namespace

// Checks both directions: each listed name has an entry with a body, the right mode and a plan
// exactly when its mode needs one, and the registry holds no name beyond the list.
TEST(CommandRegistration, EveryPageCommandHasOneBodyThatRunsAsItMust) {
    const CommandRegistry registry = build_command_registry();
    std::set<std::string> expected;
    for (const auto& command : kPageCommands) {
        expected.insert(command.name);
        const CommandEntry* entry = registry.entry(command.name);
        // Asserted, not just expected, because the lines below dereference the entry.
        ASSERT_NE(entry, nullptr) << command.name << " has no body";
        EXPECT_TRUE(entry->body) << command.name;
        EXPECT_EQ(entry->mode, command.mode) << command.name;
        // A request command's plan is what the dispatcher sends; nothing else has one.
        const bool request = command.mode == AgentRequest || command.mode == AgentStartThenRequest;
        // For example "read_local_file" (AgentStartThenRequest) must have a plan, while
        // "run_local_skill" (AgentWorker) and "greet" (AtOnce) must have none.
        EXPECT_EQ(static_cast<bool>(entry->plan), request) << command.name;
    }
    const auto names = registry.names();
    // Equality of the sets catches what the loop cannot: a registered command that the list does
    // not name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

// Builds the request of a few commands from both request modes and compares its start flag with
// the mode. The plans are only called here; the requests they return are inspected, not sent.
TEST(CommandRegistration, TheModeAloneDecidesWhetherTheServiceIsStartedFirst) {
    const CommandRegistry registry = build_command_registry();
    const struct {
        const char* name;
        Json args;
    } cases[] = {
        {"deny_local_approval", {{"approvalId", "a1"}}},
        {"invoke_local_agent_rpc", {{"method", "list_processes"}}},
        {"clear_local_device_credentials", Json::object()},
        {"read_local_file", {{"path", "/tmp/x"}}},
        {"list_local_processes", Json::object()},
        {"pair_local_device", {{"serverUrl", "http://127.0.0.1:1"}, {"accessToken", "t"}, {"name", "n"}}},
    };
    // By the list above, "deny_local_approval" is an AgentRequest, so its flag must be false;
    // "read_local_file" is an AgentStartThenRequest, so its flag must be true.
    for (const auto& c : cases) {
        const CommandEntry* entry = registry.entry(c.name);
        ASSERT_TRUE(entry && entry->plan) << c.name;
        RequestPlan plan = entry->plan(CommandCall{c.name, c.args, false});
        // A plan may hold something other than a request, in which case the pointer is null and
        // the test stops before using it. The arguments above must therefore be ones the plan
        // accepts.
        auto* request = std::get_if<ServiceRequest>(&plan);
        ASSERT_NE(request, nullptr) << c.name;
        EXPECT_EQ(request->ensure_running, entry->mode == AgentStartThenRequest) << c.name;
    }
}

// Ties the registry to the web sources themselves rather than to the hand-written list, so a new
// call in the page without a body here fails by name.
TEST(CommandRegistration, EveryNameTheInterfaceCallsHasABody) {
    const CommandRegistry registry = build_command_registry();
    const auto called = names_called_by_the_page();
    // Without this, a scan that matched nothing would leave the loop below empty and the test
    // would pass without checking a single name.
    EXPECT_FALSE(called.empty()) << "the scan of the web sources found no call";
    for (const auto& name : called) EXPECT_NE(registry.find(name), nullptr) << name << " is called by the page";
}

// Near misses of real names must not resolve: other case, a trailing space, a missing or an extra
// last letter, the empty name and a plugin's command.
TEST(CommandRegistration, LookupIsExact) {
    const CommandRegistry registry = build_command_registry();
    for (const char* name :
         {"Greet", "greet ", "gree", "", "plugin:os|locale", "mobile_auth_clear_google_credential_statex"})
        EXPECT_EQ(registry.entry(name), nullptr) << name;
    // Shows that the misses above come from the names and not from an empty registry.
    EXPECT_NE(registry.entry("greet"), nullptr);
}
