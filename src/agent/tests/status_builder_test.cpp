/*
 * Checks the agent status report from two sides: the view built from files in the home folder, and
 * the status fetched from a running service. The local tests write config.json, mcp.json,
 * runtime.json or a skill below a TempHome and compare view fields or the encoded text. The
 * service tests pass FakeService operations to build_local_agent_status, which script the replies
 * and count stops and starts. A TempHome has to be constructed before the builder runs, since its
 * constructor sets NORVANTA_HOME for the whole process.
 */
#include <gtest/gtest.h>

#include "agent/status_builder.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using norvanta::agent::testing::TempHome;

namespace {

// Encoding the whole view lets a test search all the text it produces, not just one chosen member.
std::string local_view_text() { return decode::encode_text(build_local_view(43110)); }

TEST(StatusBuilder, EmptyHomeAndNoService) {
    TempHome home;
    AgentdOps ops = AgentdOps::real();
    // Only the health probe is replaced. With it false, the report is expected to come from the
    // local files and to show daemon_running as false.
    ops.healthy = [](std::uint16_t) { return false; };
    auto status = build_local_agent_status(ops);
    ASSERT_TRUE(status) << status.error();
    const std::string h = home.path();
    // Comparing the full text fixes the key order and shows which unset values are written as null
    // and which as an empty string. The home path is pasted in without JSON escaping, so it must
    // hold no quotes or backslashes.
    EXPECT_EQ(
        decode::encode_text(*status),
        R"({"platform":"linux","state_dir":")" + h + R"(","skills_dir":")" + h +
            R"(/skills",)"
            R"("mcp_config_path":")" +
            h +
            R"(/mcp.json","skill_count":0,"mcp_server_count":0,"daemon_port":43110,)"
            R"("daemon_running":false,"ws_connected":false,"approval_count":0,"capability_profile":"white_collar",)"
            R"("enabled_capability_packs":["office_bridge","research_assistant"],"recommended_skills":["Word / DOCX",)"
            R"("Excel / XLSX","Nano Pdf","Summarize","Multi Search Engine","Openai Whisper"],)"
            R"("device_configured":false,"device":{"configured":false,"serverUrl":"","deviceId":"",)"
            R"("fingerprint":"","fingerprintVersion":"","name":"","autoConnect":true},)"
            R"("managed_python":{"source":"python-build-standalone","installed":false,"path":null,)"
            R"("executable":null,"release_tag":null,"asset_name":null,"target_triple":null,"version_prefix":null,)"
            R"("installed_at":null,"installing":false,"proxy_configured":false,"proxy_url":null,"proxy_source":null,)"
            R"("last_error":null,"last_error_code":null,"last_error_hint":null,"last_error_details":null,)"
            R"("last_error_at":null}})");
}

TEST(StatusBuilder, ProfilesAndPacks) {
    TempHome home;
    // Profile names are trimmed but matched by case: "  student " gives student, while "Student"
    // and the number 7 fall back to white_collar.
    struct Case {
        const char* capabilities;
        const char* profile;
        // Packs are trimmed, and empty, repeated or non-text entries are dropped with the order
        // kept, so the five entries of the fourth case leave two. An unknown pack stays in the
        // list, and an empty list gives the same packs as no list.
        std::vector<std::string> packs;
        // The order of the names matters in the comparison, and no name is expected twice. An
        // unknown pack adds no skills.
        std::vector<std::string> skills;
    } cases[] = {
        {R"({"profile":"  student "})",
         "student",
         {"learning_capture", "research_assistant"},
         {"Obsidian", "Summarize", "Openai Whisper", "Multi Search Engine"}},
        {R"({"profile":"Student"})",
         "white_collar",
         {"office_bridge", "research_assistant"},
         {"Word / DOCX", "Excel / XLSX", "Nano Pdf", "Summarize", "Multi Search Engine", "Openai Whisper"}},
        {R"({"profile":"custom"})",
         "custom",
         {"office_bridge", "research_assistant"},
         {"Word / DOCX", "Excel / XLSX", "Nano Pdf", "Summarize", "Multi Search Engine", "Openai Whisper"}},
        {R"({"enabledPacks":[" advanced_automation ","advanced_automation","",7,"office_bridge"]})",
         "white_collar",
         {"advanced_automation", "office_bridge"},
         {"Agent Browser", "API Gateway", "mcporter", "Skill Vetter", "Find Skills", "Word / DOCX", "Excel / XLSX",
          "Nano Pdf"}},
        {R"({"enabledPacks":["unknown_pack"]})", "white_collar", {"unknown_pack"}, {}},
        {R"({"profile":7,"enabledPacks":[]})",
         "white_collar",
         {"office_bridge", "research_assistant"},
         {"Word / DOCX", "Excel / XLSX", "Nano Pdf", "Summarize", "Multi Search Engine", "Openai Whisper"}},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same config.json, so a view that kept the first file's content
        // would fail from the second case on.
        home.write("config.json", std::string(R"({"capabilities":)") + c.capabilities + "}");
        auto view = build_local_view(1);
        // The capabilities text is added to the failure message because the loop would otherwise
        // not show which case failed.
        EXPECT_EQ(view.capability_profile, c.profile) << c.capabilities;
        EXPECT_EQ(view.enabled_capability_packs, c.packs) << c.capabilities;
        EXPECT_EQ(view.recommended_skills, c.skills) << c.capabilities;
    }
}

TEST(StatusBuilder, DeviceAndManagedPython) {
    TempHome home;
    // Values of the wrong type fall back to defaults instead of failing the view: autoConnect "no"
    // reads as true and name 7 as an empty string.
    home.write("config.json", R"({"device":{"serverUrl":"https://s","deviceId":"d1","deviceToken":"",)"
                              R"("fingerprint":"f","autoConnect":"no","name":7}})");
    auto view = build_local_view(1);
    // The server address and device id are both set, but the token is empty, and that leaves the
    // device unconfigured.
    EXPECT_FALSE(view.device_configured);
    EXPECT_EQ(decode::encode_text(*view.device),
              R"({"configured":false,"serverUrl":"https://s","deviceId":"d1","fingerprint":"f",)"
              R"("fingerprintVersion":"","name":"","autoConnect":true})");
    // With a token present the device counts as configured, even though serverUrl is a single
    // space.
    home.write("config.json", R"({"device":{"serverUrl":" ","deviceId":"d1","deviceToken":"secret-token"}})");
    EXPECT_TRUE(build_local_view(1).device_configured);
    // The token may decide device_configured, but its text must not reach the encoded view.
    EXPECT_EQ(local_view_text().find("secret-token"), std::string::npos);

    // The recorded executable does not exist on disk, so the record alone must not make the
    // runtime count as installed.
    home.write("runtimes/python/runtime.json",
               R"({"executable":"/nonexistent/python3","installed_at":"i","last_error":"boom","last_error_code":"c",)"
               R"("release_tag":"r","proxy_configured":true})");
    auto python = *build_local_view(1).managed_python;
    EXPECT_FALSE(python.installed);
    // The executable and installation time are withheld although the record has both, while the
    // error, release tag and proxy flag below are still reported.
    EXPECT_FALSE(python.executable);
    EXPECT_FALSE(python.installed_at);
    EXPECT_EQ(python.last_error, std::optional<std::string>("boom"));
    EXPECT_EQ(python.release_tag, std::optional<std::string>("r"));
    EXPECT_TRUE(python.proxy_configured);

    // An empty file at the recorded path is enough for the runtime to count as installed, so the
    // test needs no working interpreter.
    home.write("runtimes/python/bin/python3", "");
    // The reported path is this folder, not the folder of the executable.
    home.make_dir("runtimes/python/current");
    home.write("runtimes/python/runtime.json", R"({"executable":")" + home.file("runtimes/python/bin/python3") +
                                                   R"(","installed_at":"i","last_error":"boom","source":"system"})");
    python = *build_local_view(1).managed_python;
    EXPECT_TRUE(python.installed);
    EXPECT_EQ(python.installed_at, std::optional<std::string>("i"));
    // The record still holds "boom", but an error is no longer reported once the executable is
    // found.
    EXPECT_FALSE(python.last_error);
    EXPECT_EQ(python.source, "system");
    EXPECT_EQ(python.path, std::optional<std::string>(home.file("runtimes/python/current")));
}

// One folder with a SKILL.md counts as one skill, and server entries count even when their objects
// are empty. The port is the argument handed in, not something read from the home.
TEST(StatusBuilder, CountsSkillsAndServers) {
    TempHome home;
    home.write("skills/a/SKILL.md", "x");
    home.write("mcp.json", R"({"mcpServers":{"x":{},"y":{}}})");
    auto view = build_local_view(5);
    EXPECT_EQ(view.skill_count, 1u);
    EXPECT_EQ(view.mcp_server_count, 2u);
    EXPECT_EQ(view.daemon_port, std::optional<std::uint16_t>(5));
}

// A healthy service seen through fake operations.
struct FakeService {
    std::vector<Json> replies;  // successive get_status results
    // status_calls counts only answered requests: a call that ends in status_error returns before
    // the increment.
    int status_calls = 0, stops = 0, starts = 0;
    bool start_fails = false;
    std::optional<std::string> status_error;

    // The callbacks for rpc, stop and ensure hold a pointer to this object, so it must stay in
    // place and outlive the returned operations.
    AgentdOps ops() {
        AgentdOps o;
        o.read_meta = [] { return RuntimeMeta{4000, "t", std::nullopt}; };
        o.healthy = [](std::uint16_t) { return true; };
        o.rpc = [this](const std::string& method, const Json&, std::uint64_t timeout) -> Result<Json> {
            // A failed EXPECT here marks the test as failed but still lets the call return a
            // reply.
            EXPECT_EQ(method, "get_status");
            EXPECT_EQ(timeout, 5u);
            if (status_error) return fail(*status_error);
            // The last reply repeats once the list runs out: with two replies, calls 0, 1 and 2
            // read entries 0, 1 and 1. The list needs at least one entry unless status_error is
            // set, because size() - 1 wraps around for an empty list.
            const Json& reply = replies[std::min<std::size_t>(status_calls, replies.size() - 1)];
            ++status_calls;
            return reply;
        };
        o.stop = [this](std::uint16_t) -> Result<Json> {
            ++stops;
            return Json::object();
        };
        o.ensure = [this]() -> Result<RuntimeMeta> {
            // The attempt is counted before start_fails is checked, so a failed start shows up in
            // starts too.
            ++starts;
            if (start_fails) return fail("agentd_start_timeout");
            return RuntimeMeta{4000, "t", std::nullopt};
        };
        return o;
    }
};

// Builds a service reply with no managed_python key. Empty text leaves the device key out
// altogether, which is a different case from a device object with missing fields.
Json service_status(const std::string& device_json) {
    Json status = Json::parse(
        R"({"platform":"linux","state_dir":"/s","skills_dir":"/s/skills","mcp_config_path":"/s/mcp.json",)"
        R"("skill_count":1,"mcp_server_count":0,"daemon_port":4000,"daemon_running":true,"ws_connected":true,)"
        R"("approval_count":3,"capability_profile":"custom","enabled_capability_packs":[],"recommended_skills":[],)"
        R"("device_configured":true})");
    if (!device_json.empty()) status["device"] = Json::parse(device_json);
    return status;
}

TEST(StatusBuilder, ServiceStatusWithDeviceFill) {
    TempHome home;
    home.write("config.json",
               R"({"device":{"serverUrl":"https://local","deviceId":"d","deviceToken":"t",)"
               R"("fingerprint":"fp-local","fingerprintVersion":"v1","name":"Desk","autoConnect":false}})");
    FakeService service;
    // Null, blank and absent fields are to be filled from the local config: fingerprint,
    // serverUrl, name and autoConnect. Values the service does give win, so "v9", "svc" and even
    // configured false stay, although a local token exists.
    service.replies = {service_status(R"({"fingerprint":null,"fingerprintVersion":"v9","serverUrl":"  ",)"
                                      R"("configured":false,"deviceId":"svc"})")};
    auto status = build_local_agent_status(service.ops());
    ASSERT_TRUE(status) << status.error();
    // The fingerprint key is present, though null, and that is enough to avoid a restart.
    EXPECT_EQ(service.stops, 0);
    EXPECT_TRUE(status->daemon_running);
    EXPECT_EQ(status->approval_count, 3u);
    EXPECT_EQ(decode::encode_text(*status->device),
              R"({"configured":false,"serverUrl":"https://local","deviceId":"svc","fingerprint":"fp-local",)"
              R"("fingerprintVersion":"v9","name":"Desk","autoConnect":false})");
    // Only the device is filled from local data; a managed_python the service did not send stays
    // empty.
    EXPECT_FALSE(status->managed_python);
}

TEST(StatusBuilder, RestartsOnceWhenTheFingerprintKeysAreMissing) {
    TempHome home;
    FakeService service;
    // The first reply has neither fingerprint key, which leads to one stop, one start and a second
    // request whose reply is used.
    service.replies = {service_status(R"({"configured":true})"),
                       service_status(R"({"fingerprint":"new","fingerprintVersion":"2"})")};
    auto status = build_local_agent_status(service.ops());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(service.stops, 1);
    EXPECT_EQ(service.starts, 1);
    EXPECT_EQ(service.status_calls, 2);
    EXPECT_EQ(status->device->fingerprint, "new");

    FakeService failing;
    // When the restart fails, the first reply is still the result rather than an error. No second
    // request is sent, and the fingerprint stays empty because this home has no config to fill it
    // from.
    failing.start_fails = true;
    failing.replies = {service_status(R"({"configured":true,"name":"svc"})")};
    status = build_local_agent_status(failing.ops());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(failing.status_calls, 1);
    EXPECT_EQ(status->device->name, "svc");
    EXPECT_EQ(status->device->fingerprint, "");
}

TEST(StatusBuilder, ServiceFaults) {
    TempHome home;
    FakeService no_device;
    // A reply with no device at all is accepted and leaves the device empty.
    no_device.replies = {service_status("")};
    auto status = build_local_agent_status(no_device.ops());
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->device);

    FakeService no_platform;
    Json reply = service_status("");
    // A missing required field fails the whole status, and the error puts a fixed prefix before
    // the decoder's text.
    reply.erase("platform");
    no_platform.replies = {reply};
    status = build_local_agent_status(no_platform.ops());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "agentd_status_decode_failed:missing field `platform`");

    FakeService refusing;
    // An error from the call itself is passed on unchanged, with no prefix and no fall back to the
    // local view.
    refusing.status_error = "agentd_rpc_failed";
    status = build_local_agent_status(refusing.ops());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "agentd_rpc_failed");
}

}  // namespace
