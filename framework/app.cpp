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

#include "framework/access.h"
#include "framework/app_impl.h"
#include "framework/asset_cache.h"
#include "framework/app_page.h"
#include "framework/page_scripts.h"
#include "framework/permission_requests.h"
#include "framework/scheme.h"
#include "framework/tray.h"

namespace norvanta::framework {

namespace {

bool post_to_gui(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

std::string random_key() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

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
    std::atomic<bool> answered{false};

    void answer(const Reply& reply) {
        if (answered.exchange(true)) return;
        // An answer given on the GUI thread while nothing else is queued for the pages goes out
        // at once (with the call's own return value when the call is still being taken);
        // otherwise it queues behind what is there, so the page sees replies and events in the
        // order they were given. Either way it reaches only the document that made the call.
        if (on_gui_thread() && in_flight->load() == 0) {
            if (bridge && !bridge->keep_reply(call_id, reply.ok, reply.json))
                bridge->send_reply(generation, call_id, reply.ok, reply.json);
            return;
        }
        post_page_work(in_flight, [bridge = bridge, generation = generation, id = call_id, ok = reply.ok,
                                   json = reply.json] {
            if (bridge) bridge->send_reply(generation, id, ok, json);
        });
    }
    ~ReplyState() {
        if (!answered) answer(Reply::reject("Command " + name + " ended without an answer"));
    }
};

}  // namespace

Responder make_responder(PageBridge* bridge, double call_id, std::string name,
                         std::shared_ptr<std::atomic<int>> in_flight) {
    auto state = std::make_shared<ReplyState>();
    state->bridge = bridge;
    state->generation = bridge ? bridge->generation() : 0;
    state->call_id = call_id;
    state->name = std::move(name);
    state->in_flight = std::move(in_flight);
    return [state](Reply reply) { state->answer(reply); };
}

// ---- builder ----

AppBuilder& AppBuilder::module(Module module) {
    modules_.push_back(std::move(module));
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Result<std::unique_ptr<App>> AppBuilder::build(int argc, char** argv, AppContext context) {
    if (QCoreApplication::instance()) return fail("an application already exists in this process");
    auto impl = std::make_unique<App::Impl>();
    for (int i = 0; i < argc; ++i) impl->arguments.emplace_back(argv[i] ? argv[i] : "");
    impl->program_name = argc > 0 && argv[0] ? argv[0] : "norvanta";
    impl->qt_argv[0] = impl->program_name.data();
    impl->context = std::move(context);
    impl->modules = std::move(modules_);
    impl->handler = std::move(handler_);
    impl->setup = std::move(setup_);
    impl->invoke_key = random_key();

    register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QString::fromStdString(impl->context.identifier));
    QCoreApplication::setApplicationVersion(QString::fromStdString(impl->context.version));
    QGuiApplication::setDesktopFileName(QStringLiteral("norvanta"));
    impl->qapp = std::make_unique<QApplication>(impl->qt_argc, impl->qt_argv);
    impl->pool.setMaxThreadCount(std::max(32, QThread::idealThreadCount() * 4));

    auto app = std::make_unique<App>(std::move(impl));
    auto& d = app->impl();
    for (auto& module : d.modules)
        if (module.setup) module.setup();
    for (auto& module : d.modules) {
        if (module.start && !module.start(*app)) {
            d.launch_ended = true;
            break;
        }
    }
    return app;
}

// ---- app ----

App::App(std::unique_ptr<Impl> impl) : d_(std::move(impl)) { d_->app = this; }
App::~App() = default;

App::Impl::~Impl() {
    pool.waitForDone(2000);
    trays.clear();
    for (auto& [label, view] : windows) delete view;
    windows.clear();
    delete profile;
    profile = nullptr;
}

QWebEngineProfile& App::Impl::ensure_profile() {
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("main"));
        scheme_handler = new AssetSchemeHandler(with_asset_cache(context.serve_asset), profile);
        profile->installUrlSchemeHandler(QByteArray(kAppScheme.data(), qsizetype(kAppScheme.size())), scheme_handler);
    }
    return *profile;
}

void App::Impl::create_window(const WindowSpec& spec) {
    auto* view = new QWebEngineView();
    auto* page = new AppPage(&ensure_profile(), view);
    install_permission_requests(page);

    std::vector<std::string> scripts;
    for (const auto& module : modules) scripts.push_back(module.page_script);
    QWebEngineScript script;
    script.setName(QStringLiteral("norvanta"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromStdString(
        compose_page_scripts(PageScriptConfig{spec.label, invoke_key, "linux", "linux"}, scripts)));
    page->scripts().insert(script);

    auto* channel = new QWebChannel(page);
    auto* bridge = new PageBridge(page, spec.label, invoke_key,
                                  [this](PageBridge& b, const std::string& name, const std::string& args, double id) {
                                      dispatch(b, name, args, id);
                                  });
    channel->registerObject(QStringLiteral("norvanta"), bridge);
    page->set_bridge(bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    bridges.emplace_back(bridge);

    view->setPage(page);
    view->setWindowTitle(QString::fromStdString(spec.title));
    view->resize(spec.width, spec.height);
    view->setMinimumSize(spec.min_width, spec.min_height);
    if (spec.centered) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            view->move(area.center() - QPoint(spec.width / 2, spec.height / 2));
        }
    }
    std::string path = spec.page == "index.html" ? "/" : "/" + spec.page;
    view->load(QUrl(QString::fromStdString(std::string(kAppScheme) + "://" + std::string(kAppHost) + path)));
    windows[spec.label] = view;
    if (spec.visible) view->show();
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
            if (module.invoke && module.invoke(ModuleCall{key->command, args}, respond)) return;
            break;
        }
        respond(Reply::reject(not_found_text(name)));
        return;
    }
    Invoke call{CommandCall{name, std::move(args), bytes_payload}, respond, bridge.window_label()};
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
        if (event_id != args.end() && event_id->is_number_integer()) bridge.remove_listener(event_id->get<std::int64_t>());
        respond(Reply::resolve(Json(nullptr)));
        return;
    }
    respond(Reply::reject(not_found_text("plugin:event|" + command)));
}

int App::run() {
    if (d_->launch_ended) return 0;
    QTimer::singleShot(0, d_->qapp.get(), [this] {
        for (const auto& spec : d_->context.windows) d_->create_window(spec);
        if (d_->setup) {
            Status status = d_->setup(*this);
            if (!status) {
                std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
                std::fflush(stderr);
                QCoreApplication::exit(101);
            }
        }
    });
    return d_->qapp->exec();
}

void App::shutdown() {
    d_->trays.clear();
    for (auto& [label, view] : d_->windows) delete view;
    d_->windows.clear();
    delete d_->profile;
    d_->profile = nullptr;
    d_->pool.waitForDone(2000);
}

void App::exit(int code) {
    post_to_gui([code] { QCoreApplication::exit(code); });
}

const AppContext& App::context() const { return d_->context; }
const std::vector<std::string>& App::arguments() const { return d_->arguments; }

bool App::manage_any(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard guard(d_->state_mutex);
    return d_->states.emplace(type, std::move(value)).second;
}

void* App::state_any(std::type_index type) {
    std::lock_guard guard(d_->state_mutex);
    auto it = d_->states.find(type);
    return it == d_->states.end() ? nullptr : it->second.get();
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

bool App::on_main_thread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void App::run_on_main_thread(const std::function<void()>& work) {
    if (on_main_thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(d_->qapp.get(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void App::post_to_main_thread(std::function<void()> work) { post_to_gui(std::move(work)); }

QWebEngineView* App::webview(const std::string& label) {
    auto it = d_->windows.find(label);
    return it == d_->windows.end() ? nullptr : it->second;
}

bool App::show_window(const std::string& label) {
    bool exists = false;
    run_on_main_thread([&] {
        if (auto* view = webview(label)) {
            exists = true;
            view->show();
        }
    });
    return exists;
}

bool App::focus_window(const std::string& label) {
    bool exists = false;
    run_on_main_thread([&] {
        if (auto* view = webview(label)) {
            exists = true;
            view->raise();
            view->activateWindow();
        }
    });
    return exists;
}

Status App::add_tray(TraySpec spec) {
    if (d_->trays.count(spec.id)) return fail("a tray icon with id " + spec.id + " already exists");
    TrayHandler handler = std::move(spec.on_item);
    auto tray = std::make_unique<TrayIcon>(spec.id, spec.icon, [this, handler](const std::string& item) {
        if (handler) handler(*this, item);
    });
    tray->set_menu(spec.items);
    d_->trays.emplace(spec.id, std::move(tray));
    return ok_status();
}

bool App::has_tray(const std::string& id) const { return d_->trays.count(id) > 0; }

Status App::set_tray_menu(const std::string& id, const std::vector<TrayItem>& items) {
    auto it = d_->trays.find(id);
    if (it == d_->trays.end()) return fail("tray not found: " + id);
    it->second->set_menu(items);
    return ok_status();
}

std::optional<std::vector<TrayItem>> App::tray_menu(const std::string& id) const {
    auto it = d_->trays.find(id);
    if (it == d_->trays.end()) return std::nullopt;
    return it->second->items();
}

QThreadPool& App::pool() { return d_->pool; }
QWebEngineProfile& App::profile() { return d_->ensure_profile(); }

}  // namespace norvanta::framework
