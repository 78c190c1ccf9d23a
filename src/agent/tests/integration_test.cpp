// The agent commands against the real agent service, started the way the program starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "agent/client.h"
#include "drive_call.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using namespace norvanta::agent::testing;

namespace {

bool node_available() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        auto end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/node").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

Json ok_json(const Reply& reply) {
    EXPECT_TRUE(reply.ok) << reply.json;
    return Json::parse(reply.json);
}

// Calls `probe` until it says yes, at most about 10 s.
bool eventually(const std::function<bool()>& probe) {
    for (int i = 0; i < 200; ++i) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class RealAgentd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!node_available()) GTEST_SKIP() << "node is not installed: the agent service cannot run here";
        ::unsetenv("NORVANTA_NODE_PATH");
        ::setenv("NORVANTA_AGENTD_TEST_HOOKS", "1", 1);
        home_.write("config.json", R"({"daemon":{"port":0}})");
        home_.write("skills/notes/SKILL.md", "# Notes\nInstructions only.\n");
        home_.write("mcp.json", R"({"mcpServers":{"echo":{"command":"node","args":[")" NORVANTA_TEST_FIXTURES
                                R"(/mcp_echo.mjs"]}}})");
        StartOptions options;
        options.exe_dir = NORVANTA_TEST_BUILD_DIR;
        auto started = ensure_agentd_running(options);
        ASSERT_TRUE(started) << started.error();
        port_ = started->port;
    }

    void TearDown() override {
        if (port_ != 0) (void)stop_agentd(read_runtime_meta().port);
        ::unsetenv("NORVANTA_AGENTD_TEST_HOOKS");
    }

    TempHome home_;
    std::uint16_t port_ = 0;
};

TEST_F(RealAgentd, StatusSkillsAndMcpServers) {
    Json status = ok_json(run_command("get_local_agent_status"));
    EXPECT_EQ(status["daemon_running"], true);
    EXPECT_EQ(status["daemon_port"], port_);
    EXPECT_EQ(status["skill_count"], 1);
    EXPECT_TRUE(status["device"].is_object());

    Json skills = ok_json(run_command("list_local_skills"));
    ASSERT_EQ(skills.size(), 1u);
    EXPECT_EQ(skills[0]["name"], "notes");
    EXPECT_EQ(skills[0]["runtime"]["kind"], "knowledge");

    Json servers = ok_json(run_command("list_local_mcp_servers"));
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0]["name"], "echo");
    EXPECT_EQ(servers[0]["description"], "stdio node");

    Json catalog = ok_json(run_command("get_local_mcp_catalog", R"({"refresh":true})"));
    ASSERT_EQ(catalog["servers"].size(), 1u);
    EXPECT_EQ(catalog["servers"][0]["discovery_state"], "ready") << catalog.dump();
    EXPECT_EQ(catalog["servers"][0]["tools"][0]["name"], "echo");

    Json tool = ok_json(run_command("invoke_local_mcp_tool",
                                    R"({"serverName":"echo","toolName":"echo","arguments":{"text":"hi there"}})"));
    EXPECT_EQ(tool["content"][0]["text"], "hi there") << tool.dump();
}

TEST_F(RealAgentd, ABodyOverTheLimitGetsTheServicesOwnError) {
    const std::string blob(64 * 1024 * 1024 + 1, 'x');
    Reply reply = run_command("invoke_local_agent_rpc", Json{{"method", "ping"}, {"params", {{"blob", blob}}}}.dump());
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, R"("agentd_request_too_large")");
    // The service still answers afterwards.
    EXPECT_TRUE(run_command("list_local_processes").ok);
}

// A command that is one request, sent without blocking as the program's window sends it,
// answers as its body does, errors included.
TEST_F(RealAgentd, RequestCommandsAnswerAlikeWithoutBlocking) {
    const std::string blob(64 * 1024 * 1024 + 1, 'x');
    struct Case {
        std::string name;
        std::string args;
    } cases[] = {
        {"list_local_processes", "{}"},
        {"get_local_process", R"({"processId":"nope"})"},
        {"poll_local_process_output", R"({"cursor":1})"},  // argument error: nothing is sent
        {"invoke_local_agent_rpc", R"({"method":"no_such_method"})"},
        {"invoke_local_agent_rpc", Json{{"method", "ping"}, {"params", {{"blob", blob}}}}.dump()},
        {"run_local_command", R"({"command":"sh","args":["-c","printf hi"]})"},
    };
    for (const auto& c : cases) {
        const CommandEntry& entry = agent_command(c.name);
        ASSERT_TRUE(entry.plan) << c.name;
        RequestPlan plan = entry.plan(CommandCall{c.name, Json::parse(c.args), false});
        std::optional<Reply> evented;
        if (auto* at_once = std::get_if<Reply>(&plan)) evented = *at_once;
        else evented = drive(std::get<ServiceRequest>(std::move(plan)));
        ASSERT_TRUE(evented) << c.name;
        Reply body = run_command(c.name, c.args);
        EXPECT_EQ(evented->ok, body.ok) << c.name << " " << evented->json;
        if (c.name == "run_local_command") {  // each run has its own id and times
            EXPECT_EQ(Json::parse(evented->json)["stdout"], "hi");
            EXPECT_EQ(Json::parse(body.json)["stdout"], "hi");
        } else {
            EXPECT_EQ(evented->json, body.json) << c.name;
        }
    }
}

TEST_F(RealAgentd, ProcessesFromStartToWait) {
    Json started =
        ok_json(run_command("start_local_process", R"({"command":"sh","args":["-c","echo hello; echo oops 1>&2"]})"));
    const std::string id = started["id"];
    EXPECT_EQ(started["run_kind"], "command");

    std::string output;
    std::uint64_t cursor = 0;
    ASSERT_TRUE(eventually([&] {
        Json slice =
            ok_json(run_command("poll_local_process_output", Json{{"processId", id}, {"cursor", cursor}}.dump()));
        output += slice["content"].get<std::string>();
        cursor = slice["next_offset"];
        return slice["status"] != "running" && !slice["has_more"].get<bool>();
    }));
    EXPECT_NE(output.find("hello"), std::string::npos) << output;
    EXPECT_NE(output.find("oops"), std::string::npos) << output;

    Json log = ok_json(run_command("read_local_process_log", Json{{"processId", id}, {"stream", "stdout"}}.dump()));
    EXPECT_EQ(log["content"], "hello\n");
    Json finished = ok_json(run_command("wait_local_process", Json{{"processId", id}}.dump()));
    EXPECT_EQ(finished["status"], "completed");
    EXPECT_EQ(finished["exit_code"], 0);

    Json long_one = ok_json(run_command("start_local_process", R"({"command":"sleep","args":["30"]})"));
    const std::string long_id = long_one["id"];
    Json listed = ok_json(run_command("list_local_processes"));
    EXPECT_GE(listed.size(), 2u);
    Json stopping = ok_json(run_command("stop_local_process", Json{{"processId", long_id}}.dump()));
    EXPECT_EQ(stopping["id"], long_id);
    Json waited = ok_json(run_command("wait_local_process", Json{{"processId", long_id}, {"timeoutMs", 10000}}.dump()));
    EXPECT_EQ(waited["status"], "terminated") << waited.dump();
    EXPECT_EQ(ok_json(run_command("get_local_process", Json{{"processId", long_id}}.dump()))["status"], "terminated");
}

TEST_F(RealAgentd, RunLocalCommandWithTimeouts) {
    Json done = ok_json(run_command("run_local_command", R"({"command":"echo","args":["a b"]})"));
    EXPECT_EQ(done["ok"], true);
    EXPECT_EQ(done["stdout"], "a b\n");

    Json timed = ok_json(run_command("run_local_command", R"({"command":"sleep","args":["20"],"timeoutMs":300})"));
    EXPECT_EQ(timed["timed_out"], true);
    EXPECT_EQ(timed["status"], "timed_out");

    Json silent = ok_json(run_command(
        "run_local_command", R"({"command":"sh","args":["-c","echo start; sleep 20"],"noOutputTimeoutMs":400})"));
    EXPECT_EQ(silent["timed_out"], true);
    EXPECT_EQ(silent["stdout"], "start\n");
}

TEST_F(RealAgentd, FilesAndWatches) {
    const std::string folder = home_.file("watched");
    home_.make_dir("watched");
    const std::string path = folder + "/note.txt";
    ok_json(run_command("write_local_file", Json{{"path", path}, {"content", "first line\n"}}.dump()));
    Json read = ok_json(run_command("read_local_file", Json{{"path", path}}.dump()));
    EXPECT_EQ(read["content"], "first line\n");
    Reply refused =
        run_command("write_local_file", Json{{"path", path}, {"content", "x"}, {"overwrite", false}}.dump());
    EXPECT_FALSE(refused.ok);

    Json watch = ok_json(run_command("watch_local_path", Json{{"path", folder}}.dump()));
    const std::string watch_id = watch["id"];
    EXPECT_EQ(ok_json(run_command("list_local_watches")).size(), 1u);
    home_.write("watched/other.txt", "changed");
    ASSERT_TRUE(eventually([&] {
        Json events = ok_json(run_command("poll_local_watch_events", Json{{"watchId", watch_id}}.dump()));
        return !events.empty() && events[0]["watch_id"] == watch_id;
    }));
    ok_json(run_command("unwatch_local_path", Json{{"watchId", watch_id}}.dump()));
    EXPECT_EQ(ok_json(run_command("list_local_watches")).size(), 0u);
}

TEST_F(RealAgentd, ApprovalListedThenDenied) {
    Json approval = ok_json(run_command(
        "invoke_local_agent_rpc",
        R"({"method":"test_enqueue_approval","params":{"kind":"command","summary":"run ls","payload":{"command":"ls"}}})"));
    const std::string id = approval["id"];
    Json pending = ok_json(run_command("list_local_approvals"));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]["id"], id);
    EXPECT_EQ(pending[0]["summary"], "run ls");
    Json denied = ok_json(run_command("deny_local_approval", Json{{"approvalId", id}}.dump()));
    EXPECT_EQ(denied["status"], "canceled") << denied.dump();
    EXPECT_TRUE(ok_json(run_command("list_local_approvals")).empty());
    Json history = ok_json(run_command("list_local_run_history"));
    EXPECT_TRUE(history.is_array());
}

TEST(AgentdStart, ConcurrentStartsLaunchOneService) {
    if (!node_available()) GTEST_SKIP() << "node is not installed: the agent service cannot run here";
    TempHome home;
    home.write("config.json", R"({"daemon":{"port":0}})");
    // A launcher that counts its starts before it runs node.
    home.write("launch.sh", "#!/bin/sh\necho started >> \"" + home.file("starts") + "\"\nexec node \"$@\"\n");
    ::chmod(home.file("launch.sh").c_str(), 0755);
    ::setenv("NORVANTA_NODE_PATH", home.file("launch.sh").c_str(), 1);
    StartOptions options;
    options.exe_dir = NORVANTA_TEST_BUILD_DIR;
    Result<RuntimeMeta> first = fail("not run"), second = fail("not run");
    std::thread a([&] { first = ensure_agentd_running(options); });
    std::thread b([&] { second = ensure_agentd_running(options); });
    a.join();
    b.join();
    ::unsetenv("NORVANTA_NODE_PATH");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(first->port, second->port);
    EXPECT_EQ(read_file_bytes(home.file("starts")).value_or(""), "started\n");
    EXPECT_TRUE(stop_agentd(first->port));
}

TEST_F(RealAgentd, StopThenAlreadyStopped) {
    Json stopped = ok_json(run_command("stop_local_agent_service"));
    EXPECT_EQ(stopped["ok"], true);
    EXPECT_TRUE(stopped.contains("result")) << stopped.dump();
    EXPECT_EQ(run_command("stop_local_agent_service").json, R"({"already_stopped":true,"ok":true})");
    // with the service gone the listings come from the agent home again
    Json skills = ok_json(run_command("list_local_skills"));
    EXPECT_EQ(skills[0]["name"], "notes");
    EXPECT_EQ(ok_json(run_command("get_local_agent_status"))["daemon_running"], false);
    port_ = 0;
}

}  // namespace
