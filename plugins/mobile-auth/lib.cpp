/*
 * Builds the sign-in module, whose hooks share one slot through a shared_ptr and so keep it alive
 * as long as any of them or a queued command exists. `setup` has to fill the slot before a
 * command's body runs; `start` moves the work to the application's pools. `invoke` looks the
 * command up by name and queues its body, which answers from a worker thread.
 */
#include "plugins/mobile-auth/lib.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "plugins/common/module_runner.h"
#include "plugins/mobile-auth/commands.h"

namespace norvanta {
namespace {

// Where setup registers the module's `MobileAuth`; the first one registered stays.
struct MobileAuthSlot {
    std::mutex mutex;
    std::optional<mobile_auth::MobileAuth> auth;
    plugins::ModuleRunner runner;
};

using MobileAuthCommand = Reply (*)(const mobile_auth::MobileAuth&, const CommandCall&);

// The module's commands by name; a module command rejects with the error record itself.
constexpr std::pair<std::string_view, MobileAuthCommand> kCommands[] = {
    {"sign_in_with_apple",
     [](const mobile_auth::MobileAuth& auth, const CommandCall& call) {
         return mobile_auth::sign_in_with_apple_command(auth, call, mobile_auth::ErrorStyle::Object);
     }},
    {"sign_in_with_google",
     [](const mobile_auth::MobileAuth& auth, const CommandCall& call) {
         return mobile_auth::sign_in_with_google_command(auth, call, mobile_auth::ErrorStyle::Object);
     }},
    {"clear_google_credential_state",
     [](const mobile_auth::MobileAuth& auth, const CommandCall&) {
         return mobile_auth::clear_google_credential_state_command(auth, mobile_auth::ErrorStyle::Object);
     }},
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
    module.start = [slot](framework::App& app) { return slot->runner.attach(app); };
    module.invoke = [slot](const framework::ModuleCall& call, framework::ModuleResponder respond) {
        MobileAuthCommand body = framework::module_command(kCommands, call.command);
        // An unknown name returns false without using `respond`.
        if (!body) return false;
        slot->runner.run(
            [slot, body, call, respond] {
                std::optional<mobile_auth::MobileAuth> auth;
                {
                    // The lock covers only the copying. Held during the command, it would make
                    // other commands wait for a whole sign-in.
                    std::lock_guard lock(slot->mutex);
                    auth = slot->auth;
                }
                if (!auth) {
                    std::fprintf(stderr, "mobile-auth: command called before the module was set up\n");
                    // Ends the whole process, not just this command.
                    std::abort();
                }
                respond(body(*auth, CommandCall{call.command, call.args, false}));
            },
            respond);
        return true;
    };
    return module;
}

}  // namespace norvanta
