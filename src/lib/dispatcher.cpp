#include "lib/dispatcher.h"

#include <QRunnable>
#include <exception>

#include "agent/commands.h"
#include "agent/service_call.h"
#include "agent/desktop/commands.h"
#include "desktop_auth/commands.h"
#include "lib/agent_requests.h"
#include "lib/own_commands.h"
#include "mobile_auth/commands.h"
#include "shell/commands.h"

namespace norvanta {

namespace {

// A body's (or a plan's) outcome; an exception that escapes it rejects the call with its text.
template <class Outcome, class Work>
Outcome guarded(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return Reply::reject(e.what());
    }
}

Reply run_body(const CommandBody& body, const CommandCall& call, AppHost& host) {
    return guarded<Reply>([&] { return body(call, host); });
}

}  // namespace

CommandRegistry build_command_registry() {
    CommandRegistry registry;
    register_own_commands(registry);
    register_shell_commands(registry);
    register_agent_commands(registry);
    register_desktop_commands(registry);
    register_desktop_auth_commands(registry);
    register_mobile_auth_commands(registry);
    return registry;
}

std::set<std::string> agent_service_command_names() {
    CommandRegistry agent;
    register_agent_commands(agent);
    auto names = agent.names();
    return {names.begin(), names.end()};
}

AppDispatcher::AppDispatcher(framework::App& app, CommandRegistry registry)
    : app_(app), host_(app), registry_(std::move(registry)), agent_commands_(agent_service_command_names()) {
    serial_.setMaxThreadCount(1);
    serial_.setExpiryTimeout(-1);
    // Calls to the service mostly wait on a socket; a worker each, up to a bound far above
    // what the page runs at once.
    agent_.setMaxThreadCount(256);
}

AppDispatcher::~AppDispatcher() {
    serial_.waitForDone();
    agent_.waitForDone();
}

bool AppDispatcher::handle(framework::Invoke& invoke) {
    const CommandEntry* entry = registry_.entry(invoke.call.name);
    if (!entry) return false;
    CommandBody body = entry->body;
    if (agent_commands_.contains(invoke.call.name)) {
        if (entry->plan) {
            send_to_agent(invoke, *entry);
            return true;
        }
        agent_.start([this, body, call = std::move(invoke.call), respond = invoke.respond] {
            respond(run_body(body, call, host_));
        });
        return true;
    }
    if (entry->mode == CommandMode::Async) {
        app_.pool().start([this, body, call = std::move(invoke.call), respond = invoke.respond] {
            respond(run_body(body, call, host_));
        });
        return true;
    }
    if (queued_.load() == 0 && entry->mode == CommandMode::AtOnce) {
        invoke.respond(run_body(body, invoke.call, host_));
        return true;
    }
    ++queued_;
    serial_.start([this, body, call = std::move(invoke.call), respond = invoke.respond] {
        respond(run_body(body, call, host_));
        --queued_;
    });
    return true;
}

void AppDispatcher::send_to_agent(framework::Invoke& invoke, const CommandEntry& entry) {
    RequestPlan plan = guarded<RequestPlan>([&] { return entry.plan(invoke.call); });
    if (auto* reply = std::get_if<Reply>(&plan)) {
        invoke.respond(std::move(*reply));
        return;
    }
    // Answered at once (e.g. no listener at the port): the answer goes out with the call.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto respond = [answered, respond = invoke.respond](Reply reply) {
        answered->store(true);
        respond(std::move(reply));
    };
    send_service_request(std::move(std::get<ServiceRequest>(plan)), respond, [this, respond](ServiceRequest request) {
        agent_.start([request = std::move(request), respond] {
            respond(guarded<Reply>([&] { return agent::start_and_send(request); }));
        });
    });
    if (!answered->load()) invoke.answer_later();
}

bool app_invoke_handler(AppDispatcher& dispatcher, framework::Invoke& call) { return dispatcher.handle(call); }

}  // namespace norvanta
