// Desktop sign-in: runs the web-authentication session through the native bridge and
// reads its "ok:"/"err:" reply into the callback URL or the error text.
#pragma once

#include <functional>
#include <string>
#include <tuple>

#include "core/decode.h"
#include "core/result.h"

namespace norvanta::desktop_auth {

struct DesktopAppleSignInRequest {
    std::string startUrl;
    std::string callbackScheme;
};

// The bridge's two functions (tests substitute their own).
struct SignInBridge {
    std::function<char*(const char*, const char*)> sign_in;
    std::function<void(char*)> free_string;
};

SignInBridge native_sign_in_bridge();

// The reply text read: the callback URL, or the error text to reject with. A null reply
// is "failed" and is not released; any other reply is copied and released at once.
Result<std::string> read_sign_in_reply(char* reply, const std::function<void(char*)>& free_string);

// The blocking part: calls the bridge (which returns when the session has ended).
Result<std::string> desktop_auth_sign_in_with_apple_blocking(const SignInBridge& bridge, const std::string& start_url,
                                                             const std::string& callback_scheme);

}  // namespace norvanta::desktop_auth

template <>
struct norvanta::decode::RecordTraits<norvanta::desktop_auth::DesktopAppleSignInRequest> {
    using R = desktop_auth::DesktopAppleSignInRequest;
    static constexpr std::string_view name = "DesktopAppleSignInRequest";
    static constexpr auto fields =
        std::make_tuple(field("startUrl", &R::startUrl), field("callbackScheme", &R::callbackScheme));
};
