// The application's command dispatcher: every call whose name has no "plugin:" prefix.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/command.h"
#include "framework/app.h"
#include "framework/work_pool.h"
#include "lib/app_host.h"

namespace norvanta {

// Every subsystem's bodies, by command name.
CommandRegistry build_command_registry();

// Runs the bodies, each as its mode says. Commands that are one request to the agent service
// send it from the GUI thread's event loop (no thread waits for the service; starting a service
// that does not answer its probe is left to a worker). Other commands that wait on the agent
// service each get a worker of their own (a hung or dead service holds up nobody but its own
// callers, and each call ends within its own time limit); other asynchronous ones run on the
// app's pool; serial ones in call order on one serial worker; those that run at once on the GUI
// thread when nothing is queued before them.
class AppDispatcher {
public:
    AppDispatcher(framework::App& app, CommandRegistry registry);
    bool handle(framework::Invoke& call);

private:
    // A command that is one request to the service: sent from the GUI thread's event loop.
    void send_to_agent(framework::Invoke& invoke, const CommandEntry& entry);

    // Runs `work` on the pool; when the system refuses the thread, answers the call with the
    // mode's error instead (the pool stays usable: later work gets a thread once there are some).
    void start(framework::WorkPool& pool, CommandMode mode, const framework::Responder& respond,
               std::function<void()> work);

    framework::App& app_;
    FrameworkAppHost host_;
    CommandRegistry registry_;
    framework::WorkPool& serial_;
    framework::WorkPool& agent_;
    std::atomic<int> queued_{0};
};

// The dispatcher for the framework: takes one call, answers whether it knew the name.
bool app_invoke_handler(AppDispatcher& dispatcher, framework::Invoke& call);

}  // namespace norvanta
