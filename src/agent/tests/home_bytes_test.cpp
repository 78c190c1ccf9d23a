// A byte that is not UTF-8 in a file of the agent home, with no service running: the program's own
// readers take it as U+FFFD in the text that holds it, and keep every other value of the file (the
// servers of mcp.json, the pairing, port and skill settings of config.json).
#include <gtest/gtest.h>

#include "agent/home.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent::testing;

namespace {

constexpr const char* kBad = "\xFF";
constexpr const char* kReplacement = "\xEF\xBF\xBD";

class HomeBytes : public ::testing::Test {
protected:
    void SetUp() override { home_.write("skills/notes/SKILL.md", "x"); }

    // The command's answer as JSON; fails the test when it is refused.
    Json answer(const char* command) {
        Reply reply = run_command(command);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.json;
        return reply.ok ? Json::parse(reply.json) : Json();
    }

    TempHome home_;
};

TEST_F(HomeBytes, ABadByteCostsOneCharacterInEachFile) {
    const std::string port = std::to_string(dead_port());
    const std::string config = R"({"daemon":{"port":)" + port +
                               R"(},"device":{"serverUrl":"http://127.0.0.1:9","deviceId":"dev-1",)"
                               R"("deviceToken":"t","name":"Desk)" +
                               std::string(kBad) + R"("},"skills":{"entries":{"notes":{"label":"Notes)" + kBad +
                               R"("}}}})";
    const std::string mcp = std::string(R"({"mcpServers":{"one":{"command":"a)") + kBad +
                            R"("},"two":{"url":"http://h/mcp"},"three)" + kBad + R"(":{"command":"c"}}})";
    struct Case {
        const char* what;
        bool bad_config;
        bool bad_mcp;
    } cases[] = {
        {"both files well formed", false, false},
        {"a bad byte in config.json", true, false},
        {"a bad byte in mcp.json", false, true},
        {"a bad byte in both", true, true},
    };
    auto clean = [](std::string text) {
        for (std::size_t at; (at = text.find(kBad)) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home_.write("config.json", c.bad_config ? config : clean(config));
        home_.write("mcp.json", c.bad_mcp ? mcp : clean(mcp));
        const std::string mark = c.bad_config ? kReplacement : "";
        const std::string mcp_mark = c.bad_mcp ? kReplacement : "";

        Json status = answer("get_local_agent_status");
        EXPECT_EQ(status["daemon_running"], false);
        EXPECT_EQ(status["daemon_port"], std::stoi(port));
        EXPECT_EQ(status["device_configured"], true);
        EXPECT_EQ(status["device"]["deviceId"], "dev-1");
        EXPECT_EQ(status["device"]["name"], "Desk" + mark);
        EXPECT_EQ(status["mcp_server_count"], 3);
        EXPECT_EQ(status["skill_count"], 1);

        Json servers = answer("list_local_mcp_servers");
        ASSERT_EQ(servers.size(), 3u);
        EXPECT_EQ(servers[0]["name"], "one");
        EXPECT_EQ(servers[0]["description"], "stdio a" + mcp_mark);
        EXPECT_EQ(servers[1]["name"], "three" + mcp_mark);
        EXPECT_EQ(servers[2]["description"], "HTTP http://h/mcp");

        Json skills = answer("list_local_skills");
        ASSERT_EQ(skills.size(), 1u);
        EXPECT_EQ(skills[0]["label"], "Notes" + mark);
    }
}

// Renaming the device keeps the file: the bad byte is written back as U+FFFD, every other value as it was.
TEST_F(HomeBytes, RenamingKeepsTheRestOfTheFile) {
    home_.write("config.json", std::string(R"({"device":{"serverUrl":"u","deviceId":"d","deviceToken":"t"},)") +
                                   R"("skills":{"entries":{"notes":{"label":"N)" + kBad + R"("}}}})");
    Reply reply = run_command("update_local_device_name", R"({"name":"Desk"})");
    ASSERT_TRUE(reply.ok) << reply.json;
    Json written = Json::parse(norvanta::agent::read_file_bytes(home_.file("config.json")).value_or("null"));
    EXPECT_EQ(written["device"]["name"], "Desk");
    EXPECT_EQ(written["device"]["deviceToken"], "t");
    EXPECT_EQ(written["skills"]["entries"]["notes"]["label"], std::string("N") + kReplacement);
}

}  // namespace
