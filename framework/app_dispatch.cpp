// Page calls to the application and its modules, their replies, and events to the pages.
#include "framework/app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>

#include "core/peer_json.h"
#include "framework/access.h"
#include "framework/app_impl.h"
#include "framework/asset_cache.h"
#include "framework/app_page.h"
#include "framework/caller_document.h"
#include "framework/page_scripts.h"
#include "framework/permission_requests.h"
#include "framework/scheme.h"
#include "framework/tray.h"

namespace norvanta::framework {

namespace {

bool on_gui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

struct ReplyState {
    QPointer<PageBridge> bridge;
    std::uint64_t generation = 0;
    double call_id;
    std::string name;
    std::shared_ptr<std::atomic<int>> in_flight;
    std::shared_ptr<HeldAnswer> held;  // the call's own return value, while it is being taken
    std::atomic<bool> answered{false};

    void answer(const Reply& reply) {
        if (answered.exchange(true)) return;
        // An answer given while nothing else is queued for the pages goes out at once: with the
        // call's own return value while the call is still being taken (its document is then
        // the current one), else as a reply from the GUI thread. Otherwise it queues behind what
        // is there, so the page sees replies and events in the order they were given. Either
        // way it reaches only the document that made the call.
        const bool gui = on_gui_thread();
        if (in_flight->load() == 0) {
            if (held && held->keep(reply.ok, reply.json)) return;
            if (gui) {
                if (bridge) bridge->send_reply(generation, call_id, reply.ok, reply.json);
                return;
            }
        }
        post_page_work(in_flight,
                       [bridge = bridge, generation = generation, id = call_id, ok = reply.ok, json = reply.json] {
                           if (bridge) bridge->send_reply(generation, id, ok, json);
                       });
    }
    ~ReplyState() {
        if (!answered) answer(Reply::reject("Command " + name + " ended without an answer"));
    }
};

}  // namespace

// Runs `work` on the GUI thread after everything already queued for the pages; `in_flight`
// counts such work until it has run.
void post_page_work(const std::shared_ptr<std::atomic<int>>& in_flight, std::function<void()> work) {
    in_flight->fetch_add(1);
    bool posted = post_to_gui([in_flight, work = std::move(work)] {
        in_flight->fetch_sub(1);
        work();
    });
    if (!posted) in_flight->fetch_sub(1);
}

Responder make_responder(PageBridge* bridge, double call_id, std::string name,
                         std::shared_ptr<std::atomic<int>> in_flight) {
    auto state = std::make_shared<ReplyState>();
    state->bridge = bridge;
    state->generation = bridge ? bridge->generation() : 0;
    state->held = bridge ? bridge->taking() : nullptr;
    state->call_id = call_id;
    state->name = std::move(name);
    state->in_flight = std::move(in_flight);
    return [state](Reply reply) { state->answer(reply); };
}

void App::Impl::dispatch(PageBridge& bridge, const std::string& name, const std::string& args_json, double call_id) {
    Responder respond = make_responder(&bridge, call_id, name, page_work);
    const QUrl url = bridge.page()->url();
    Caller caller{url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(), bridge.window_label(),
                  bridge.last_key_matched()};
    if (auto refusal = refuse_call(name, caller, context.module_command_allowed)) {
        respond(Reply::reject(*refusal));
        return;
    }
    // Arguments nested deeper than any command reads are refused before anything walks them.
    if (json_nesting_exceeds(args_json, kMaxArgumentNesting)) {
        respond(Reply::reject("invalid args for command `" + name + "`: nested deeper than " +
                              std::to_string(kMaxArgumentNesting) + " levels"));
        return;
    }
    auto parsed = parse_json(args_json);
    // A lone surrogate escape (half of a pair, as the page's JSON writer escapes it) is one
    // unreadable character in its value, as the engine's own reader takes it: never the call.
    if (!parsed)
        if (auto replaced = lone_surrogate_escapes_replaced(args_json)) parsed = parse_json(*replaced);
    bool bytes_payload = !parsed.has_value();
    Json args = parsed ? std::move(*parsed) : Json::object();
    if (args.is_null()) args = Json::object();

    if (auto key = split_module_key(name)) {
        if (key->module == "event") {
            handle_event_command(bridge, key->command, args, respond);
            return;
        }
        for (auto& module : modules) {
            if (module.name != key->module) continue;
            // The arguments move to the module.
            ModuleCall module_call{key->command, std::move(args),
                                   [page = QPointer<PageBridge>(&bridge), generation = bridge.generation()] {
                                       return is_current_document(page, generation);
                                   }};
            module_call.run_in_caller = [page = QPointer<PageBridge>(&bridge), generation = bridge.generation()](
                                            const std::string& script, std::function<void(ScriptResult)> done) {
                run_in_document(page, generation, script, std::move(done));
            };
            module_call.save_from_caller = [page = QPointer<PageBridge>(&bridge), generation = bridge.generation()](
                                               const std::string& url, std::function<void(Result<std::string>)> done) {
                save_in_document(page, generation, url, std::move(done));
            };
            if (auto* app_page = dynamic_cast<AppPage*>(bridge.page())) {
                module_call.opener_may_open = [input = QPointer<WindowInput>(app_page->input())] {
                    return !input || input->opener_may_open();
                };
            }
            if (module.invoke && module.invoke(module_call, respond)) return;
            break;
        }
        respond(Reply::reject(not_found_text(name)));
        return;
    }
    Invoke call{CommandCall{name, std::move(args), bytes_payload}, respond, bridge.window_label(),
                [held = bridge.taking()] {
                    if (held) held->decline();
                }};
    if (!handler || !handler(*app, call)) respond(Reply::reject(not_found_text(name)));
}

void App::Impl::handle_event_command(PageBridge& bridge, const std::string& command, const Json& args,
                                     const Responder& respond) {
    if (command == "listen") {
        auto event = args.find("event");
        auto handler_id = args.find("handler");
        if (event == args.end() || !event->is_string() || handler_id == args.end() || !handler_id->is_number()) {
            respond(Reply::reject("invalid args for command `listen`: expected `event` and `handler`"));
            return;
        }
        const std::string name = event->get<std::string>();
        auto id = bridge.add_listener(name, handler_id->get<double>());
        respond(Reply::resolve(Json(id)));
        // Events kept for the first listener follow the reply.
        QPointer<PageBridge> target(&bridge);
        post_page_work(page_work, [this, target, name] {
            if (!target) return;
            for (auto it = held_events.begin(); it != held_events.end();) {
                if (it->first == name && target->deliver(it->first, it->second)) it = held_events.erase(it);
                else ++it;
            }
        });
        return;
    }
    if (command == "unlisten") {
        auto event_id = args.find("eventId");
        if (event_id != args.end() && event_id->is_number_integer())
            bridge.remove_listener(event_id->get<std::int64_t>());
        respond(Reply::resolve(Json(nullptr)));
        return;
    }
    respond(Reply::reject(not_found_text("plugin:event|" + command)));
}

void App::emit(const std::string& event, const std::string& payload_json) {
    post_page_work(d_->page_work, [this, event, payload_json] {
        for (auto& bridge : d_->bridges)
            if (bridge) bridge->deliver(event, payload_json);
    });
}

void App::emit_when_listened(const std::string& event, const std::string& payload_json) {
    post_page_work(d_->page_work, [this, event, payload_json] {
        bool delivered = false;
        for (auto& bridge : d_->bridges)
            if (bridge && bridge->deliver(event, payload_json)) delivered = true;
        if (!delivered) d_->held_events.emplace_back(event, payload_json);
    });
}

}  // namespace norvanta::framework
