// Reading the bridge's reply and the command's argument handling, against a stand-in
// bridge.
#include <gtest/gtest.h>

#include "test_support/fake_host.h"

#include <cstdlib>
#include <cstring>

#include "core/command.h"
#include "desktop_auth/commands.h"
#include "desktop_auth/sign_in.h"

namespace norvanta::desktop_auth {
namespace {

char* native_copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string outcome(const Result<std::string>& result) { return result ? "url " + *result : "error " + result.error(); }

TEST(SignInReply, Mapping) {
    struct Case {
        std::string reply;
        std::string expected;
    };
    const Case cases[] = {
        {"ok:norvanta://auth/desktop/callback?code=x", "url norvanta://auth/desktop/callback?code=x"},
        {"ok:norvanta://cb ", "url norvanta://cb "},
        {"ok:  \t", "error failed"},
        {"ok:", "error failed"},
        {"err:cancelled", "error cancelled"},
        {"err: access_denied \n", "error access_denied"},
        {"err:", "error "},
        {"xx", "error failed"},
        {"", "error failed"},
        {"okay", "error failed"},
        {"ok:\xff", "url \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        int frees = 0;
        auto result = read_sign_in_reply(native_copy(c.reply), [&](char* t) {
            ++frees;
            std::free(t);
        });
        EXPECT_EQ(outcome(result), c.expected) << c.reply;
        EXPECT_EQ(frees, 1);
    }
    int frees = 0;
    EXPECT_EQ(outcome(read_sign_in_reply(nullptr, [&](char*) { ++frees; })), "error failed");
    EXPECT_EQ(frees, 0);
}

TEST(SignInBlocking, NulBytesNeverReachTheBridge) {
    int calls = 0;
    SignInBridge bridge{[&](const char*, const char*) {
                            ++calls;
                            return native_copy("ok:x");
                        },
                        [](char* t) { std::free(t); }};
    EXPECT_EQ(outcome(desktop_auth_sign_in_with_apple_blocking(bridge, std::string("https://a\0b", 11), "norvanta")),
              "error failed");
    EXPECT_EQ(outcome(desktop_auth_sign_in_with_apple_blocking(bridge, "https://a", std::string("nor\0", 4))),
              "error failed");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(outcome(desktop_auth_sign_in_with_apple_blocking(bridge, "https://a", "norvanta")), "url x");
}

using testing_support::FakeHost;

TEST(SignInCommand, ArgumentErrorsAndBridgeRefusals) {
    CommandRegistry registry;
    register_desktop_auth_commands(registry);
    const CommandBody* body = registry.find("desktop_auth_sign_in_with_apple");
    ASSERT_NE(body, nullptr);
    FakeHost host;
    const std::string prefix = "invalid args `payload` for command `desktop_auth_sign_in_with_apple`: ";
    struct Case {
        Json args;
        std::string expected;
    };
    const Case cases[] = {
        {Json::object(), prefix + "command desktop_auth_sign_in_with_apple missing required key payload"},
        {Json{{"payload", {{"startUrl", "https://a"}}}}, prefix + "missing field `callbackScheme`"},
        {Json{{"payload", Json::array({"https://a"})}},
         prefix + "invalid length 1, expected struct DesktopAppleSignInRequest with 2 elements"},
        // The bridge refuses these without opening anything (no display is needed).
        {Json{{"payload", {{"startUrl", ""}, {"callbackScheme", "norvanta"}}}}, "failed"},
        {Json{{"payload", {{"startUrl", "https://a.invalid/"}, {"callbackScheme", ""}}}}, "failed"},
        {Json{{"payload", Json::array({"not a url", "norvanta"})}}, "failed"},
        {Json{{"payload", {{"startUrl", "ftp://a.invalid/"}, {"callbackScheme", "norvanta"}}}}, "failed"},
    };
    for (const auto& c : cases) {
        Reply reply = (*body)(CommandCall{"desktop_auth_sign_in_with_apple", c.args, false}, host);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.json, json_string_literal(c.expected)) << c.args.dump();
    }
}

}  // namespace
}  // namespace norvanta::desktop_auth
