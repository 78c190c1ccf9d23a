// Start-up and shutdown of the application, its threads and its stored states. Page calls
// and replies are in app_dispatch.cpp, windows and tray in app_windows.cpp.
#include "framework/app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSessionManager>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "framework/access.h"
#include "framework/app_impl.h"
#include "framework/asset_cache.h"
#include "framework/display_loss.h"
#include "framework/app_page.h"
#include "framework/page_scripts.h"
#include "framework/permission_requests.h"
#include "framework/scheme.h"
#include "framework/tray.h"
#include "framework/work_pool.h"
#include "log/log.h"

namespace norvanta::framework {

bool post_to_gui(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

namespace {

std::string random_key() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

}  // namespace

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
    // The desktop sees the package name (the tray item's id and title); the web profile's
    // folders are named after the identifier on their own (ensure_profile).
    const std::string desktop_name = impl->context.package_name.empty() ? "norvanta" : impl->context.package_name;
    QCoreApplication::setApplicationName(QString::fromStdString(desktop_name));
    QCoreApplication::setApplicationVersion(QString::fromStdString(impl->context.version));
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktop_name));
    impl->qapp = std::make_unique<QApplication>(impl->qt_argc, impl->qt_argv);
    impl->pool.set_max_threads(std::max(32, QThread::idealThreadCount() * 4));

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
    trays.clear();
    for (auto& [label, view] : windows) delete view;
    windows.clear();
    delete profile;
    profile = nullptr;
}

namespace {

constexpr std::string_view kAppLogTarget = "norvanta_framework::app";

// One application per process: its quit request is the process's.
std::atomic<bool> g_quit_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers read the flag");

// How long running work and the pages' answers may take to end once the loop has ended, and
// how long a page may take to show the answers it was sent and to save what is waiting.
constexpr int kWorkWindDownMs = 3000;
constexpr int kPageWindDownMs = 5000;
// How long the closed profile's stores may take to reach the disk.
constexpr int kProfileWriteMs = 10000;

// The page's part of the wind-down (web/native/windDown.ts): its hook starts the saves of what its
// person typed that is not on the service yet (round `%1`: each wind-down starts them afresh) and
// answers whether they have ended and what is not saved. A page without the hook has nothing waiting.
constexpr char kPageWindDownScript[] =
    "typeof window.__NORVANTA_WIND_DOWN__ === 'function' ? window.__NORVANTA_WIND_DOWN__(%1) "
    ": {ended: true, unsaved: []}";

// Handles events until `done` or `timeout_ms` passed.
void handle_events_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

bool App::Impl::work_settled() const {
    if (!pool.idle() || page_work->load() != 0) return false;
    for (const auto& other : other_pools)
        if (!other->idle()) return false;
    return true;
}

void App::Impl::wind_down() {
    // However the loop ended, from now on the program is quitting; the wind-down runs once.
    g_quit_requested.store(true);
    if (wound_down) return;
    wound_down = true;
    log::info(kAppLogTarget, "winding down");
    QElapsedTimer took;
    took.start();
    auto hooks = std::move(quit_hooks);
    quit_hooks.clear();
    for (auto& hook : hooks) hook();
    handle_events_until([this] { return work_settled(); }, kWorkWindDownMs);
    save_pages();
    log::info(kAppLogTarget, "wound down in " + std::to_string(took.elapsed()) + " ms");
}

namespace {

// Why a page can answer nothing any more (its render process is gone, or the engine discarded
// it), or nullptr while it can.
const char* page_gone(const QWebEnginePage* page) {
    if (!page) return "closed";
    if (page->lifecycleState() == QWebEnginePage::LifecycleState::Discarded) return "discarded by the engine";
    if (page->renderProcessPid() <= 0) return "without its render process";
    return nullptr;
}

}  // namespace

void App::Impl::save_pages() {
    // Each page has run what it was sent once it answers a script sent after it. The script is the
    // page's wind-down hook: a page whose saves still run answers so and is asked again. A page
    // that can answer nothing any more (its render process ended, the engine discarded it) is not
    // waited for: it is named in the log and the wind-down goes on at once.
    struct Asked {
        QPointer<QWebEnginePage> page;
        QStringList unsaved;
        bool ended = false;
        bool waiting = false;  // for its answer to the last script
        const char* gone = nullptr;
    };
    std::vector<std::shared_ptr<Asked>> pages;
    std::vector<QMetaObject::Connection> watches;
    for (auto& bridge : bridges) {
        if (!bridge || !bridge->page()) continue;
        auto asked = std::make_shared<Asked>();
        asked->page = bridge->page();
        watches.push_back(QObject::connect(asked->page, &QWebEnginePage::renderProcessTerminated, asked->page,
                                           [asked] { asked->gone = "without its render process"; }));
        pages.push_back(asked);
    }
    auto answerable = [](const Asked& a) { return !a.gone && !page_gone(a.page.data()); };
    const QString script = QString::fromLatin1(kPageWindDownScript).arg(++page_save_rounds);
    QElapsedTimer waited;
    waited.start();
    auto running = [&] {
        return std::any_of(pages.begin(), pages.end(), [&](const auto& a) { return !a->ended && answerable(*a); });
    };
    auto answered = [&] {
        return std::none_of(pages.begin(), pages.end(), [&](const auto& a) { return a->waiting && answerable(*a); });
    };
    while (running() && waited.elapsed() < kPageWindDownMs) {
        for (auto& asked : pages) {
            if (asked->ended || !answerable(*asked)) continue;
            asked->waiting = true;
            asked->page->runJavaScript(script, [asked](const QVariant& answer) {
                asked->waiting = false;
                const QVariantMap report = answer.toMap();
                asked->ended = report.value(QStringLiteral("ended")).toBool();
                asked->unsaved = report.value(QStringLiteral("unsaved")).toStringList();
            });
        }
        handle_events_until(answered, int(kPageWindDownMs - waited.elapsed()));
        if (running()) handle_events_until([&] { return !running(); }, 20);  // their saves run meanwhile
    }
    for (const auto& connection : watches) QObject::disconnect(connection);
    for (const auto& asked : pages) {
        // What a page that is gone held is not known here; what could not be saved is named by
        // kind and id (never what was typed).
        const char* gone = asked->gone ? asked->gone : page_gone(asked->page.data());
        if (gone && !asked->ended) {
            log::error(kAppLogTarget, std::string("a window's page was ") + gone +
                                          " at the wind-down: what it had not saved yet could not be saved");
            continue;
        }
        if (asked->unsaved.isEmpty()) continue;
        log::error(kAppLogTarget, std::string(asked->ended ? "not saved when the program ended: "
                                                           : "still saving when the program ended: ") +
                                      asked->unsaved.join(QStringLiteral(", ")).toStdString());
    }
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
                return;
            }
        }
        end_on_display_loss(*this);
    });
    // A session that ends (a logout) first asks the program to save: the pages save what waits. It
    // then ends the program (closing its window, or a signal), which winds down as usual.
    QObject::connect(d_->qapp.get(), &QGuiApplication::commitDataRequest, d_->qapp.get(),
                     [this](QSessionManager&) { d_->save_pages(); });
    const int code = d_->qapp->exec();
    d_->wind_down();
    return code;
}

void App::end_now(int code) {
    g_quit_requested.store(true);
    d_->wind_down();
    std::fflush(nullptr);
    shutdown();
    std::fflush(nullptr);
    std::_Exit(code);
}

void App::on_quit(std::function<void()> hook) { d_->quit_hooks.push_back(std::move(hook)); }

void App::shutdown() {
    d_->trays.clear();
    for (auto& [label, view] : d_->windows) delete view;
    d_->windows.clear();
    if (!d_->profile) return;
    std::vector<std::function<bool()>> written;
    for (auto& hook : d_->profile_closing_hooks)
        if (auto check = hook()) written.push_back(std::move(check));
    d_->profile_closing_hooks.clear();
    delete d_->profile;
    d_->profile = nullptr;
    // The engine writes the stores once it has handled the profile's end: the toolkit's own end
    // does not wait for that when the machine is busy.
    QElapsedTimer waited;
    waited.start();
    auto all_written = [&written] {
        return std::all_of(written.begin(), written.end(), [](const auto& check) { return check(); });
    };
    handle_events_until(all_written, kProfileWriteMs);
    if (!all_written())
        log::warn(kAppLogTarget, "the web profile's stores were not written within " + std::to_string(kProfileWriteMs) +
                                     " ms of its end");
    else if (!written.empty())
        log::debug(kAppLogTarget,
                   "the web profile's stores were written " + std::to_string(waited.elapsed()) + " ms after its end");
}

void App::on_profile_closing(std::function<std::function<bool()>()> hook) {
    d_->profile_closing_hooks.push_back(std::move(hook));
}

bool quit_requested() { return g_quit_requested.load(); }

void App::exit(int code) {
    // Asked again (a second click on the close button, a second signal): the wind-down the first
    // request started is what ends the program; ending before it would lose what it saves.
    if (g_quit_requested.exchange(true)) {
        log::info(kAppLogTarget, "asked to quit again: the program ends once its wind-down has run");
        return;
    }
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

bool App::on_main_thread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void App::run_on_main_thread(const std::function<void()>& work) {
    if (on_main_thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        d_->qapp.get(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void App::post_to_main_thread(std::function<void()> work) { post_to_gui(std::move(work)); }

WorkPool& App::pool() { return d_->pool; }

WorkPool& App::add_pool(int max_threads, std::chrono::milliseconds idle_expiry) {
    return *d_->other_pools.emplace_back(std::make_unique<WorkPool>(max_threads, idle_expiry));
}

}  // namespace norvanta::framework
