/*
 * Runs the sign-in commands: each reads its `payload` argument if it has one, calls `MobileAuth`
 * and turns the result into a reply. A bad argument ends the command before `MobileAuth` is
 * called, and rejects as text whatever the style. The style decides only how an error from
 * `MobileAuth` itself is written.
 */
#include "plugins/mobile-auth/commands.h"

namespace norvanta::mobile_auth {
namespace {

Reply reject(const plugins::Error& error, ErrorStyle style) {
    return style == ErrorStyle::Object ? plugins::reject_with_error(error)
                                       : Reply::reject(plugins::plugin_error_to_text(error));
}

template <class T>
Reply answer(const Result<T>& result, ErrorStyle style) {
    if (!result) return reject(result.failure(), style);
    // Unit carries no data to encode, so a command without a result answers with JSON null.
    if constexpr (std::is_same_v<T, Unit>) return Reply::resolve_text("null");
    else return Reply::resolve_record(*result);
}

}  // namespace

Reply sign_in_with_apple_command(const MobileAuth& auth, const CommandCall& call, ErrorStyle style) {
    auto request = read_command_argument<AppleSignInRequest>(call, "payload");
    if (!request) return Reply::reject(request.error());
    return answer(auth.sign_in_with_apple(std::move(request).value()), style);
}

Reply sign_in_with_google_command(const MobileAuth& auth, const CommandCall& call, ErrorStyle style) {
    auto request = read_command_argument<GoogleSignInRequest>(call, "payload");
    if (!request) return Reply::reject(request.error());
    return answer(auth.sign_in_with_google(std::move(request).value()), style);
}

Reply clear_google_credential_state_command(const MobileAuth& auth, ErrorStyle style) {
    return answer(auth.clear_google_credential_state(), style);
}

}  // namespace norvanta::mobile_auth
