#include "plugins/mobile-auth/lib.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "plugins/mobile-auth/commands.h"

namespace norvanta {
namespace {

// Where setup registers the module's `MobileAuth`; the first one registered stays.
struct MobileAuthSlot {
    std::mutex mutex;
    std::optional<mobile_auth::MobileAuth> auth;
};

}  // namespace

framework::Module mobile_auth_module() {
    auto slot = std::make_shared<MobileAuthSlot>();
    framework::Module module;
    module.name = "mobile-auth";
    module.setup = [slot] {
        std::lock_guard lock(slot->mutex);
        if (!slot->auth) slot->auth.emplace();
    };
    module.invoke = [slot](const framework::ModuleCall& call, framework::ModuleResponder respond) {
        using namespace mobile_auth;
        if (call.command != "sign_in_with_apple" && call.command != "sign_in_with_google" &&
            call.command != "clear_google_credential_state")
            return false;
        std::thread([slot, call, respond = std::move(respond)] {
            std::optional<MobileAuth> auth;
            {
                std::lock_guard lock(slot->mutex);
                auth = slot->auth;
            }
            if (!auth) {
                std::fprintf(stderr, "mobile-auth: command called before the module was set up\n");
                std::abort();
            }
            CommandCall command{call.command, call.args, false};
            if (call.command == "sign_in_with_apple")
                respond(sign_in_with_apple_command(*auth, command, ErrorStyle::Object));
            else if (call.command == "sign_in_with_google")
                respond(sign_in_with_google_command(*auth, command, ErrorStyle::Object));
            else
                respond(clear_google_credential_state_command(*auth, ErrorStyle::Object));
        }).detach();
        return true;
    };
    return module;
}

}  // namespace norvanta
