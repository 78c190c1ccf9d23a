// Agent commands against a recording stand-in service: what goes on the wire and what the
// page receives.
#include <gtest/gtest.h>

#include "fake_agentd.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent::testing;

namespace {

const char* kProcess =
    R"({"id":"p1","run_kind":"command","summary":"s","command":"ls","args":[],"status":"running",)"
    R"("started_at":"t","stdout":"","stderr":"","combined_output":"","stdout_bytes":0,"stderr_bytes":0,)"
    R"("combined_bytes":0,"timed_out":false,"output_truncated":false,"discarded_bytes":0,"extra":1})";
const char* kSlice =
    R"({"process_id":"p1","stream":"combined","offset":0,"next_offset":2,"bytes_read":2,"total_bytes":2,)"
    R"("has_more":false,"content":"hi","path":"/l","status":"completed","timed_out":false})";
const char* kExecution =
    R"({"ok":true,"status":"completed","timed_out":false,"stdout":"","stderr":"","combined_output":"",)"
    R"("stdout_bytes":0,"stderr_bytes":0,"combined_bytes":0,"output_truncated":false,"discarded_bytes":0})";
const char* kWatch = R"({"id":"w1","path":"/tmp","recursive":false,"created_at":"t"})";

// Answers every method with a result of the shape its command expects.
std::string answer(const RecordedRequest& request) {
    const std::string& m = request.method;
    if (m == "start_process" || m == "get_process" || m == "stop_process" || m == "start_skill_process")
        return FakeAgentd::ok(Json::parse(kProcess));
    if (m == "list_processes") return FakeAgentd::ok(Json::parse(std::string("[") + kProcess + "]"));
    if (m == "poll_process_output" || m == "read_process_log") return FakeAgentd::ok(Json::parse(kSlice));
    if (m == "wait_process" || m == "run_skill" || m == "run_local_command")
        return FakeAgentd::ok(Json::parse(kExecution));
    if (m == "watch_path") return FakeAgentd::ok(Json::parse(kWatch));
    if (m == "list_watches" || m == "poll_watch_events" || m == "list_approvals" || m == "list_run_history" ||
        m == "list_skills" || m == "list_mcp_servers")
        return FakeAgentd::ok(Json::array());
    if (m == "get_mcp_catalog") return FakeAgentd::ok(Json::parse(R"({"generated_at":"t"})"));
    return FakeAgentd::ok(Json::parse(R"({"done":true,"z":1,"a":2})"));
}

class AgentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        fake_.set_handler(answer);
        fake_.publish(home_.path());
        home_.write("skills/my-skill/SKILL.md", "x");
    }

    // The body of the one request the command sent.
    std::string sent(const std::string& command, const std::string& args) {
        const std::size_t before = fake_.rpc_requests().size();
        Reply reply = run_command(command, args);
        EXPECT_TRUE(reply.ok) << command << " " << args << " -> " << reply.json;
        auto requests = fake_.rpc_requests();
        if (requests.size() != before + 1) return "requests: " + std::to_string(requests.size() - before);
        return requests.back().body;
    }

    TempHome home_;
    FakeAgentd fake_;
};

TEST_F(AgentCommands, ParamsDefaultsAndNulls) {
    struct Case {
        const char* command;
        const char* args;
        const char* body;
    } cases[] = {
        {"start_local_process", R"({"command":"ls"})",
         R"({"method":"start_process","params":{"args":[],"command":"ls","cwd":null,"detached":false,"env":{},)"
         R"("noOutputTimeoutMs":null,"shell":null,"timeoutMs":null}})"},
        {"start_local_process",
         R"({"command":"ls","args":["-l"],"cwd":"/","env":["A=1"],"shell":"bash","timeoutMs":0,"noOutputTimeoutMs":4294967295,"detached":true})",
         R"({"method":"start_process","params":{"args":["-l"],"command":"ls","cwd":"/","detached":true,"env":["A=1"],)"
         R"("noOutputTimeoutMs":4294967295,"shell":"bash","timeoutMs":0}})"},
        {"list_local_processes", "{}", R"({"method":"list_processes","params":{}})"},
        {"get_local_process", R"({"processId":"p1"})", R"({"method":"get_process","params":{"processId":"p1"}})"},
        {"poll_local_process_output", R"({"processId":"p1","cursor":4294967296})",
         R"({"method":"poll_process_output","params":{"cursor":4294967296,"maxBytes":null,"processId":"p1"}})"},
        {"read_local_process_log", R"({"processId":"p1"})",
         R"({"method":"read_process_log","params":{"maxBytes":null,"offset":null,"processId":"p1","stream":"combined"}})"},
        {"read_local_process_log", R"({"processId":"p1","stream":""})",
         R"({"method":"read_process_log","params":{"maxBytes":null,"offset":null,"processId":"p1","stream":""}})"},
        {"stop_local_process", R"({"processId":"p1","signal":null})",
         R"({"method":"stop_process","params":{"processId":"p1","signal":"SIGTERM"}})"},
        {"stop_local_process", R"({"processId":"p1","signal":"SIGKILL"})",
         R"({"method":"stop_process","params":{"processId":"p1","signal":"SIGKILL"}})"},
        {"wait_local_process", R"({"processId":"p1"})",
         R"({"method":"wait_process","params":{"processId":"p1","timeoutMs":null}})"},
        {"start_local_skill_process", R"({"name":"my-skill"})",
         R"({"method":"start_skill_process","params":{"args":[],"name":"my-skill","noOutputTimeoutMs":null,"timeoutMs":null}})"},
        {"run_local_skill", R"({"name":"my-skill","args":["a"],"timeoutMs":5})",
         R"({"method":"run_skill","params":{"args":["a"],"name":"my-skill","noOutputTimeoutMs":null,"timeoutMs":5}})"},
        {"run_local_command", R"({"command":"echo","args":null,"env":null})",
         R"({"method":"run_local_command","params":{"args":[],"command":"echo","cwd":null,"env":{},)"
         R"("noOutputTimeoutMs":null,"shell":null,"timeoutMs":null}})"},
        {"run_local_command", R"({"command":"","env":"x"})",
         R"({"method":"run_local_command","params":{"args":[],"command":"","cwd":null,"env":"x",)"
         R"("noOutputTimeoutMs":null,"shell":null,"timeoutMs":null}})"},
        {"install_local_skill_from_clawhub", R"({"slug":"weather","installDeps":null})",
         R"({"method":"install_skill","params":{"installDeps":false,"sourcePath":"clawhub:weather"}})"},
        {"install_local_skill_from_clawhub", R"({"slug":"owner-x.tool_2","installDeps":true})",
         R"({"method":"install_skill","params":{"installDeps":true,"sourcePath":"clawhub:owner-x.tool_2"}})"},
        {"uninstall_local_skill", R"({"name":"my-skill"})",
         R"({"method":"uninstall_skill","params":{"name":"my-skill"}})"},
        {"setup_local_python_skill_env", R"({"name":"my-skill"})",
         R"({"method":"setup_python_skill_env","params":{"name":"my-skill"}})"},
        {"ensure_local_managed_python", R"({"x":1})", R"({"method":"ensure_managed_python","params":{}})"},
        {"get_local_mcp_catalog", "{}", R"({"method":"get_mcp_catalog","params":{"refresh":false}})"},
        {"get_local_mcp_catalog", R"({"refresh":true})", R"({"method":"get_mcp_catalog","params":{"refresh":true}})"},
        {"invoke_local_mcp_tool", R"({"serverName":" files ","toolName":"t"})",
         R"({"method":"run_mcp_tool","params":{"arguments":{},"serverName":" files ","timeoutMs":null,"toolName":"t"}})"},
        {"invoke_local_mcp_tool", R"({"serverName":"s","toolName":"t","arguments":[1,2],"timeoutMs":4294967295})",
         R"({"method":"run_mcp_tool","params":{"arguments":[1,2],"serverName":"s","timeoutMs":4294967295,"toolName":"t"}})"},
        {"list_local_approvals", "{}", R"({"method":"list_approvals","params":{}})"},
        {"approve_local_approval", R"({"approvalId":"a1"})",
         R"({"method":"resolve_approval","params":{"approvalId":"a1","decision":"approve"}})"},
        {"deny_local_approval", R"({"approvalId":""})",
         R"({"method":"resolve_approval","params":{"approvalId":"","decision":"deny"}})"},
        {"list_local_run_history", R"({"limit":null})", R"({"method":"list_run_history","params":{"limit":20}})"},
        {"list_local_run_history", R"({"limit":0})", R"({"method":"list_run_history","params":{"limit":0}})"},
        {"sync_local_capabilities", R"({"ignored":true})", R"({"method":"sync_capabilities","params":{}})"},
        {"update_local_capability_preferences", "{}",
         R"({"method":"update_capability_preferences","params":{"enabledPacks":null,"profile":null}})"},
        {"update_local_capability_preferences", R"({"profile":" student ","enabledPacks":["a","a"]})",
         R"({"method":"update_capability_preferences","params":{"enabledPacks":["a","a"],"profile":" student "}})"},
        {"read_local_file", R"({"path":"a"})",
         R"({"method":"read_file","params":{"encoding":"utf8","maxBytes":null,"path":"a"}})"},
        {"read_local_file", R"({"path":"a","encoding":"","maxBytes":0})",
         R"({"method":"read_file","params":{"encoding":"","maxBytes":0,"path":"a"}})"},
        {"write_local_file", R"({"path":"a","content":"","overwrite":null})",
         R"({"method":"write_file","params":{"content":"","overwrite":true,"path":"a"}})"},
        {"watch_local_path", R"({"path":"/tmp"})",
         R"({"method":"watch_path","params":{"path":"/tmp","recursive":false}})"},
        {"list_local_watches", "{}", R"({"method":"list_watches","params":{}})"},
        {"poll_local_watch_events", "{}", R"({"method":"poll_watch_events","params":{"clear":true,"watchId":null}})"},
        {"unwatch_local_path", R"({"watchId":"w1"})", R"({"method":"unwatch_path","params":{"watchId":"w1"}})"},
        {"pair_local_device", R"({"serverUrl":"https://s","accessToken":"at","name":"n"})",
         R"({"method":"pair_device","params":{"accessToken":"at","name":"n","serverUrl":"https://s"}})"},
        {"set_local_device_credentials", R"({"serverUrl":"u","deviceId":"d","deviceToken":"t"})",
         R"({"method":"set_device_credentials","params":{"autoConnect":true,"clientVersion":null,"deviceFamily":null,)"
         R"("deviceId":"d","deviceToken":"t","name":null,"platform":null,"serverUrl":"u"}})"},
        {"clear_local_device_credentials", "{}", R"({"method":"clear_device_credentials","params":{}})"},
        {"invoke_local_agent_rpc", R"({"method":"list_mcp_servers"})", R"({"method":"list_mcp_servers","params":{}})"},
        {"invoke_local_agent_rpc", R"({"method":"m","params":null})", R"({"method":"m","params":{}})"},
        {"invoke_local_agent_rpc", R"({"method":"m","params":[1,2],"longRunning":true})",
         R"({"method":"m","params":[1,2]})"},
        {"list_local_skills", "{}", R"({"method":"list_skills","params":{}})"},
        {"list_local_mcp_servers", "{}", R"({"method":"list_mcp_servers","params":{}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(sent(c.command, c.args), c.body) << c.command << " " << c.args;
}

TEST_F(AgentCommands, RepliesAreReencoded) {
    Reply raw = run_command("read_local_file", R"({"path":"a"})");
    EXPECT_TRUE(raw.ok);
    EXPECT_EQ(raw.json, R"({"a":2,"done":true,"z":1})");
    Reply process = run_command("get_local_process", R"({"processId":"p1"})");
    ASSERT_TRUE(process.ok);
    EXPECT_EQ(process.json.find("extra"), std::string::npos);
    EXPECT_EQ(process.json.rfind(R"({"id":"p1","run_kind":"command","summary":"s","skill_name":null,"pid":null,)", 0),
              0u);
    Reply catalog = run_command("get_local_mcp_catalog");
    EXPECT_EQ(catalog.json, R"({"generated_at":"t","servers":[]})");
    Reply slice = run_command("poll_local_process_output", R"({"processId":"p1"})");
    EXPECT_EQ(slice.json,
              R"({"process_id":"p1","stream":"combined","offset":0,"next_offset":2,"bytes_read":2,"total_bytes":2,)"
              R"("has_more":false,"content":"hi","path":"/l","status":"completed","exit_code":null,"signal":null,)"
              R"("timed_out":false,"error_message":null})");
}

TEST_F(AgentCommands, ReplyFaults) {
    struct Case {
        const char* command;
        const char* args;
        std::string result;
        std::string error;
    } cases[] = {
        {"list_local_processes", "{}", "{}",
         "agentd_process_list_decode_failed:invalid type: map, expected a sequence"},
        {"list_local_processes", "{}", std::string("[") + kProcess + R"(,{"run_kind":"x"}])",
         "agentd_process_list_decode_failed:missing field `id`"},
        {"stop_local_process", R"({"processId":"p"})", R"({"status":"x"})",
         "agentd_process_stop_decode_failed:missing field `id`"},
        {"start_local_process", R"({"command":"x"})", "[]",
         "agentd_process_decode_failed:invalid length 0, expected struct LocalManagedProcess with 27 elements"},
        {"wait_local_process", R"({"processId":"p"})", "{}", "agentd_process_wait_decode_failed:missing field `ok`"},
        {"run_local_command", R"({"command":"x"})", R"({"ok":true})",
         "agentd_command_decode_failed:missing field `status`"},
        {"run_local_skill", R"({"name":"my-skill"})", "1",
         "agentd_skill_decode_failed:invalid type: integer `1`, expected struct LocalCommandExecutionResult"},
        {"start_local_skill_process", R"({"name":"my-skill"})", "null",
         "agentd_skill_process_decode_failed:invalid type: null, expected struct LocalManagedProcess"},
        {"get_local_process", R"({"processId":"p"})", "{}", "agentd_process_get_decode_failed:missing field `id`"},
        {"poll_local_process_output", R"({"processId":"p"})", "{}",
         "agentd_process_output_decode_failed:missing field `process_id`"},
        {"read_local_process_log", R"({"processId":"p"})", "{}",
         "agentd_process_log_decode_failed:missing field `process_id`"},
        {"watch_local_path", R"({"path":"p"})", R"({"id":"w","path":"p","recursive":true})",
         "agentd_watch_decode_failed:missing field `created_at`"},
        {"list_local_watches", "{}", "{}", "agentd_watch_list_decode_failed:invalid type: map, expected a sequence"},
        {"poll_local_watch_events", "{}", R"([{"id":"e","watch_id":"w","path":"p","event_type":"c"}])",
         "agentd_watch_events_decode_failed:missing field `at`"},
        {"list_local_approvals", "{}", "{}", "agentd_approvals_decode_failed:invalid type: map, expected a sequence"},
        {"list_local_run_history", "{}", R"([{"id":1}])",
         "agentd_run_history_decode_failed:invalid type: integer `1`, expected a string"},
        {"get_local_mcp_catalog", "{}", R"({"servers":[]})",
         "agentd_mcp_catalog_decode_failed:missing field `generated_at`"},
        {"list_local_skills", "{}", "{}", "agentd_skills_decode_failed:invalid type: map, expected a sequence"},
        {"list_local_mcp_servers", "{}", R"([{"enabled":true}])", "agentd_mcp_decode_failed:missing field `name`"},
    };
    for (const auto& c : cases) {
        const std::string result = c.result;
        fake_.set_handler([result](const RecordedRequest&) { return FakeAgentd::ok(Json::parse(result)); });
        Reply reply = run_command(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command;
        EXPECT_EQ(reply.json, json_string_literal(c.error)) << c.command;
    }
    fake_.set_handler([](const RecordedRequest&) { return FakeAgentd::http(R"({"ok":false,"error":"denied"})"); });
    EXPECT_EQ(run_command("approve_local_approval", R"({"approvalId":"a"})").json, "\"denied\"");
    EXPECT_EQ(run_command("list_local_skills").json, "\"denied\"");
    fake_.set_handler([](const RecordedRequest&) { return FakeAgentd::ok(nullptr); });
    Reply null_result = run_command("uninstall_local_skill", R"({"name":"my-skill"})");
    EXPECT_TRUE(null_result.ok);
    EXPECT_EQ(null_result.json, "null");
}

// The service passes on what its peers (MCP servers, registries, child processes) wrote; a lone
// half of a surrogate pair in one of their texts arrives as a `\uD800`-style escape. The page gets
// that one character as U+FFFD and every other entry as it was.
TEST_F(AgentCommands, ALoneSurrogateInAnAnswerCostsOneCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string server = R"("enabled":true,"source":"managed","transport":"stdio","discovery_state":"ready",)"
                               R"("cached":false,"discovered":true,"tool_count":1)";
    struct Case {
        const char* command;
        const char* args;
        std::string result;                 // the raw result text the service sends
        std::vector<std::string> expected;  // parts of the page's reply
    } cases[] = {
        {"get_local_mcp_catalog",
         "{}",
         R"({"generated_at":"t","servers":[{"name":"good",)" + server +
             R"(,"tools":[{"name":"a"}]},)"
             R"({"name":"lone \ud800 high",)" +
             server + R"(,"tools":[{"name":"b","description":"x\udc00"}]}]})",
         {R"("name":"good")", R"("tools":[{"name":"a",)", "\"name\":\"lone " + fffd + " high\"",
          "\"description\":\"x" + fffd + "\""}},
        {"list_local_run_history",
         R"({"limit":20})",
         R"([{"id":"h1","source":"s","run_type":"command","status":"failed","summary":"x",)"
         R"("request_payload":null,"started_at":"t","error_message":"bad \uDBFF"},)"
         R"({"id":"h2","source":"s","run_type":"command","status":"completed","summary":"y",)"
         R"("request_payload":{"args":["\ud83d\ude00"]},"started_at":"t"}])",
         {"\"error_message\":\"bad " + fffd + "\"", R"("id":"h2")", "\"args\":[\"\xF0\x9F\x98\x80\"]"}},
        {"invoke_local_agent_rpc",
         R"({"method":"search_smithery_mcp_servers","params":{"query":"q"}})",
         R"({"results":[{"name":"one"},{"name":"\udfff two"},{"name":"three"}]})",
         {R"({"name":"one"})", "{\"name\":\"" + fffd + " two\"}", R"({"name":"three"})"}},
    };
    for (const auto& c : cases) {
        const std::string body = R"({"ok":true,"result":)" + c.result + "}";
        fake_.set_handler([body](const RecordedRequest&) { return FakeAgentd::http(body); });
        Reply reply = run_command(c.command, c.args);
        ASSERT_TRUE(reply.ok) << c.command << ": " << reply.json;
        for (const auto& part : c.expected)
            EXPECT_NE(reply.json.find(part), std::string::npos) << part << " in " << reply.json;
    }
}

TEST_F(AgentCommands, ArgumentErrorsSendNothing) {
    struct Case {
        const char* command;
        const char* args;
        const char* error;
    } cases[] = {
        {"get_local_process", "{}",
         "invalid args `processId` for command `get_local_process`: command get_local_process missing required key "
         "processId"},
        {"poll_local_process_output", R"({"processId":"p","maxBytes":4294967296})",
         "invalid args `maxBytes` for command `poll_local_process_output`: invalid value: integer `4294967296`, "
         "expected u32"},
        {"poll_local_process_output", R"({"processId":"p","cursor":-1})",
         "invalid args `cursor` for command `poll_local_process_output`: invalid value: integer `-1`, expected u64"},
        {"run_local_command", R"({"command":"x","timeoutMs":1.5})",
         "invalid args `timeoutMs` for command `run_local_command`: invalid type: floating point `1.5`, expected u32"},
        {"run_local_command", R"({"command":"x","args":["a",1]})",
         "invalid args `args` for command `run_local_command`: invalid type: integer `1`, expected a string"},
        {"invoke_local_agent_rpc", R"({"method":"m","longRunning":"yes"})",
         "invalid args `longRunning` for command `invoke_local_agent_rpc`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"invoke_local_agent_rpc", "{}",
         "invalid args `method` for command `invoke_local_agent_rpc`: command invoke_local_agent_rpc missing required "
         "key method"},
        {"list_local_run_history", R"({"limit":"20"})",
         "invalid args `limit` for command `list_local_run_history`: invalid type: string \"20\", expected u32"},
        {"update_local_capability_preferences", R"({"enabledPacks":["a",1]})",
         "invalid args `enabledPacks` for command `update_local_capability_preferences`: invalid type: integer `1`, "
         "expected a string"},
        {"set_local_device_credentials", R"({"serverUrl":"u","deviceId":"d"})",
         "invalid args `deviceToken` for command `set_local_device_credentials`: command set_local_device_credentials "
         "missing required key deviceToken"},
        {"write_local_file", R"({"path":"p"})",
         "invalid args `content` for command `write_local_file`: command write_local_file missing required key "
         "content"},
        {"invoke_local_mcp_tool", R"({"serverName":"s","timeoutMs":-1})",
         "invalid args `toolName` for command `invoke_local_mcp_tool`: command invoke_local_mcp_tool missing required "
         "key toolName"},
        {"approve_local_approval", R"({"approvalId":null})",
         "invalid args `approvalId` for command `approve_local_approval`: invalid type: null, expected a string"},
        // skills are addressed by one existing folder, slugs may not leave the hub's name space
        {"uninstall_local_skill", R"({"name":".."})", "skill_name_invalid:.."},
        {"uninstall_local_skill", R"({"name":"../x"})", "skill_name_invalid:../x"},
        {"setup_local_python_skill_env", R"({"name":"missing"})", "skill_not_found:missing"},
        {"run_local_skill", R"({"name":""})", "skill_name_invalid:"},
        {"start_local_skill_process", R"({"name":"a/b"})", "skill_name_invalid:a/b"},
        {"install_local_skill_from_clawhub", R"({"slug":"../evil"})", "skill_slug_invalid:../evil"},
        {"install_local_skill_from_clawhub", R"({"slug":"a b"})", "skill_slug_invalid:a b"},
        {"install_local_skill_from_clawhub", R"({"slug":"file:x"})", "skill_slug_invalid:file:x"},
        {"install_local_skill_from_clawhub", R"({"slug":"a/b"})", "skill_slug_invalid:a/b"},
    };
    for (const auto& c : cases) {
        Reply reply = run_command(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command;
        EXPECT_EQ(reply.json, json_string_literal(c.error)) << c.command;
    }
    EXPECT_TRUE(fake_.rpc_requests().empty());
}

TEST_F(AgentCommands, ServiceControl) {
    Reply started = run_command("start_local_agent_service");
    ASSERT_TRUE(started.ok) << started.json;
    EXPECT_EQ(started.json, R"({"port":)" + std::to_string(fake_.port()) + R"(,"token":")" + fake_.token() +
                                R"(","pid":)" + std::to_string(::getpid()) + "}");
    EXPECT_EQ(run_command("start_local_agent_service").json, started.json);
    EXPECT_TRUE(fake_.rpc_requests().empty());
}

}  // namespace
