#include <gtest/gtest.h>

#include "agent/home.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using norvanta::agent::testing::TempHome;

namespace {

TEST(AgentHome, ResolvesFromTheEnvironment) {
    using O = std::optional<std::string>;
    struct Case {
        O norvanta_home, home, user_profile;
        std::string expected;
    } cases[] = {
        {O("  /data/agent home \t"), O("/home/u"), O(), "/data/agent home"},
        {O(" \t "), O("/home/u"), O(), "/home/u/.norvanta"},
        {O("rel/agent"), O("/home/u"), O(), "rel/agent"},
        {O(), O(), O(), "./.norvanta"},
        {O(), O(""), O("/profile"), ".norvanta"},
        {O(), O(), O("/profile"), "/profile/.norvanta"},
        {O(), O(" /spaced "), O(), " /spaced /.norvanta"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_agent_home(c.norvanta_home, c.home, c.user_profile), c.expected) << c.expected;
}

TEST(AgentHome, UnicodeEnvIgnoresInvalidUtf8) {
    ::setenv("NORVANTA_TEST_VAR", "ok\xff", 1);
    EXPECT_FALSE(unicode_env("NORVANTA_TEST_VAR"));
    ::setenv("NORVANTA_TEST_VAR", "fine", 1);
    EXPECT_EQ(unicode_env("NORVANTA_TEST_VAR"), std::optional<std::string>("fine"));
    ::unsetenv("NORVANTA_TEST_VAR");
}

std::string meta_text(const RuntimeMeta& meta) { return decode::encode_text(meta); }

TEST(RuntimeRecord, DecodesRuntimeJsonStrictly) {
    struct Case {
        const char* text;
        const char* expected;  // the record, or "fail"
    } cases[] = {
        {R"({"port":43111,"token":"t"})", R"({"port":43111,"token":"t","pid":null})"},
        {R"({"port":43111,"token":"t","pid":null})", R"({"port":43111,"token":"t","pid":null})"},
        {R"( {"port":43111,"token":"t","pid":123} )", R"({"port":43111,"token":"t","pid":123})"},
        {R"({"port":1,"token":"","other":[1,{}]})", R"({"port":1,"token":"","pid":null})"},
        {R"([43111,"t",null])", R"({"port":43111,"token":"t","pid":null})"},
        {R"({"port":0,"token":"t"})", R"({"port":0,"token":"t","pid":null})"},
        {R"(["t",43111,null])", "fail"},
        {R"([43111,"t"])", "fail"},
        {R"([43111,"t",null,1])", "fail"},
        {R"({"port":"43111","token":"t"})", "fail"},
        {R"({"port":70000,"token":"t"})", "fail"},
        {R"({"port":-1,"token":"t"})", "fail"},
        {R"({"port":43111.0,"token":"t"})", "fail"},
        {R"({"port":43111})", "fail"},
        {R"({"port":43111,"token":"t","pid":-5})", "fail"},
        {R"({"port":43111,"token":"t"} x)", "fail"},
        {R"({"port":43111,"token":"t","port":43112})", "fail"},
        {"", "fail"},
        {"null", "fail"},
    };
    for (const auto& c : cases) {
        auto meta = decode_runtime_meta_text(c.text);
        EXPECT_EQ(meta ? meta_text(*meta) : std::string("fail"), c.expected) << c.text;
    }
}

TEST(RuntimeRecord, FallsBackToTheDaemonSection) {
    struct Case {
        const char* config;
        const char* expected;
    } cases[] = {
        {"", R"({"port":43110,"token":"","pid":null})"},
        {R"({"daemon":{"port":43200,"authToken":"secret"}})", R"({"port":43200,"token":"secret","pid":null})"},
        {R"({"daemon":{"port":-1,"authToken":7}})", R"({"port":43110,"token":"","pid":null})"},
        {R"({"daemon":{"port":43200.5}})", R"({"port":43110,"token":"","pid":null})"},
        {R"({"daemon":{"port":"43200"}})", R"({"port":43110,"token":"","pid":null})"},
        {R"({"daemon":{"port":70000}})", R"({"port":43110,"token":"","pid":null})"},
        {R"({"daemon":{"port":0}})", R"({"port":0,"token":"","pid":null})"},
        {R"([{"daemon":{"port":43200}}])", R"({"port":43110,"token":"","pid":null})"},
        {"not json", R"({"port":43110,"token":"","pid":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(meta_text(runtime_meta_from_config_text(c.config)), c.expected) << c.config;
}

TEST(RuntimeRecord, ReadsTheHomeFiles) {
    TempHome home;
    EXPECT_EQ(meta_text(read_runtime_meta()), R"({"port":43110,"token":"","pid":null})");
    home.write("config.json", R"({"daemon":{"port":43200,"authToken":"c"}})");
    EXPECT_EQ(meta_text(read_runtime_meta()), R"({"port":43200,"token":"c","pid":null})");
    // a runtime.json that does not decode falls back to the configuration, port and token alike
    home.write("runtime.json", R"({"port":"43111","token":"r"})");
    EXPECT_EQ(meta_text(read_runtime_meta()), R"({"port":43200,"token":"c","pid":null})");
    home.write("runtime.json", R"({"port":43111,"token":"r","pid":9})");
    EXPECT_EQ(meta_text(read_runtime_meta()), R"({"port":43111,"token":"r","pid":9})");
    home.write("runtime.json", "{\"port\":43111,\"token\":\"r\xff\"}");
    EXPECT_EQ(meta_text(read_runtime_meta()), R"({"port":43200,"token":"c","pid":null})");
}

}  // namespace
