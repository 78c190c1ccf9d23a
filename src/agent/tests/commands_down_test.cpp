// Agent commands while no service answers: which ones start it, which fail to connect and
// which answer from the agent home.
#include <gtest/gtest.h>

#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent::testing;

namespace {

class ServiceDown : public ::testing::Test {
protected:
    void SetUp() override {
        home_.write("runtime.json", R"({"port":)" + std::to_string(dead_port()) + R"(,"token":"t"})");
        home_.write("skills/my-skill/SKILL.md", "x");
        // A start is attempted but cannot succeed, which tells the two kinds apart at once.
        ::setenv("NORVANTA_NODE_PATH", "/nonexistent/node", 1);
    }
    void TearDown() override { ::unsetenv("NORVANTA_NODE_PATH"); }
    TempHome home_;
};

TEST_F(ServiceDown, StartsOrFailsToConnect) {
    const std::string spawn = "agentd_spawn_failed:No such file or directory (os error 2)";
    const std::string connect = "agentd_connect_failed:";
    struct Case {
        const char* command;
        const char* args;
        const std::string& expected_prefix;
    } cases[] = {
        {"start_local_agent_service", "{}", spawn},
        {"invoke_local_agent_rpc", R"({"method":"get_status"})", connect},
        {"start_local_process", R"({"command":"ls"})", spawn},
        {"list_local_processes", "{}", spawn},
        {"get_local_process", R"({"processId":"p"})", spawn},
        {"poll_local_process_output", R"({"processId":"p"})", spawn},
        {"read_local_process_log", R"({"processId":"p"})", spawn},
        {"stop_local_process", R"({"processId":"p"})", spawn},
        {"wait_local_process", R"({"processId":"p"})", spawn},
        {"start_local_skill_process", R"({"name":"my-skill"})", spawn},
        {"run_local_skill", R"({"name":"my-skill"})", spawn},
        {"run_local_command", R"({"command":"ls"})", spawn},
        {"install_local_skill_from_clawhub", R"({"slug":"s"})", spawn},
        {"uninstall_local_skill", R"({"name":"my-skill"})", spawn},
        {"setup_local_python_skill_env", R"({"name":"my-skill"})", spawn},
        {"ensure_local_managed_python", "{}", spawn},
        {"get_local_mcp_catalog", "{}", connect},
        {"invoke_local_mcp_tool", R"({"serverName":"s","toolName":"t"})", spawn},
        {"list_local_approvals", "{}", connect},
        {"approve_local_approval", R"({"approvalId":"a"})", connect},
        {"deny_local_approval", R"({"approvalId":"a"})", connect},
        {"list_local_run_history", "{}", connect},
        {"sync_local_capabilities", "{}", connect},
        {"update_local_capability_preferences", "{}", spawn},
        {"read_local_file", R"({"path":"p"})", spawn},
        {"write_local_file", R"({"path":"p","content":""})", spawn},
        {"watch_local_path", R"({"path":"p"})", spawn},
        {"list_local_watches", "{}", spawn},
        {"poll_local_watch_events", "{}", spawn},
        {"unwatch_local_path", R"({"watchId":"w"})", spawn},
        {"pair_local_device", R"({"serverUrl":"u","accessToken":"a","name":"n"})", spawn},
        {"set_local_device_credentials", R"({"serverUrl":"u","deviceId":"d","deviceToken":"t"})", spawn},
        {"clear_local_device_credentials", "{}", connect},
    };
    for (const auto& c : cases) {
        Reply reply = run_command(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command;
        auto text = Json::parse(reply.json).get<std::string>();
        EXPECT_EQ(text.rfind(c.expected_prefix, 0), 0u) << c.command << ": " << text;
    }
}

TEST_F(ServiceDown, AnswersFromTheAgentHome) {
    Reply skills = run_command("list_local_skills");
    ASSERT_TRUE(skills.ok);
    EXPECT_EQ(Json::parse(skills.json)[0]["name"], "my-skill");
    Reply servers = run_command("list_local_mcp_servers");
    EXPECT_TRUE(servers.ok);
    EXPECT_EQ(servers.json, "[]");
    Reply status = run_command("get_local_agent_status");
    ASSERT_TRUE(status.ok) << status.json;
    Json parsed = Json::parse(status.json);
    EXPECT_EQ(parsed["daemon_running"], false);
    EXPECT_EQ(parsed["skill_count"], 1);
    EXPECT_TRUE(parsed["device"].is_object());
    EXPECT_TRUE(parsed["managed_python"].is_object());
    Reply stop = run_command("stop_local_agent_service");
    EXPECT_TRUE(stop.ok);
    EXPECT_EQ(stop.json, R"({"already_stopped":true,"ok":true})");
}

}  // namespace
