#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "agent/device_config.h"
#include "agent/home.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;
using namespace norvanta::agent::testing;

namespace {

std::string rejection(const Reply& reply) {
    return reply.ok ? "ok:" + reply.json : Json::parse(reply.json).get<std::string>();
}

std::string file_text(const std::string& path) { return read_file_bytes(path).value_or("<missing>"); }

TEST(DeviceName, RenamesAndRewritesSorted) {
    TempHome home;
    home.write("config.json",
               R"({"z":1,"device":{"serverUrl":"u","deviceId":"d","deviceToken":"t","name":"old"},"a":[],"m":{}})");
    ::chmod(home.file("config.json").c_str(), 0644);
    Reply reply = run_command("update_local_device_name", R"({"name":"  Desk PC \u3000"})");
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, R"({"name":"Desk PC","ok":true})");
    EXPECT_EQ(file_text(home.file("config.json")),
              "{\n  \"a\": [],\n  \"device\": {\n    \"deviceId\": \"d\",\n    \"deviceToken\": \"t\",\n"
              "    \"name\": \"Desk PC\",\n    \"serverUrl\": \"u\"\n  },\n  \"m\": {},\n  \"z\": 1\n}");
    struct stat info {};
    ASSERT_EQ(::stat(home.file("config.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DeviceName, RefusalsLeaveTheFileAlone) {
    TempHome home;
    struct Case {
        const char* config;  // nullptr: no file
        const char* name;
        const char* error;
    } cases[] = {
        {R"({"device":{"serverUrl":"u","deviceId":"d","deviceToken":"t"}})", " \t ", "device_name_required"},
        {nullptr, "n", "device_not_configured"},
        {"not json", "n", "device_not_configured"},
        {"[1]", "n", "device_not_configured"},
        {R"({"device":null})", "n", "device_config_invalid"},
        {R"({"device":[]})", "n", "device_config_invalid"},
        {R"({"device":{}})", "n", "device_not_configured"},
        {R"({"device":{"serverUrl":"u","deviceId":"d","deviceToken":""}})", "n", "device_not_configured"},
        {R"({"device":{"serverUrl":"u","deviceId":"d","deviceToken":5}})", "n", "device_not_configured"},
    };
    for (const auto& c : cases) {
        std::remove(home.file("config.json").c_str());
        if (c.config) home.write("config.json", c.config);
        Reply reply = run_command("update_local_device_name", Json{{"name", c.name}}.dump());
        EXPECT_EQ(rejection(reply), c.error) << (c.config ? c.config : "no file");
        EXPECT_EQ(file_text(home.file("config.json")), c.config ? c.config : "<missing>");
    }
}

TEST(DeviceName, UnreadableFileIsNeverRewritten) {
    TempHome home;
    // a config.json that is a folder cannot be read either
    home.write("config.json/inner", "x");
    EXPECT_EQ(rejection(run_command("update_local_device_name", R"({"name":"n"})")), "device_not_configured");
    EXPECT_EQ(file_text(home.file("config.json/inner")), "x");
    std::remove(home.file("config.json/inner").c_str());
    std::remove(home.file("config.json").c_str());
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from reading";
    const std::string config = R"({"device":{"serverUrl":"u","deviceId":"d","deviceToken":"t"}})";
    home.write("config.json", config);
    ::chmod(home.file("config.json").c_str(), 0200);
    EXPECT_EQ(rejection(run_command("update_local_device_name", R"({"name":"n"})")), "device_not_configured");
    ::chmod(home.file("config.json").c_str(), 0600);
    EXPECT_EQ(file_text(home.file("config.json")), config);
}

TEST(DeviceName, CreatesTheFolderAndReportsWriteFailures) {
    TempHome home;
    auto document = config_with_device_name(std::nullopt, "x");
    EXPECT_FALSE(document);
    EXPECT_TRUE(write_config_file(home.file("nested/deeper/config.json"), "{}"));
    EXPECT_EQ(file_text(home.file("nested/deeper/config.json")), "{}");
    home.write("blocker", "file");
    auto blocked = write_config_file(home.file("blocker/config.json"), "{}");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().rfind("config_dir_create_failed:", 0), 0u) << blocked.error();
}

}  // namespace
