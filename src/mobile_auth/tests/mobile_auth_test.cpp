// The six sign-in commands of the desktop: exact refusals, as texts and as objects.
#include <gtest/gtest.h>

#include "test_support/fake_host.h"

#include <condition_variable>
#include <mutex>

#include "mobile_auth/commands.h"
#include "plugins/mobile-auth/lib.h"

namespace norvanta {
namespace {

using testing_support::FakeHost;

// One call and its exact answer. The json field is compared as text, so key order and spacing
// count, and a plain string must be written with its JSON quotes.
struct Case {
    std::string command;
    Json args;
    bool ok;
    std::string json;
};

// Looks each command up in the registry and runs its body directly, so the answer is there when
// the call returns.
TEST(MobileAuthCommands, ApplicationCommandsAnswerWithTexts) {
    CommandRegistry registry;
    register_mobile_auth_commands(registry);
    FakeHost host;
    // The common start of the four answers for arguments that can't be read; only the reason after
    // the colon differs.
    const std::string google_args = "invalid args `payload` for command `mobile_auth_sign_in_with_google`: ";
    // A payload may be an object or an array in field order: ["client", "nonce"] is read and gets
    // as far as the platform refusal, while one element or three fail in reading, each with its
    // own text. The unknown key "extra" causes no error.
    const Case cases[] = {
        {"mobile_auth_sign_in_with_apple",
         {{"payload", {{"nonce", "ab"}, {"extra", 1}}}},
         false,
         json_string_literal("[unsupported_platform] Apple native sign-in is only available on iOS")},
        {"mobile_auth_sign_in_with_google",
         {{"payload", Json::array({"client", "nonce"})}},
         false,
         json_string_literal("[unsupported_platform] Google native sign-in is only available on Android")},
        {"mobile_auth_sign_in_with_google", Json::object(), false,
         json_string_literal(google_args + "command mobile_auth_sign_in_with_google missing required key payload")},
        {"mobile_auth_sign_in_with_google",
         {{"payload", {{"serverClientId", "c"}}}},
         false,
         json_string_literal(google_args + "missing field `nonce`")},
        {"mobile_auth_sign_in_with_google",
         {{"payload", Json::array({"c"})}},
         false,
         json_string_literal(google_args + "invalid length 1, expected struct GoogleSignInRequest with 2 elements")},
        {"mobile_auth_sign_in_with_google",
         {{"payload", Json::array({"c", "n", "x"})}},
         false,
         json_string_literal(google_args + "invalid length 3, expected fewer elements in array")},
        {"mobile_auth_clear_google_credential_state", Json::object(), true, "null"},
    };
    for (const auto& c : cases) {
        const CommandBody* body = registry.find(c.command);
        // Stops the test here, since the pointer is dereferenced next.
        ASSERT_NE(body, nullptr) << c.command;
        Reply reply = (*body)(CommandCall{c.command, c.args, false}, host);
        EXPECT_EQ(reply.ok, c.ok) << c.command;
        EXPECT_EQ(reply.json, c.json) << c.command;
    }
}

// Turns the module's callback interface into a plain call: it passes a callback that stores the
// reply, then waits until the reply is there. The callback may run on another thread or inside
// invoke itself.
Reply call_module(framework::Module& module, const std::string& command, const Json& args) {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Reply> answer;
    EXPECT_TRUE(module.invoke(framework::ModuleCall{command, args}, [&](Reply r) {
        std::lock_guard lock(mutex);
        answer = r;
        done.notify_all();
    }));
    // Locked only after invoke has returned, because a callback run inside invoke takes the same
    // mutex and would otherwise deadlock.
    std::unique_lock lock(mutex);
    // The predicate covers a reply that came before the wait began, and spurious wake-ups.
    done.wait_for(lock, std::chrono::seconds(10), [&] { return answer.has_value(); });
    // The substitute text equals no expected answer, so a timeout fails the comparison in the
    // caller.
    return answer.value_or(Reply{false, "timed out"});
}

TEST(MobileAuthModule, ModuleCommandsAnswerWithObjects) {
    framework::Module module = mobile_auth_module();
    EXPECT_EQ(module.name, "mobile-auth");
    // Set up twice on purpose: the cases below must still get their normal answers after a
    // repeated setup.
    module.setup();
    module.setup();
    // Here the commands have no "mobile_auth_" prefix and platform refusals are objects with code
    // and message. Arguments that can't be read are still answered with a plain string.
    const Case cases[] = {
        {"sign_in_with_apple",
         {{"payload", {{"nonce", "n"}}}},
         false,
         R"({"code":"unsupported_platform","message":"Apple native sign-in is only available on iOS"})"},
        {"sign_in_with_google",
         {{"payload", {{"serverClientId", "c"}, {"nonce", "n"}}}},
         false,
         R"({"code":"unsupported_platform","message":"Google native sign-in is only available on Android"})"},
        {"sign_in_with_apple", Json::object(), false,
         json_string_literal("invalid args `payload` for command `sign_in_with_apple`: command sign_in_with_apple "
                             "missing required key payload")},
        {"clear_google_credential_state", Json::object(), true, "null"},
    };
    for (const auto& c : cases) {
        Reply reply = call_module(module, c.command, c.args);
        EXPECT_EQ(reply.ok, c.ok) << c.command;
        EXPECT_EQ(reply.json, c.json) << c.command;
    }
    // An unknown command is reported through the return value of invoke, so the callback has
    // nothing to do.
    EXPECT_FALSE(module.invoke(framework::ModuleCall{"sign_in_with_github", Json::object()}, [](Reply) {}));
}

}  // namespace
}  // namespace norvanta
