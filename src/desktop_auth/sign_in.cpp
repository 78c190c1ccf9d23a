#include "desktop_auth/sign_in.h"

#include <string_view>

#include "native/desktop_auth_bridge.h"
#include "native/text/utf8.h"

namespace norvanta::desktop_auth {

SignInBridge native_sign_in_bridge() {
    return SignInBridge{desktop_auth_macos_sign_in_with_apple, desktop_auth_macos_free_string};
}

Result<std::string> read_sign_in_reply(char* reply, const std::function<void(char*)>& free_string) {
    if (reply == nullptr) return fail("failed");
    std::string text = text::utf8_lossy(reply);
    free_string(reply);
    if (text.size() < 3) return fail("failed");
    std::string_view view(text);
    if (view.substr(0, 3) == "ok:") {
        std::string url(view.substr(3));
        if (text::trim_unicode_white_space(url).empty()) return fail("failed");
        return url;
    }
    if (view.substr(0, 4) == "err:") return fail(std::string(text::trim_unicode_white_space(view.substr(4))));
    return fail("failed");
}

Result<std::string> desktop_auth_sign_in_with_apple_blocking(const SignInBridge& bridge, const std::string& start_url,
                                                             const std::string& callback_scheme) {
    if (start_url.find('\0') != std::string::npos || callback_scheme.find('\0') != std::string::npos)
        return fail("failed");
    char* reply = bridge.sign_in(start_url.c_str(), callback_scheme.c_str());
    return read_sign_in_reply(reply, bridge.free_string);
}

}  // namespace norvanta::desktop_auth
