#include "bench/invoke_bench.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "bench/agent_bench.h"
#include "framework/app.h"
#include "framework/context.h"
#include "framework/scheme.h"
#include "lib/dispatcher.h"
#include "lib/generated_context.h"
#include "lib/lib.h"
#include "lib/setup.h"

namespace norvanta::bench {

namespace {

constexpr int kWarmUp = 300;     // calls before any timing, per side
constexpr int kCalls = 2000;     // timed calls per side
constexpr int kChunks = 10;      // the timed calls alternate between the sides in this many chunks
constexpr int kSettleMs = 1000;  // after both pages are up, before the first call
constexpr int kPageTimeoutMs = 60000;
const char* const kGreeting = "Hello, x! Welcome to Norvanta!";
// An asynchronous command whose body does no I/O: it runs on the pool and answers null.
const char* const kAsyncCommand = "mobile_auth_clear_google_credential_state";
// Calls to the agent service: fewer, each is a real request.
constexpr int kAgentWarmUp = 50;
constexpr int kAgentCalls = 500;
constexpr int kAgentChunks = 5;

// The text as a script literal (a JSON array's one element).
QString js_literal(const char* text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact)) + "[0]";
}

class Echo : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString echo(const QString& text) { return text; }
};

// A launch child's trace, read by the parent: "trace <name> <ms since the epoch>" for a moment of the
// native start, "served <ms since the epoch> <ms taken> <path>" for each file the page asked for
// (from the moment its request reached the GUI thread, for the time the file took to be made).
double epoch_now_ms() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

// Only the launch children trace (the invoke part's bare view serves the same files).
bool g_tracing = false;

void trace(const char* name) {
    if (!g_tracing) return;
    std::printf("trace %s %.3f\n", name, epoch_now_ms());
    std::fflush(stdout);
}

void trace_served(std::string_view path, double started, double took) {
    if (!g_tracing) return;
    std::printf("served %.3f %.3f %.*s\n", started, took, int(path.size()), path.data());
    std::fflush(stdout);
}

// With BENCH_LAUNCH_BUSY set, a launch child also notes each stretch of 5 ms or more in which its
// GUI thread ran no timer ("busy <ms since the epoch> <ms>"): the thread that serves the page's
// files and the channel's messages was doing something else then.
void trace_busy_stretches() {
    if (!g_tracing || !std::getenv("BENCH_LAUNCH_BUSY")) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    auto last = std::make_shared<double>(epoch_now_ms());
    QObject::connect(timer, &QTimer::timeout, timer, [last] {
        const double now = epoch_now_ms();
        if (now - *last >= 5) {
            std::printf("busy %.3f %.3f\n", *last, now - *last);
            std::fflush(stdout);
        }
        *last = now;
    });
    timer->start();
}

// Traces "window shown" once `window` has shown (at once when it shows already).
void trace_shown(QWidget* window) {
    if (window->isVisible()) {
        trace("window shown");
        return;
    }
    struct Watch : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                trace("window shown");
                watched->removeEventFilter(this);
                deleteLater();
            }
            return false;
        }
    };
    window->installEventFilter(new Watch(window));
}

// Serves the web export's files as they are, on the app's scheme: the bare view loads the same
// page from the same origin, without the asset table and without the app's bridge.
class RawFiles : public QWebEngineUrlSchemeHandler {
public:
    RawFiles(QString root, QObject* parent) : QWebEngineUrlSchemeHandler(parent), root_(std::move(root)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QString path = QDir::cleanPath(job->requestUrl().path());
        if (path.isEmpty() || path.endsWith('/')) path += "index.html";
        QString file = root_ + path;
        if (QFileInfo(file).isDir()) file += "/index.html";
        if (!QFileInfo(file).absoluteFilePath().startsWith(root_)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const double started = epoch_now_ms();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(in.readAll());
        buffer->open(QIODevice::ReadOnly);
        const QByteArray type = QMimeDatabase().mimeTypeForFile(file).name().toUtf8();
        trace_served(path.toStdString(), started, epoch_now_ms() - started);
        job->reply(type, buffer);
    }

private:
    QString root_;
};

// The bare view's page; its console lines are labelled so they are not taken for the app's.
class BarePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override {
        std::fprintf(stderr, "bare view js: %s (%s:%d)\n", message.toUtf8().constData(), source.toUtf8().constData(),
                     line);
    }
};

// Evaluates `expression` in the page every 20 ms until it gives a string, then calls `done` with
// it; with an empty string after the timeout. It never blocks: the web engine's own work does not
// run inside a nested event loop started from an event handler, so waiting in one would keep the
// page from ever loading.
void when_string(QWebEnginePage* page, const QString& expression, std::function<void(QString)> done,
                 int remaining_ms = kPageTimeoutMs, int every_ms = 20) {
    QPointer<QWebEnginePage> guard(page);
    page->runJavaScript(expression,
                        [guard, expression, done = std::move(done), remaining_ms, every_ms](const QVariant& v) {
                            if (v.typeId() == QMetaType::QString) {
                                done(v.toString());
                                return;
                            }
                            if (!guard || remaining_ms <= 0) {
                                done(QString());
                                return;
                            }
                            QTimer::singleShot(every_ms, guard, [guard, expression, done, remaining_ms, every_ms] {
                                if (guard) when_string(guard, expression, done, remaining_ms - every_ms, every_ms);
                            });
                        });
}

// A script that makes `warm` untimed calls (checking each answer), then `count` timed ones, and
// leaves the per-call times (ms, JSON) in window.__bench. The page's clock is coarse (0.1 ms, with
// jitter), so calls are timed in runs of kBatch and each run gives its mean per call.
constexpr int kBatch = 10;

QString timing_script(const QString& call, const QString& expected, int warm, int count) {
    return QString(
               "window.__bench = undefined;"
               "(async () => { const call = %1; const expected = %2;"
               " for (let i = 0; i < %3; i++) { const v = await call();"
               "   if (v !== expected) throw new Error('unexpected answer: ' + JSON.stringify(v)); }"
               " const times = [];"
               " for (let i = 0; i < %4; i += %5) { const t = performance.now();"
               "   for (let j = 0; j < %5; j++) await call();"
               "   times.push((performance.now() - t) / %5); }"
               " window.__bench = JSON.stringify({ times }); })()"
               ".catch(e => { window.__bench = JSON.stringify({ error: String(e) }); });")
        .arg(call, expected)
        .arg(warm)
        .arg(count)
        .arg(kBatch);
}

const QString kPoll = "typeof window.__bench === 'string' ? window.__bench : null";

struct Stats {
    double median = 0, p95 = 0, mean = 0;
};

Stats stats_of(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, (v.size() * 95) / 100)];
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / double(v.size());
    return s;
}

// The measurement, driven by callbacks on the GUI thread.
class InvokeBench {
public:
    InvokeBench(framework::App& app, QString web_dist) : app_(app), dist_(std::move(web_dist)) {}

    void start() {
        ours_ = app_.webview("main");
        if (!ours_) return finish_with("invoke: the app has no window \"main\"; no timing");
        when_string(ours_->page(),
                    "typeof window.__NORVANTA__ === 'object' && document.readyState === 'complete' ? 'ready' : null",
                    [this](const QString& ready) {
                        if (ready.isEmpty())
                            return finish_with("invoke: the app window's page did not come up; no timing");
                        open_bare_view();
                    });
    }

private:
    void open_bare_view() {
        // A plain view of the same engine and size, its own profile, the same page.
        profile_ = new QWebEngineProfile(ours_);
        profile_->installUrlSchemeHandler(
            QByteArray(framework::kAppScheme.data(), qsizetype(framework::kAppScheme.size())),
            new RawFiles(QDir(dist_).absolutePath(), profile_));
        bare_ = new QWebEngineView();
        auto* page = new BarePage(profile_, bare_);
        channel_ = new QWebChannel(page);
        channel_->registerObject(QStringLiteral("echo"), &echo_);
        page->setWebChannel(channel_, QWebEngineScript::MainWorld);
        QFile js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        js.open(QIODevice::ReadOnly);
        QWebEngineScript script;
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QString::fromUtf8(js.readAll()) +
                             "\nnew QWebChannel(qt.webChannelTransport, c => { window.__echo = c.objects.echo; });");
        page->scripts().insert(script);
        bare_->setPage(page);
        bare_->resize(ours_->size());
        bare_->load(QUrl(QString::fromUtf8(framework::kAppScheme.data(), qsizetype(framework::kAppScheme.size())) +
                         "://localhost/"));
        bare_->show();
        when_string(page, "window.__echo && document.readyState === 'complete' ? 'ready' : null",
                    [this](const QString& ready) {
                        if (ready.isEmpty())
                            return finish_with("invoke: the bare view's page did not come up; no timing");
                        QTimer::singleShot(kSettleMs, bare_, [this] { run_chunk(0); });
                    });
    }

    // Chunk n: the app window (greet, then the asynchronous command), then the bare view; the
    // first chunk warms all three up.
    void run_chunk(int n) {
        if (n == kChunks) return report_invoke_then_agent();
        const int warm = n == 0 ? kWarmUp : 0;
        const QString greeting = js_literal(kGreeting);
        time_calls(ours_->page(), "() => window.__NORVANTA__.core.invoke('greet', { name: 'x' })", greeting, warm,
                   ours_times_, [this, n, warm, greeting] {
                       time_calls(
                           ours_->page(), QString("() => window.__NORVANTA__.core.invoke('%1')").arg(kAsyncCommand),
                           "null", warm, async_times_, [this, n, warm, greeting] {
                               time_calls(bare_->page(),
                                          QString("() => new Promise(r => window.__echo.echo(%1, r))").arg(greeting),
                                          greeting, warm, bare_times_, [this, n] { run_chunk(n + 1); });
                           });
                   });
    }

    void time_calls(QWebEnginePage* page, const QString& call, const QString& expected, int warm,
                    std::vector<double>& into, std::function<void()> next, int count = kCalls / kChunks) {
        page->runJavaScript(timing_script(call, expected, warm, count));
        when_string(page, kPoll, [this, &into, next = std::move(next)](const QString& text) {
            const QJsonObject result = QJsonDocument::fromJson(text.toUtf8()).object();
            if (text.isEmpty()) return finish_with("invoke: the calls did not finish in time; no timing");
            if (result.contains("error"))
                return finish_with("invoke: a call failed: " + result.value("error").toString().toStdString());
            for (const auto& t : result.value("times").toArray()) into.push_back(t.toDouble());
            next();
        });
    }

    void report_invoke_then_agent() {
        report();
        agent_ = start_bench_agent(QFileInfo(QString::fromUtf8(NORVANTA_PROGRAM)).absolutePath().toStdString());
        if (!agent_.error.empty()) return finish_with("agent: " + agent_.error + "; no timing");
        run_agent_chunk(0);
    }

    // Chunk n of the agent calls: a raw request (native, the client's bytes on a fresh
    // connection), then the page's calls, one after the other.
    void run_agent_chunk(int n) {
        if (n == kAgentChunks) return report_agent();
        const int warm = n == 0 ? kAgentWarmUp : 0;
        const std::size_t count = kAgentCalls / kAgentChunks;
        if (!time_raw_agent_requests(agent_, warm, count, kBatch, raw_agent_times_))
            return finish_with("agent: a raw request failed; no timing");
        time_calls(
            ours_->page(),
            "() => window.__NORVANTA__.core.invoke('invoke_local_agent_rpc', { method: 'list_processes' })"
            ".then(v => Array.isArray(v) ? 'ok' : JSON.stringify(v))",
            "'ok'", warm, agent_rpc_times_,
            [this, n, warm] {
                time_calls(
                    ours_->page(),
                    "() => window.__NORVANTA__.core.invoke('list_local_processes')"
                    ".then(v => Array.isArray(v) ? 'ok' : JSON.stringify(v))",
                    "'ok'", warm, agent_list_times_,
                    [this, n, warm] {
                        time_calls(
                            ours_->page(),
                            "() => window.__NORVANTA__.core.invoke('get_local_agent_status')"
                            ".then(v => v && typeof v === 'object' ? 'ok' : JSON.stringify(v))",
                            "'ok'", warm, agent_status_times_, [this, n] { run_agent_chunk(n + 1); },
                            kAgentCalls / kAgentChunks);
                    },
                    kAgentCalls / kAgentChunks);
            },
            kAgentCalls / kAgentChunks);
    }

    void report_agent() {
        const Stats raw = stats_of(raw_agent_times_), rpc = stats_of(agent_rpc_times_),
                    list = stats_of(agent_list_times_), status = stats_of(agent_status_times_);
        std::printf(
            "agent: %zu calls each after %d warm-up calls, timed in runs of %d; per call (ms): raw request "
            "(list_processes, fresh connection, the client's bytes) median %.3f p95 %.3f mean %.3f\n",
            raw_agent_times_.size() * kBatch, kAgentWarmUp, kBatch, raw.median, raw.p95, raw.mean);
        auto line = [&raw](const char* what, const Stats& s, const char* target) {
            std::printf(
                "agent page call %s: median %.3f p95 %.3f mean %.3f ms; ratio to the raw request: median %.2fx, "
                "p95 %.2fx, mean %.2fx%s\n",
                what, s.median, s.p95, s.mean, s.median / raw.median, s.p95 / raw.p95, s.mean / raw.mean, target);
        };
        line("invoke_local_agent_rpc {method list_processes}", rpc, " (target <= 2x)");
        line("list_local_processes (makes sure the service runs, then the call)", list, " (target <= 3x)");
        line("get_local_agent_status", status, "");
        // What is left once the page's own round trip of an asynchronous command (measured above)
        // is taken away: the client's share, against the raw request.
        const Stats async = stats_of(async_times_);
        std::printf(
            "agent client's share (page call minus the asynchronous no-I/O round trip), median: "
            "invoke_local_agent_rpc %.3f ms (%.2fx raw), list_local_processes %.3f ms (%.2fx raw)\n",
            rpc.median - async.median, (rpc.median - async.median) / raw.median, list.median - async.median,
            (list.median - async.median) / raw.median);
        // No page call to the service can be quicker than the engine's own round trip to native
        // code (the bare echo, nothing of ours in it) and the raw request together.
        const Stats bare = stats_of(bare_times_);
        std::printf(
            "agent page call floor (bare web-channel echo + raw request), median: %.3f ms (%.2fx raw); "
            "invoke_local_agent_rpc above it by %.3f ms, list_local_processes by %.3f ms\n",
            bare.median + raw.median, (bare.median + raw.median) / raw.median, rpc.median - bare.median - raw.median,
            list.median - bare.median - raw.median);
        print_agent_breakdown(agent_);
        stop_bench_agent(agent_);
        std::fflush(stdout);
        close();
    }

    void report() {
        const Stats ours = stats_of(ours_times_), async = stats_of(async_times_), bare = stats_of(bare_times_);
        std::printf(
            "invoke: %d calls each after %d warm-up calls, timed in runs of %d; per call (ms): greet median %.3f "
            "p95 %.3f mean %.3f; bare web-channel echo median %.3f p95 %.3f mean %.3f\n",
            int(ours_times_.size()) * kBatch, kWarmUp, kBatch, ours.median, ours.p95, ours.mean, bare.median, bare.p95,
            bare.mean);
        std::printf("invoke ratio: median %.2fx, p95 %.2fx, mean %.2fx (target <= 1.25x)\n", ours.median / bare.median,
                    ours.p95 / bare.p95, ours.mean / bare.mean);
        std::printf(
            "async invoke (%s, answered on a worker thread, no I/O): median %.3f p95 %.3f mean %.3f ms; "
            "ratio to the echo: median %.2fx, p95 %.2fx, mean %.2fx (target <= 1.5x)\n",
            kAsyncCommand, async.median, async.p95, async.mean, async.median / bare.median, async.p95 / bare.p95,
            async.mean / bare.mean);
        std::fflush(stdout);
        code_ = 0;
    }

    void finish_with(const std::string& message) {
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        code_ = 1;
        stop_bench_agent(agent_);
        close();
    }

    void close() {
        delete bare_;
        bare_ = nullptr;
        app_.exit(code_);
    }

public:
    int code_ = 1;

private:
    framework::App& app_;
    QString dist_;
    QWebEngineView* ours_ = nullptr;
    QWebEngineView* bare_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    QWebChannel* channel_ = nullptr;
    Echo echo_;
    std::vector<double> ours_times_, async_times_, bare_times_;
    BenchAgent agent_;
    std::vector<double> raw_agent_times_, agent_rpc_times_, agent_list_times_, agent_status_times_;
};

// The in-process app keeps its web profile, logs and instance socket in a throw-away home.
void use_home(const QString& home) {
    const QByteArray h = home.toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    mkdir((h + "/run").constData(), 0700);
    setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
}

// The parts of a launch the page knows, appended to a moment (all on the page's clock, ms since the
// epoch): "origin" the navigation's start (the native start ends there), "response" the document
// in whole, "interactive" the parser's end, "parsed" the end of DOMContentLoaded, "mark:<name>"
// each performance mark of the page (the interface marks when its entry script has run and when
// the first page's module is in), and "scripts" the
// module scripts the document had asked for (the entry script, and the chunks of the first page
// and of what loads with it; the engine keeps no resource timing for the app's scheme): as the
// started mark recorded them at the first commit, else now.
const QString kParts =
    "const parts = (mark) => { const n = performance.getEntriesByType('navigation')[0];"
    " const scripts = mark && mark.detail && typeof mark.detail.scripts === 'number' ? mark.detail.scripts :"
    " document.querySelectorAll('script[src], link[rel=modulepreload]').length;"
    " const at = (t) => n && t > 0 ? performance.timeOrigin + t : -1;"
    " return ' origin ' + performance.timeOrigin + ' parsed ' + at(n && n.domContentLoadedEventEnd) +"
    " ' scripts ' + scripts + ' response ' + at(n && n.responseEnd) + ' interactive ' + at(n && n.domInteractive) +"
    " performance.getEntriesByType('mark').map((m) => ' mark:' + m.name + ' ' + at(m.startTime)).join(''); };";
// The marker the root component sets on <html> after its first commit; the answer is the moment
// it was set on the page's own clock (ms since the epoch), from the page's mark of that name, and
// the launch's parts.
const QString kStartedProbe =
    "(() => { " + kParts +
    " if (!document.documentElement || document.documentElement.dataset.norvantaStarted !== '1') return null;"
    " const m = performance.getEntriesByName('norvanta-started')[0];"
    " return m ? String(performance.timeOrigin + m.startTime) + parts(m) : '-1'; })()";
// The moment the page's load event started, on the page's own clock (ms since the epoch), and parts.
const QString kLoadedProbe = "(() => { " + kParts +
                             " const n = performance.getEntriesByType('navigation')[0];"
                             " return n && n.loadEventStart > 0 ? String(performance.timeOrigin + n.loadEventStart) + "
                             "parts(null) : null; })()";

void print_line(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// "<what> at <ms since the epoch on the page's clock>", or "never <what>".
void print_moment(const char* what, const QString& moment) {
    if (moment.isEmpty()) std::printf("never %s\n", what);
    else std::printf("%s at %s\n", what, moment.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int launch_app_child() {
    g_tracing = true;
    trace("main");
    std::shared_ptr<AppDispatcher> dispatcher;
    framework::AppBuilder builder = program_builder({}, dispatcher);
    // Last of the modules: its setup runs once the toolkit is up and every module is set up, its
    // start once every module has started (the instance guard, the cookie jar, ...).
    framework::Module marks;
    marks.name = "bench-marks";
    marks.setup = [] {
        trace("toolkit");
        trace_busy_stretches();
    };
    marks.start = [](framework::App&) {
        trace("modules");
        return true;
    };
    builder.module(std::move(marks));
    builder.setup([](framework::App& app) -> Status {
        // The window exists and has been asked to load its page; it shows now or a moment later.
        trace("window made");
        if (QWebEngineView* view = app.webview("main")) trace_shown(view);
        Status status = setup_app(app);
        trace("setup");
        if (!status) return status;
        QWebEngineView* view = app.webview("main");
        if (!view) return fail("no window \"main\"");
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [] { trace("loadFinished"); });
        when_string(
            view->page(), kStartedProbe,
            [&app](const QString& started) {
                print_moment("started", started);
                app.exit(0);
            },
            kPageTimeoutMs, 5);
        return ok_status();
    });
    static char name[] = "norvanta_bench";
    static char* argv[] = {name, nullptr};
    framework::AppContext context = create_generated_context();
    context.serve_asset = [serve = std::move(context.serve_asset)](std::string_view path) {
        const double started = epoch_now_ms();
        auto asset = serve(path);
        trace_served(path, started, epoch_now_ms() - started);
        return asset;
    };
    auto built = builder.build(1, argv, std::move(context));
    if (!built) return 1;
    std::unique_ptr<framework::App> app = std::move(built).value();
    dispatcher = std::make_shared<AppDispatcher>(*app, build_command_registry());
    const int code = app->run();
    std::fflush(nullptr);
    std::_Exit(code);
}

int bare_view_child(const std::string& web_dist) {
    g_tracing = true;
    trace("main");
    framework::register_app_scheme();
    static int argc = 1;
    static char name[] = "bare";
    static char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    trace("toolkit");
    trace_busy_stretches();
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler(QByteArray(framework::kAppScheme.data(), qsizetype(framework::kAppScheme.size())),
                                    new RawFiles(QDir(QString::fromStdString(web_dist)).absolutePath(), &profile));
    QWebEngineView view;
    auto* page = new BarePage(&profile, &view);
    view.setPage(page);
    view.resize(1400, 1000);
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [page](bool) {
        trace("loadFinished");
        print_line("loaded");
        when_string(
            page, kLoadedProbe,
            [page](const QString& loaded) {
                print_moment("loaded", loaded);
                when_string(
                    page, kStartedProbe, [](const QString& started) { print_moment("started", started); },
                    kPageTimeoutMs, 5);
            },
            kPageTimeoutMs, 5);
    });
    view.load(QUrl(QString::fromUtf8(framework::kAppScheme.data(), qsizetype(framework::kAppScheme.size())) +
                   "://localhost/"));
    trace("window made");
    trace_shown(&view);
    view.show();
    return qapp.exec();
}

int bench_invoke(const std::string& web_dist) {
    QTemporaryDir home;
    use_home(home.path());

    // The modules and hooks of the program itself; the setup hook also starts the bench.
    std::shared_ptr<AppDispatcher> dispatcher;
    framework::AppBuilder builder = program_builder({}, dispatcher);
    std::unique_ptr<InvokeBench> bench;
    builder.setup([&bench](framework::App& app) -> Status {
        Status status = setup_app(app);
        if (!status) return status;
        bench->start();
        return ok_status();
    });

    static char name[] = "norvanta_bench";
    static char* argv[] = {name, nullptr};
    auto built = builder.build(1, argv, create_generated_context());
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return 1;
    }
    std::unique_ptr<framework::App> app = std::move(built).value();
    dispatcher = std::make_shared<AppDispatcher>(*app, build_command_registry());
    bench = std::make_unique<InvokeBench>(*app, QString::fromStdString(web_dist));
    const int code = app->run();
    const int result = code == 0 ? bench->code_ : code;
    app->shutdown();
    std::fflush(nullptr);
    return result;
}

}  // namespace norvanta::bench

#include "invoke_bench.moc"
