/*
 * Registers three sign-in commands under their application names. Each handler builds a fresh
 * MobileAuth for its call and asks for ErrorStyle::Text, so a refusal is answered as one string
 * instead of an object with code and message.
 */
#include "mobile_auth/commands.h"

#include "plugins/mobile-auth/commands.h"

namespace norvanta {

void register_mobile_auth_commands(CommandRegistry& registry) {
    using namespace mobile_auth;
    registry.add("mobile_auth_sign_in_with_apple", CommandMode::Async, [](const CommandCall& call, AppHost&) {
        return sign_in_with_apple_command(MobileAuth{}, call, ErrorStyle::Text);
    });
    registry.add("mobile_auth_sign_in_with_google", CommandMode::Async, [](const CommandCall& call, AppHost&) {
        return sign_in_with_google_command(MobileAuth{}, call, ErrorStyle::Text);
    });
    registry.add("mobile_auth_clear_google_credential_state", CommandMode::Async, [](const CommandCall&, AppHost&) {
        return clear_google_credential_state_command(MobileAuth{}, ErrorStyle::Text);
    });
}

}  // namespace norvanta
