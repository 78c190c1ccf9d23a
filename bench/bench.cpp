// Side-by-side timings, printed as ratios (not a test):
//   1. page-to-native invoke round trip of `greet` vs a bare web-channel echo;
//   2. serving each asset (lookup + Brotli decode) vs reading the raw file;
//   3. launch to "启动完成" vs a bare web view loading the same page.
// Usage: norvanta_bench [--bare-view <file>]   (the second form is the bare launch itself)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "config/assets.h"
#include "framework/app.h"
#include "lib/dispatcher.h"
#include "lib/generated_context.h"

namespace {

constexpr int kCalls = 2000;

class Echo : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString echo(const QString& text) { return text; }
};

// Runs `script` (which sets window.__bench to a number when done) and waits for the number.
double run_page_timing(QWebEnginePage* page, const QString& script) {
    page->runJavaScript(script);
    double result = -1;
    QElapsedTimer timer;
    timer.start();
    while (result < 0 && timer.elapsed() < 120000) {
        bool got = false;
        page->runJavaScript("typeof window.__bench === 'number' ? window.__bench : -1", [&](const QVariant& v) {
            result = v.toDouble();
            got = true;
        });
        while (!got && timer.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (result < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return result;
}

// Waits until `expression` is true in the page; false after a minute.
bool wait_for(QWebEnginePage* page, const QString& expression) {
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    while (!done && timer.elapsed() < 60000) {
        bool got = false;
        page->runJavaScript(expression, [&](const QVariant& v) {
            done = v.toBool();
            got = true;
        });
        while (!got && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done;
}

std::string qwebchannel_js() {
    QFile file(":/qtwebchannel/qwebchannel.js");
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---- 2: assets ----
void bench_assets(const std::string& dist) {
    double served = 0, raw = 0;
    std::size_t files = 0;
    for (int round = 0; round < 5; ++round) {
        for (std::string_view key : norvanta::assets::asset_keys()) {
            QElapsedTimer t;
            t.nsecsElapsed();
            t.start();
            auto asset = norvanta::assets::get_asset(key);
            served += double(t.nsecsElapsed());
            t.restart();
            std::ifstream in(dist + std::string(key), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            raw += double(t.nsecsElapsed());
            if (round == 0) ++files;
            if (!asset) std::fprintf(stderr, "missing asset %.*s\n", int(key.size()), key.data());
        }
    }
    std::fflush(stdout);
    std::printf("assets: %zu files, serve %.1f us/file, raw read %.1f us/file, ratio %.2fx\n", files,
                served / 1000.0 / (5.0 * double(files)), raw / 1000.0 / (5.0 * double(files)), served / raw);
}

// ---- 3: launch ----
double launch_until(const QString& program, const QStringList& args, const QByteArray& marker, bool via_stdout) {
    QTemporaryDir dir;
    mkdir((dir.path() + "/run").toLocal8Bit().constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path() + "/run");
    env.insert("NORVANTA_LOG", "info");
    if (geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    QByteArray seen;
    double at = -1;
    while (timer.elapsed() < 60000) {
        process.waitForReadyRead(5);
        seen += via_stdout ? process.readAllStandardOutput() : process.readAllStandardError();
        if (seen.contains(marker)) {
            at = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return at;
}

int bare_view(const char* file) {
    int argc = 1;
    char name[] = "bare";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1400, 1000);
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) {
        std::printf("loaded\n");
    std::fflush(stdout);
        std::fflush(stdout);
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(file)));
    view.show();
    std::printf("shown\n");
    std::fflush(stdout);
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // The engine refuses its sandbox when run by root (as in containers).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc == 3 && std::string(argv[1]) == "--bare-view") return bare_view(argv[2]);
    const std::string dist = NORVANTA_WEB_DIST;

    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench_assets(dist);

    std::vector<double> ours, bare, ours_loaded, bare_loaded;
    for (int i = 0; i < (std::getenv("BENCH_SKIP_LAUNCH") ? 0 : 5); ++i) {
        ours.push_back(launch_until(NORVANTA_PROGRAM, {}, "启动完成", false));
        bare.push_back(launch_until(argv[0], {"--bare-view", QString::fromStdString(dist + "/index.html")}, "shown", true));
        bare_loaded.push_back(
            launch_until(argv[0], {"--bare-view", QString::fromStdString(dist + "/index.html")}, "loaded", true));
    }
    std::fflush(stdout);
    std::printf("launch: to \"启动完成\" %.0f ms, bare view shown %.0f ms (ratio %.2fx); bare view loaded %.0f ms\n",
                median(ours), median(bare), median(ours) / median(bare), median(bare_loaded));

    // ---- 1: invoke round trip, in this process ----
    norvanta::framework::AppBuilder builder;
    std::shared_ptr<norvanta::AppDispatcher> dispatcher;
    builder.invoke_handler([&](norvanta::framework::App&, norvanta::framework::Invoke& call) {
        return dispatcher && norvanta::app_invoke_handler(*dispatcher, call);
    });
    auto context = norvanta::create_generated_context();
    context.identifier = "com.orrinvale.norvanta.bench";
    static char name[] = "norvanta_bench";
    static char* fake_argv[] = {name, nullptr};
    auto built = builder.build(1, fake_argv, std::move(context));
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return 1;
    }
    auto& app = *built.value();
    dispatcher = std::make_shared<norvanta::AppDispatcher>(app, norvanta::build_command_registry());
    int code = 0;
    // After the windows exist (the app creates them on its first loop turn).
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] {
        std::vector<double> ours_calls, bare_calls;
        QWebEngineView* view = app.webview("main");
        std::fprintf(stderr, "bench: window %p\n", static_cast<void*>(view));
        if (!view) { app.exit(1); return; }
        if (!wait_for(view->page(), "typeof window.__NORVANTA__ === 'object' && document.readyState !== 'loading'")) {
            std::printf("invoke: the bench window's page did not come up; no timing\n");
            app.exit(1);
            return;
        }
        std::fprintf(stderr, "bench: loaded %s\n", view->page()->url().toString().toUtf8().constData());
        const QString invoke_loop = QString(
            "(async () => { window.__bench = undefined; const t = performance.now();"
            " for (let i = 0; i < %1; i++) await window.__NORVANTA__.core.invoke('greet', {name: 'x'});"
            " window.__bench = (performance.now() - t) / %1; })()"
            ".catch(e => { window.__bench_error = String(e); window.__bench = 0; })").arg(kCalls);

        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QWebChannel channel;
        Echo echo;
        channel.registerObject("echo", &echo);
        page.setWebChannel(&channel);
        QWebEngineScript script;
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setSourceCode(QString::fromStdString(
            qwebchannel_js() +
            "\nnew QWebChannel(qt.webChannelTransport, c => { window.__echo = c.objects.echo; });"));
        page.scripts().insert(script);
        page.setHtml("<!doctype html><html><body>bare</body></html>");
        wait_for(&page, "!!window.__echo");
        const QString echo_loop = QString(
            "(async () => { window.__bench = undefined; while (!window.__echo) await new Promise(r => setTimeout(r, 10));"
            " const t = performance.now();"
            " for (let i = 0; i < %1; i++) await new Promise(r => window.__echo.echo('Hello, x! Welcome to Norvanta!', r));"
            " window.__bench = (performance.now() - t) / %1; })()").arg(kCalls);
        std::fprintf(stderr, "bench: bare page loaded\n");
        for (int round = 0; round < 5; ++round) {
            std::fprintf(stderr, "bench: round %d\n", round);
            ours_calls.push_back(run_page_timing(view->page(), invoke_loop));
            view->page()->runJavaScript("String(window.__bench_error || '')", [](const QVariant& v) {
                if (!v.toString().isEmpty()) std::fprintf(stderr, "bench: invoke failed: %s\n", v.toString().toUtf8().constData());
            });
            bare_calls.push_back(run_page_timing(&page, echo_loop));
        }
        std::fflush(stdout);
        std::printf("invoke: greet round trip %.3f ms, bare web-channel echo %.3f ms, ratio %.2fx (target <= 1.25x)\n",
                    median(ours_calls), median(bare_calls), median(ours_calls) / median(bare_calls));
        std::printf("launch ratio target <= 1.2x\n");
    std::fflush(stdout);
        std::fflush(stdout);
        app.exit(code);
    }); });
    app.run();
    std::fflush(nullptr);
    std::_Exit(0);
}

#include "bench.moc"
