// Side-by-side timings, printed as ratios (not a test):
//   1. page-to-native invoke round trip of `greet` vs a bare web-channel echo;
//   2. serving each asset (lookup + Brotli decode) vs reading the raw file;
//   3. launch to "启动完成" vs a bare web view loading the same page.
// Usage: norvanta_bench [--bare-view <file>]   (the second form is the bare launch itself)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/invoke_bench.h"
#include "config/assets.h"

namespace {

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
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(file)));
    view.show();
    std::printf("shown\n");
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

    return norvanta::bench::bench_invoke(dist);
}

