#include "desktop_auth/commands.h"

#include "desktop_auth/sign_in.h"

namespace norvanta {

void register_desktop_auth_commands(CommandRegistry& registry) {
    // Asynchronous: the dispatcher runs it on a worker thread, which waits here until
    // the session window has been finished or closed.
    registry.add("desktop_auth_sign_in_with_apple", CommandMode::Async, [](const CommandCall& call, AppHost&) {
        auto request = read_command_argument<desktop_auth::DesktopAppleSignInRequest>(call, "payload");
        if (!request) return Reply::reject(request.error());
        Result<std::string> outcome = fail("failed");
        try {
            outcome = desktop_auth::desktop_auth_sign_in_with_apple_blocking(
                desktop_auth::native_sign_in_bridge(), request->startUrl, request->callbackScheme);
        } catch (...) {
            return Reply::reject("failed");
        }
        if (!outcome) return Reply::reject(outcome.error());
        return Reply::resolve(Json(outcome.value()));
    });
}

}  // namespace norvanta
