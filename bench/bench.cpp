// Side-by-side timings, printed as ratios (not a test):
//   1. page-to-native invoke round trip of `greet` vs a bare web-channel echo;
//   2. serving each asset (lookup + Brotli decode) vs reading the raw file;
//   3. launch to "启动完成" vs a bare web view loading the same page;
//   4. page calls to the local agent service vs a raw request to it.
// Usage: norvanta_bench [--bare-view <file>]   (the second form is the bare launch itself)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/invoke_bench.h"
#include "bench/http_bench.h"
#include "bench/typing_bench.h"
#include "bench/writes_bench.h"
#include "config/assets.h"
#include "framework/asset_cache.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---- 2: assets ----
// Each file of the asset table served by key: decoded every time (the table alone), through the
// window's bounded cache of served files, and read raw from the export folder. Round 0 finds the
// cache empty; rounds 1-4 are what reloads and later pages see.
void bench_assets(const std::string& dist) {
    constexpr int kRounds = 5;
    auto serve_cached = norvanta::framework::with_asset_cache(
        [](std::string_view key) -> norvanta::Result<norvanta::framework::ServedAsset> {
            auto bytes = norvanta::assets::get_asset(key);
            if (!bytes) return norvanta::fail("asset not found: " + std::string(key));
            return norvanta::framework::ServedAsset{std::move(*bytes), norvanta::assets::content_type_for(key, "")};
        });
    double decoded = 0, raw = 0, cold = 0, warm = 0, raw_cold = 0;
    std::size_t files = 0;
    auto since = [](QElapsedTimer& t) {
        double ns = double(t.nsecsElapsed());
        t.restart();
        return ns;
    };
    for (int round = 0; round < kRounds; ++round) {
        for (std::string_view key : norvanta::assets::asset_keys()) {
            QElapsedTimer t;
            t.start();
            auto asset = norvanta::assets::get_asset(key);
            decoded += since(t);
            auto cached = serve_cached(key);
            (round == 0 ? cold : warm) += since(t);
            std::ifstream in(dist + std::string(key), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const double r = since(t);
            raw += r;
            if (round == 0) {
                raw_cold += r;
                ++files;
            }
            if (!asset || !cached || cached->bytes != *asset)
                std::fprintf(stderr, "asset %.*s missing or different\n", int(key.size()), key.data());
        }
    }
    const double per = 1000.0 * double(files);
    const double raw_warm = raw - raw_cold;
    std::printf(
        "assets: %zu files, %d rounds; raw read %.1f us/file; decoded each time %.1f us/file (ratio %.2fx); "
        "through the cache: first round %.1f us/file (%.2fx), later rounds %.1f us/file (%.2fx), "
        "all rounds %.2fx (target < 2x)\n",
        files, kRounds, raw / per / kRounds, decoded / per / kRounds, decoded / raw, cold / per, cold / raw_cold,
        warm / per / (kRounds - 1), warm / raw_warm, (cold + warm) / raw);
    std::fflush(stdout);
}

// ---- 3: launch ----
// When a launch reached its marker, in ms from the process start: as the bench saw the child's
// line (after the child's GUI thread polled the page), and on the page's own clock (the moment
// the page recorded; -1 when the line carried none).
struct Reached {
    double seen = -1;
    double page = -1;
    // The launch's parts, from the page's record: the navigation's start and the end of
    // DOMContentLoaded (ms from the process start, -1 unknown), and the module scripts the document
    // asked for by the moment.
    double origin = -1;
    double parsed = -1;
    double scripts = -1;
    // From the page's record too: the document's response in whole, and the parser's end.
    double response = -1;
    double interactive = -1;
    // The interface's own marks: its entry script has run, the first page's module is in.
    double entry = -1;
    double first_page = -1;
    // The child's own trace (ms from the process start): the moments of its native start by name
    // ("main", "toolkit", "modules", "window made", "window shown", "setup", "loadFinished"), and each
    // file the page asked for: when its request reached the GUI thread and how long the file took to
    // be made.
    std::map<std::string, double> native;
    struct Served {
        double at = 0;
        double took = 0;
        std::string path;
    };
    std::vector<Served> served;
};

// "<moment> origin <ms> parsed <ms> scripts <n>" (ms since the epoch) into `reached`.
void read_moment(const QByteArray& text, double started_at, Reached& reached) {
    const QList<QByteArray> words = text.simplified().split(' ');
    bool ok = false;
    const double moment = words.value(0).toDouble(&ok);
    if (!ok || moment <= 0) return;
    reached.page = moment - started_at;
    for (qsizetype i = 1; i + 1 < words.size(); i += 2) {
        const double value = words[i + 1].toDouble(&ok);
        if (!ok) continue;
        if (words[i] == "origin" && value > 0) reached.origin = value - started_at;
        else if (words[i] == "parsed" && value > 0) reached.parsed = value - started_at;
        else if (words[i] == "scripts") reached.scripts = value;
        else if (words[i] == "response" && value > 0) reached.response = value - started_at;
        else if (words[i] == "interactive" && value > 0) reached.interactive = value - started_at;
        else if (words[i] == "mark:norvanta-entry" && value > 0) reached.entry = value - started_at;
        else if (words[i] == "mark:norvanta-page" && value > 0) reached.first_page = value - started_at;
    }
}

// The child's trace lines ("trace <name> <ms>", "served <ms> <ms taken> <path>") into `reached`.
void read_trace(const QByteArray& output, double started_at, Reached& reached) {
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = false, ok2 = true;
        if (words.size() >= 3 && words[0] == "trace") {
            const double at = words.last().toDouble(&ok);
            if (ok) reached.native[words.mid(1, words.size() - 2).join(' ').toStdString()] = at - started_at;
        } else if (words.size() >= 4 && words[0] == "served") {
            const double at = words[1].toDouble(&ok), took = words[2].toDouble(&ok2);
            if (ok && ok2) reached.served.push_back({at - started_at, took, words[3].toStdString()});
        }
    }
}

double epoch_ms() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

Reached launch_until(const QString& program, const QStringList& args, const QByteArray& marker) {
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
    const double started_at = epoch_ms();
    timer.start();
    process.start(program, args);
    QByteArray seen;
    Reached reached;
    // The child writes "<marker>" when it sees the moment, then "<marker> at <ms since the epoch>"
    // with the page's own record of it (both on one line when they come together).
    const QByteArray prefix = marker + " at ";
    while (timer.elapsed() < 60000) {
        process.waitForReadyRead(5);
        seen += process.readAllStandardOutput();
        if (seen.contains("never " + marker)) break;
        if (reached.seen < 0 && seen.contains(marker)) reached.seen = double(timer.nsecsElapsed()) / 1e6;
        const qsizetype at = seen.indexOf(prefix);
        const qsizetype end = at < 0 ? -1 : seen.indexOf('\n', at);
        if (end >= 0) {
            read_moment(seen.mid(at + prefix.size(), end - at - prefix.size()), started_at, reached);
            break;
        }
    }
    // What the child had traced by the moment, and shortly after (its native load signal).
    for (QElapsedTimer after; !after.isValid() || after.elapsed() < 100;) {
        if (!after.isValid()) after.start();
        process.waitForReadyRead(10);
        seen += process.readAllStandardOutput();
        if (seen.contains("trace loadFinished")) break;
    }
    read_trace(seen, started_at, reached);
    process.kill();
    process.waitForFinished(5000);
    return reached;
}

// One side's launch as a timeline, each moment the median over its launches in ms from the process
// start (moments a side does not have are left out): its native start as the child traced it, the
// page's load as the page recorded it, and the files it asked for before its moment, with the time
// the GUI thread took to make them.
void print_timeline(const char* side, const std::vector<Reached>& launches, const char* moment) {
    std::vector<std::pair<std::string, std::vector<double>>> rows;
    const auto add = [&rows](const std::string& name, double value) {
        if (value < 0) return;
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == name; });
        if (it == rows.end()) it = rows.insert(rows.end(), {name, {}});
        it->second.push_back(value);
    };
    std::vector<double> files, making;
    for (const auto& l : launches) {
        if (l.page < 0) continue;
        for (const char* name : {"main", "toolkit", "modules", "window made", "window shown", "setup"}) {
            const auto it = l.native.find(name);
            if (it != l.native.end()) add(name, it->second);
        }
        add("navigation", l.origin);
        double first_script = -1, last = -1, took = 0;
        int count = 0;
        for (const auto& f : l.served) {
            if (f.at > l.page) continue;
            if (count == 0) add("document asked", f.at);
            if (first_script < 0 && f.path.ends_with(".js")) first_script = f.at;
            last = f.at;
            took += f.took;
            ++count;
        }
        add("document in", l.response);
        add("entry script asked", first_script);
        add("parser done", l.interactive);
        add("DOMContentLoaded", l.parsed);
        add("entry script run", l.entry);
        add("first page's module in", l.first_page);
        add("last file asked", last);
        add(moment, l.page);
        const auto it = l.native.find("loadFinished");
        if (it != l.native.end()) add("load signal", it->second);
        files.push_back(count);
        making.push_back(took);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return median(a.second) < median(b.second); });
    std::string text;
    for (auto& [name, values] : rows) {
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.0f", text.empty() ? "" : ", ", name.c_str(), median(values));
        text += part;
    }
    std::printf(
        "launch timeline, %s (median ms from process start): %s; %.0f files asked for by then, made in %.1f ms "
        "on the GUI thread\n",
        side, text.c_str(), median(files), median(making));
}

}  // namespace

int main(int argc, char** argv) {
    // The engine refuses its sandbox when run by root (as in containers).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const std::string dist = NORVANTA_WEB_DIST;
    if (argc == 2 && std::string(argv[1]) == "--launch-app") return norvanta::bench::launch_app_child();
    if (argc == 2 && std::string(argv[1]) == "--bare-view") return norvanta::bench::bare_view_child(dist);
#ifdef NORVANTA_BENCH_WRITES
    if (argc == 2 && std::string(argv[1]) == "--writes") return norvanta::bench::writes_bench_child();
    if (argc == 2 && std::string(argv[1]) == "--http") return norvanta::bench::http_bench_child();
    if (argc == 2 && std::string(argv[1]) == "--typing") return norvanta::bench::typing_bench_child();
#endif

    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench_assets(dist);

    // Launch as a user feels it: from process start to the first page's interface started, against
    // a bare view of the same export reporting "loaded" (and, for reference, its interface started).
    // Each launch counts twice: when the bench saw the child's line (the child's GUI thread polls
    // the page, and it is busy drawing the first frames then), and when the page itself recorded
    // the moment (the load event, or the started mark), both from the process start.
    std::vector<Reached> app, loaded, started;
    for (int i = 0; i < (std::getenv("BENCH_SKIP_LAUNCH") ? 0 : 7); ++i) {
        app.push_back(launch_until(argv[0], {"--launch-app"}, "started"));
        loaded.push_back(launch_until(argv[0], {"--bare-view"}, "loaded"));
        started.push_back(launch_until(argv[0], {"--bare-view"}, "started"));
    }
    const auto median_of = [](const std::vector<Reached>& launches, double Reached::*moment) {
        std::vector<double> values;
        for (const auto& launch : launches) values.push_back(launch.*moment);
        return median(values);
    };
    if (!app.empty()) {
        const double ours_page = median_of(app, &Reached::page), loaded_page = median_of(loaded, &Reached::page),
                     started_page = median_of(started, &Reached::page);
        const double ours = median_of(app, &Reached::seen), bare_loaded = median_of(loaded, &Reached::seen),
                     bare_started = median_of(started, &Reached::seen);
        std::printf(
            "launch on the page's clock (median of %zu): app interface started %.0f ms, bare view load event "
            "%.0f ms (ratio %.2fx, target <= 1.15x); bare view interface started %.0f ms (ratio %.2fx)\n",
            app.size(), ours_page, loaded_page, ours_page / loaded_page, started_page, ours_page / started_page);
        std::printf(
            "launch (median of %zu): app to interface started %.0f ms, bare view loaded %.0f ms (ratio %.2fx, "
            "target <= 1.15x); bare view to interface started %.0f ms (ratio %.2fx)\n",
            app.size(), ours, bare_loaded, ours / bare_loaded, bare_started, ours / bare_started);
        // The parts, so that a change names the one it moved: the native start (process start to the
        // navigation's start), the page's load (to DOMContentLoaded's end: the document and the entry
        // script in and run), and from there to the moment (the app's first commit with its marker,
        // the bare view's load event); medians of each part over the launches.
        const auto parts_of = [](const std::vector<Reached>& launches) {
            std::vector<double> native, load, rest, scripts;
            for (const auto& l : launches) {
                if (l.origin < 0 || l.parsed < 0 || l.page < 0) continue;
                native.push_back(l.origin);
                load.push_back(l.parsed - l.origin);
                rest.push_back(l.page - l.parsed);
                scripts.push_back(l.scripts);
            }
            return std::array<double, 4>{median(native), median(load), median(rest), median(scripts)};
        };
        const auto a = parts_of(app), b = parts_of(loaded);
        std::printf(
            "launch parts (median of %zu, ms): app native start %.0f, page load %.0f, first commit %.0f (%.0f module "
            "scripts asked for by then); bare view native start %.0f, page load %.0f, load event %.0f (%.0f)\n",
            app.size(), a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
        print_timeline("app", app, "first commit");
        print_timeline("bare view", loaded, "load event");
        std::fflush(stdout);
    }

    if (std::getenv("BENCH_ONLY_LAUNCH")) return 0;

#ifdef NORVANTA_BENCH_WRITES
    // Writes from the window, and the http module against the engine's fetch, each in a child of its
    // own (they drive the program over its debugging port).
    const std::pair<const char*, const char*> children[] = {
        {"--writes", "BENCH_SKIP_WRITES"}, {"--http", "BENCH_SKIP_HTTP"}, {"--typing", "BENCH_SKIP_TYPING"}};
    for (const auto& [flag, skip] : children) {
        if (std::getenv(skip)) continue;
        if (FILE* child = popen((std::string("\"") + argv[0] + "\" " + flag).c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof line, child)) std::fputs(line, stdout);
            pclose(child);
            std::fflush(stdout);
        }
    }
#endif

    return norvanta::bench::bench_invoke(dist);
}
