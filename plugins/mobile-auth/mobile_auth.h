// Native Apple and Google sign-in on the desktop: the requests are read and dropped,
// and both sign-ins answer that they are not available here.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/decode.h"
#include "core/result.h"
#include "plugins/common/error.h"

namespace norvanta::mobile_auth {

struct AppleSignInRequest {
    std::string nonce;
};

struct GoogleSignInRequest {
    std::string serverClientId;
    std::string nonce;
};

struct SignInResponse {
    std::string idToken;
};

plugins::Error unsupported_platform_error(std::string_view message);

// The module's state: on the desktop an empty marker with the three operations.
struct MobileAuth {
    Status sign_in_with_apple(AppleSignInRequest request) const;
    Result<SignInResponse> sign_in_with_google(GoogleSignInRequest request) const;
    Status clear_google_credential_state() const;
};

}  // namespace norvanta::mobile_auth

namespace norvanta::decode {

template <>
struct RecordTraits<mobile_auth::AppleSignInRequest> {
    using R = mobile_auth::AppleSignInRequest;
    static constexpr std::string_view name = "AppleSignInRequest";
    static constexpr auto fields = std::make_tuple(field("nonce", &R::nonce));
};

template <>
struct RecordTraits<mobile_auth::GoogleSignInRequest> {
    using R = mobile_auth::GoogleSignInRequest;
    static constexpr std::string_view name = "GoogleSignInRequest";
    static constexpr auto fields =
        std::make_tuple(field("serverClientId", &R::serverClientId), field("nonce", &R::nonce));
};

template <>
struct RecordTraits<mobile_auth::SignInResponse> {
    using R = mobile_auth::SignInResponse;
    static constexpr std::string_view name = "SignInResponse";
    static constexpr auto fields = std::make_tuple(field("idToken", &R::idToken));
};

}  // namespace norvanta::decode
