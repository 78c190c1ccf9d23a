// The application's command dispatcher: every call whose name has no "plugin:" prefix.
#pragma once

#include <QThreadPool>
#include <atomic>
#include <memory>

#include "core/command.h"
#include "framework/app.h"
#include "lib/app_host.h"

namespace norvanta {

// Every subsystem's bodies, by command name.
CommandRegistry build_command_registry();

// Runs the bodies: asynchronous ones on the app's pool; synchronous ones in call order on
// one serial worker, so that a body waiting on the agent service never freezes the window
// (the few that never wait run at once on the GUI thread when nothing is queued before them).
class AppDispatcher {
public:
    AppDispatcher(framework::App& app, CommandRegistry registry);
    ~AppDispatcher();
    bool handle(framework::Invoke& call);

private:
    framework::App& app_;
    FrameworkAppHost host_;
    CommandRegistry registry_;
    QThreadPool serial_;
    std::atomic<int> queued_{0};
};

// The dispatcher for the framework: takes one call, answers whether it knew the name.
bool app_invoke_handler(AppDispatcher& dispatcher, framework::Invoke& call);

}  // namespace norvanta
