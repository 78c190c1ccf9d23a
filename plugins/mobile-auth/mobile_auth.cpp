/*
 * Answers both native sign-ins with an unsupported_platform error, without looking at the request,
 * while clearing the credential state succeeds.
 */
#include "plugins/mobile-auth/mobile_auth.h"

namespace norvanta::mobile_auth {

plugins::Error unsupported_platform_error(std::string_view message) {
    return plugins::plugin_error("unsupported_platform", message);
}

Status MobileAuth::sign_in_with_apple(AppleSignInRequest) const {
    return unsupported_platform_error("Apple native sign-in is only available on iOS");
}

Result<SignInResponse> MobileAuth::sign_in_with_google(GoogleSignInRequest) const {
    return unsupported_platform_error("Google native sign-in is only available on Android");
}

// Succeeds because no credential state is kept here, so nothing has to be cleared.
Status MobileAuth::clear_google_credential_state() const { return ok_status(); }

}  // namespace norvanta::mobile_auth
