#include <gtest/gtest.h>

#include "agent/mcp_scan.h"
#include "agent/key_form.h"
#include "agent/url_mask.h"
#include "test_home.h"

using namespace norvanta;
using namespace norvanta::agent;

namespace {

std::string listed(const std::string& text) { return decode::encode_text(mcp_servers_from_text(text)); }

std::string record(const std::string& name, const std::string& description, bool enabled) {
    return R"({"name":")" + name + R"(","label":")" + name + R"(","description":)" + description + R"(,"enabled":)" +
           (enabled ? "true" : "false") +
           R"(,"source":"managed","slug":null,"owner":null,"version":null,"moderation":null,)"
           R"("installed_at":null,"runner":null,"runtime":null})";
}

TEST(McpScan, Cases) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "[]"},
        {"[]", "[]"},
        {R"({"mcpServers":[]})", "[]"},
        {R"({"servers":{}})", "[]"},
        // A byte that is not UTF-8 costs that character, never the file.
        {"{\"mcpServers\":{\"a\":{\"command\":\"x\xff\"}}}", "[" + record("a", "\"stdio x\xEF\xBF\xBD\"", true) + "]"},
        {R"({"mcpServers":{"b":{"command":"npx srv"},"a":{"url":"https://h/mcp","enabled":false}}})",
         "[" + record("a", R"("HTTP https://h/mcp")", false) + "," + record("b", R"("stdio npx srv")", true) + "]"},
        {R"({"mcpServers":{"a":{"url":"u","command":"c"}}})", "[" + record("a", R"("HTTP u")", true) + "]"},
        {R"({"mcpServers":{"a":{"command":["x"],"enabled":"false"}}})", "[" + record("a", "null", true) + "]"},
        {R"({"mcpServers":{"a":null,"b":7}})", "[" + record("a", "null", true) + "," + record("b", "null", true) + "]"},
        // A lone half of a surrogate pair (as the service's JSON writer escapes it) costs one character.
        {R"({"mcpServers":{"a\ud800":{"command":"x"},"b":{"command":"y \udc00"}}})",
         "[" + record("a\xEF\xBF\xBD", R"("stdio x")", true) + "," + record("b", "\"stdio y \xEF\xBF\xBD\"", true) +
             "]"},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.text), c.expected) << c.text;
}

TEST(McpScan, ReadsTheHomeFile) {
    norvanta::agent::testing::TempHome home;
    EXPECT_TRUE(read_local_mcp_servers().empty());
    home.write("mcp.json", R"({"mcpServers":{"z":{},"Z":{}}})");
    auto list = read_local_mcp_servers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Z");
}

TEST(McpScan, KeyFormsAreToldApartFromWordsAndVersions) {
    for (const char* key : {"sk-Ab12Cd34Ef56", "ghp_16C7e42F292c6912E7710c838347Ae178B4a", "AKIAIOSFODNN7EXAMPLE1a",
                            "0f8e2c4a-9b1d-4e3f-a2c5-7d6e8f9a0b1c", "a1b2c3d4e5f6a7b8c9d0", "xoxp-1234567890-abc",
                            "glpat-xxxxxxxx1xxxxxxx"}) {
        EXPECT_TRUE(looks_like_key(key)) << key;
    }
    for (const char* word :
         {"Taxes2024", "Mistral-7B-Instruct-v0.2", "NorvantaDesktop", "x86_64-linux-gnu", "en_US.UTF-8", "2024-06-01",
          "12345678901234567890", "sk-short1", "sk-nodigitsatall", "mcp", "", "abcdefghijklmnopqrstuvwxyz"}) {
        EXPECT_FALSE(looks_like_key(word)) << word;
    }
    EXPECT_EQ(percent_decoded("sk%2Dab%zz%4"), "sk-ab%zz%4");
}

TEST(McpScan, DescriptionsHideUrlSecrets) {
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://h/mcp", "https://h/mcp"},
        {"https://user:pass@h:8080/mcp?api_key=abc&mode=x#frag", "https://***@h:8080/mcp?api_key=***&mode=***#***"},
        {"https://h/mcp#access_token=t?x=1", "https://h/mcp#***"},
        {"https://h/mcp#", "https://h/mcp#"},
        {"https://h/mcp?flag&empty=", "https://h/mcp?flag&empty="},
        {"https://tok@h", "https://***@h"},
        {"h/mcp?k=v", "h/mcp?k=***"},
        {"https://h/api/sk-Ab12Cd34Ef56Gh78/mcp", "https://h/api/***/mcp"},
        {"https://h/api/sk%2DAb12Cd34Ef56Gh78/mcp?x", "https://h/api/***/mcp?x"},
        {"https://h/v1/0f8e2c4a-9b1d-4e3f-a2c5-7d6e8f9a0b1c/sse", "https://h/v1/***/sse"},
        {"https://h/t/AbCdEfGh12345678XyZ/", "https://h/t/***/"},
        {"https://h/home/jane/Documents/Taxes2024/Mistral-7B-Instruct-v0.2/mcp",
         "https://h/home/jane/Documents/Taxes2024/Mistral-7B-Instruct-v0.2/mcp"},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_url_secrets(c.url), c.shown) << c.url;
    EXPECT_EQ(listed(R"({"mcpServers":{"a":{"url":"https://u:p@h/x?token=s3cret"}}})"),
              "[" + record("a", R"("HTTP https://***@h/x?token=***")", true) + "]");
}

}  // namespace
