/*
 * Looks up a called command by name and runs its body where its mode says: on the calling thread,
 * the app's pool, the serial worker or the agent pool. Commands planned as one service request go
 * through send_service_request instead and take a worker only when it calls the fallback. Standard
 * exceptions from bodies and plans, and threads the system refuses, become rejections, so the
 * caller still gets an answer. The counter queued_ ties at-once and serial commands together so
 * that they keep their call order.
 */
#include "lib/dispatcher.h"

#include <chrono>
#include <exception>

#include "agent/commands.h"
#include "agent/service_call.h"
#include "agent/desktop/commands.h"
#include "desktop_auth/commands.h"
#include "journal/commands.h"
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
        // A RequestPlan can hold a Reply, so the rejection below serves as either outcome type.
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
    register_journal_commands(registry);
    register_agent_commands(registry);
    register_desktop_commands(registry);
    register_desktop_auth_commands(registry);
    register_mobile_auth_commands(registry);
    return registry;
}

namespace {

// Calls to the service mostly wait on a socket; a worker each, up to a bound far above what
// the page runs at once.
constexpr int kAgentThreads = 256;

bool is_agent_mode(CommandMode mode) {
    return mode == CommandMode::AgentRequest || mode == CommandMode::AgentStartThenRequest ||
           mode == CommandMode::AgentWorker;
}

// The answer to a call whose work got no thread.
Reply refused_thread_reply(CommandMode mode, const std::string& message) {
    const char* prefix = is_agent_mode(mode) ? "agentd_blocking_task_failed:" : "command_thread_failed:";
    return Reply::reject(prefix + message);
}

}  // namespace

// The app and its pools are held by reference, so `app` must outlive every call handled here.
AppDispatcher::AppDispatcher(framework::App& app, CommandRegistry registry)
    : app_(app),
      host_(app),
      registry_(std::move(registry)),
      // One thread that never expires runs serial work in call order.
      serial_(app.add_pool(1, std::chrono::milliseconds(0))),
      agent_(app.add_pool(kAgentThreads, std::chrono::seconds(30))) {}

void AppDispatcher::start(framework::WorkPool& pool, CommandMode mode, const framework::Responder& respond,
                          std::function<void()> work) {
    // `work` is gone after this move, so the refusal is answered through `respond`, which the
    // caller passes separately.
    Status started = pool.start(std::move(work));
    if (!started) respond(refused_thread_reply(mode, started.error()));
}

// False means the name is unknown and the call is left untouched; true means the command was
// taken, even if its answer comes later from a worker.
bool AppDispatcher::handle(framework::Invoke& invoke) {
    const CommandEntry* entry = registry_.entry(invoke.call.name);
    if (!entry) return false;
    // Copied because the worker lambdas hold the body past the end of this function.
    CommandBody body = entry->body;
    const CommandMode mode = entry->mode;
    switch (mode) {
    case CommandMode::AgentRequest:
    case CommandMode::AgentStartThenRequest: send_to_agent(invoke, *entry); return true;
    case CommandMode::AgentWorker:
        // The call is moved into the work but the responder is copied, since start() still needs
        // invoke.respond if the thread is refused.
        start(agent_, mode, invoke.respond, [this, body, call = std::move(invoke.call), respond = invoke.respond] {
            respond(run_body(body, call, host_));
        });
        return true;
    case CommandMode::Async:
        start(app_.pool(), mode, invoke.respond, [this, body, call = std::move(invoke.call), respond = invoke.respond] {
            respond(run_body(body, call, host_));
        });
        return true;
    case CommandMode::AtOnce:
    case CommandMode::Serial: break;
    }
    // An at-once command runs directly only when no serial work is counted. With one serial
    // command still running, queued_ is 1, and a "greet" that follows joins the serial queue
    // instead of overtaking it.
    if (queued_.load() == 0 && mode == CommandMode::AtOnce) {
        invoke.respond(run_body(body, invoke.call, host_));
        return true;
    }
    // Counted before start(), because the worker may finish and count down before start() returns.
    ++queued_;
    const framework::Responder respond = invoke.respond;
    start(
        serial_, mode,
        [this, respond](Reply refused) {
            --queued_;  // the work never runs
            respond(std::move(refused));
        },
        [this, body, call = std::move(invoke.call), respond] {
            // The count drops only after the answer is given, so an at-once call arriving in
            // between still queues behind this one.
            respond(run_body(body, call, host_));
            --queued_;
        });
    return true;
}

void AppDispatcher::send_to_agent(framework::Invoke& invoke, const CommandEntry& entry) {
    // The plan is made on the calling thread. When it yields a Reply, or throws and is rejected,
    // there is nothing to send and the call is answered here.
    RequestPlan plan = guarded<RequestPlan>([&] { return entry.plan(invoke.call); });
    if (auto* reply = std::get_if<Reply>(&plan)) {
        invoke.respond(std::move(*reply));
        return;
    }
    // Answered at once (e.g. no listener at the port): the answer goes out with the call.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared and atomic because the answer may come from a worker after this function
    // has returned.
    auto respond = [answered, respond = invoke.respond](Reply reply) {
        answered->store(true);
        respond(std::move(reply));
    };
    const CommandMode mode = entry.mode;
    // The last argument is the fallback: it gets the request back and lets a worker start the
    // service and send it. It uses the wrapped responder, so a refused thread also sets the flag.
    send_service_request(std::move(std::get<ServiceRequest>(plan)), respond,
                         [this, respond, mode](ServiceRequest request) {
                             start(agent_, mode, respond, [request = std::move(request), respond] {
                                 respond(guarded<Reply>([&] { return agent::start_and_send(request); }));
                             });
                         });
    if (!answered->load()) invoke.answer_later();
}

bool app_invoke_handler(AppDispatcher& dispatcher, framework::Invoke& call) { return dispatcher.handle(call); }

}  // namespace norvanta
