// The page's fetch through the http module against the engine's own fetch, both from the program's
// window against one loopback server on 127.0.0.1:5066 (run the bench in a network namespace of
// its own): an answer of BENCH_HTTP_ANSWER_MIB (default 2048) MiB read by the page, and a body of
// BENCH_HTTP_BODY_MIB (default 100) MiB sent, in BENCH_HTTP_BODY_ROUNDS (default 3) rounds. For
// each: the time, and the peak of the program's own memory (its main process, anonymous pages)
// while it ran.
#include "bench/http_bench.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "answer_server.h"
#include "harness.h"
#include "processes.h"
#include "tls_origin.h"

namespace norvanta::bench {

namespace {

constexpr int kPort = 5066;

std::size_t mib_from_env(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    return text && std::atol(text) > 0 ? std::size_t(std::atol(text)) : fallback;
}

// The answers: /big/<n> streams n MiB, /upload takes a body and answers its length. Both say any
// origin may read them, so that the engine's own fetch from the app's page may.
std::string answer(const e2e::AnswerServer::Request& request) {
    const std::string cors = "Access-Control-Allow-Origin: *\r\n";
    if (request.path.rfind("/big/", 0) == 0) {
        const std::size_t size = std::size_t(std::stoul(request.path.substr(5))) << 20;
        if (!request.send("HTTP/1.1 200 OK\r\n" + cors + "Content-Type: application/octet-stream\r\nContent-Length: " +
                          std::to_string(size) + "\r\nConnection: close\r\n\r\n"))
            return {};
        const std::string chunk(std::size_t(1) << 20, 'x');
        for (std::size_t sent = 0; sent < size; sent += chunk.size())
            if (!request.send(chunk)) break;
        return {};
    }
    if (request.path == "/upload") {
        const std::string text = std::to_string(request.body.size());
        return "HTTP/1.1 200 OK\r\n" + cors + "Content-Length: " + std::to_string(text.size()) +
               "\r\nConnection: close\r\n\r\n" + text;
    }
    return "HTTP/1.1 404 Not Found\r\n" + cors + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

struct Run {
    double seconds = 0;
    long start_mib = 0;  // as the run started
    long peak_mib = 0;
    std::string result;
};

// Evaluates `expression` in the page, timing it and sampling the program's memory meanwhile.
Run timed(e2e::Program& program, const std::string& expression) {
    std::atomic<bool> done{false};
    std::atomic<long> peak{0};
    const pid_t pid = pid_t(program.pid());
    const long start_mib = e2e::status_kib(pid, "RssAnon") / 1024;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), e2e::status_kib(pid, "RssAnon") / 1024);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QElapsedTimer timer;
    timer.start();
    auto value = program.evaluate(expression, 30 * 60 * 1000);
    Run run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    done = true;
    sampler.join();
    run.start_mib = start_mib;
    run.peak_mib = std::max(peak.load(), start_mib);
    run.result = value ? value->dump() : "no answer";
    return run;
}

// Reads the answer to its end with `fetch`; the number of bytes read.
std::string read_script(const std::string& fetch, std::size_t mib) {
    return fetch + "('http://127.0.0.1:5066/big/" + std::to_string(mib) +
           "').then(async (r) => { const reader = r.body.getReader(); let n = 0;"
           " for (;;) { const { done, value } = await reader.read(); if (done) return n; n += value.length; } })"
           ".catch((e) => 'error: ' + e.message)";
}

// Makes the body both sides send, once and before either is timed: a Blob of `mib` MiB, all one
// byte value below 0x20, read once to its end so that the engine holds all of it before either
// side sends it (the first reader of a fresh Blob would wait for it and pay for its memory).
std::string body_script(std::size_t mib) {
    return "(async () => { window.__benchBody = new Blob([new Uint8Array(" + std::to_string(mib << 20) +
           ").fill(7)]); return (await window.__benchBody.arrayBuffer()).byteLength; })()";
}

// Sends the body with `fetch`; the server's count of the bytes it took.
std::string send_script(const std::string& fetch) {
    return fetch +
           "('http://127.0.0.1:5066/upload', { method: 'POST', body: window.__benchBody }).then((r) => r.text())"
           ".catch((e) => 'error: ' + e.message)";
}

void print(const char* what, const Run& module, const Run& engine) {
    std::printf(
        "http %s: module %.1f s, engine %.1f s (ratio %.2fx); program's peak memory %ld MiB with the module (%+ld MiB "
        "over its start), %ld MiB with the engine's fetch (%+ld MiB); results %s / %s\n",
        what, module.seconds, engine.seconds, engine.seconds > 0 ? module.seconds / engine.seconds : 0.0,
        module.peak_mib, module.peak_mib - module.start_mib, engine.peak_mib, engine.peak_mib - engine.start_mib,
        module.result.c_str(), engine.result.c_str());
    std::fflush(stdout);
}

// 20 requests to the TLS origin with `fetch`, one after another or all at once; how many were
// answered 200.
std::string tls_script(const std::string& fetch, bool at_once) {
    const std::string url = std::string("'https://") + e2e::kTlsHost + (at_once ? "/many?i=' + i" : "/one?i=' + i");
    if (at_once)
        return "Promise.all(Array.from({ length: 20 }, (_, i) => " + fetch + "(" + url +
               ").then(async (r) => { await r.text(); return r.status; })))"
               ".then((s) => s.filter((x) => x === 200).length, (e) => 'error: ' + e.message)";
    return "(async () => { let ok = 0; for (let i = 0; i < 20; i++) { const r = await " + fetch + "(" + url +
           "); await r.text(); if (r.status === 200) ok++; } return ok; })().catch((e) => 'error: ' + e.message)";
}

// Requests to a TLS origin behind a delay (a forward proxy that holds every piece
// BENCH_HTTP_TLS_DELAY_MS, default 25, each way), both sides through the proxy the environment
// names: 20 one after another, then 20 at once. A program of its own: the proxy and the origin's
// certificate authority are named in its environment (the engine takes the certificate unchecked).
void tls_requests() {
    e2e::TlsOriginBehindProxy origin;
    if (!origin.start(int(mib_from_env("BENCH_HTTP_TLS_DELAY_MS", 25)))) {
        std::printf("http TLS: the origin could not start (openssl and node are needed)\n");
        return;
    }
    e2e::Sandbox sandbox;
    e2e::Program program(
        sandbox,
        {{},
         {{"https_proxy", origin.proxy_url()},
          {"SSL_CERT_FILE", origin.ca_file()},
          {"QTWEBENGINE_CHROMIUM_FLAGS",
           "--host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE *.localhost, EXCLUDE 127.0.0.1\" "
           "--ignore-certificate-errors"}}});
    if (!program.attach()) {
        std::printf("http TLS: the program's window did not come up\n");
        return;
    }
    const std::string module = "window.__NORVANTA__.http.fetch";
    const std::string engine = "window.fetch";
    const Run one_module = timed(program, tls_script(module, false));
    const Run one_engine = timed(program, tls_script(engine, false));
    print("20 TLS requests one after another", one_module, one_engine);
    const Run many_module = timed(program, tls_script(module, true));
    const Run many_engine = timed(program, tls_script(engine, true));
    print("20 TLS requests at once", many_module, many_engine);
    std::printf("http TLS: the origin counted %s\n", origin.counts().dump().c_str());
}

}  // namespace

int http_bench_child() {
    tls_requests();
    // Patient with a busy machine: a pause of a few seconds in a body is no failure here.
    e2e::AnswerServer server(answer, 60);
    if (!server.start(kPort)) {
        std::printf("http: 127.0.0.1:%d is taken (run the bench in a network namespace of its own)\n", kPort);
        return 1;
    }
    e2e::Sandbox sandbox;
    e2e::Program program(sandbox, {});
    if (!program.attach()) {
        std::printf("http: the program's window did not come up\n");
        return 1;
    }
    const std::size_t answer_mib = mib_from_env("BENCH_HTTP_ANSWER_MIB", 2048);
    const std::size_t body_mib = mib_from_env("BENCH_HTTP_BODY_MIB", 100);
    const std::string module = "window.__NORVANTA__.http.fetch";
    const std::string engine = "window.fetch";

    const Run read_module = timed(program, read_script(module, answer_mib));
    const Run read_engine = timed(program, read_script(engine, answer_mib));
    print(("answer of " + std::to_string(answer_mib) + " MiB read").c_str(), read_module, read_engine);
    // The body is sent in rounds, the two sides taking turns, so that a change in the machine's
    // load falls on both: each round is printed, then the one of the median ratio.
    program.evaluate(body_script(body_mib), 5 * 60 * 1000);
    const std::string body_what = "body of " + std::to_string(body_mib) + " MiB sent";
    std::vector<std::pair<Run, Run>> rounds;
    for (std::size_t i = 0, n = mib_from_env("BENCH_HTTP_BODY_ROUNDS", 3); i < n; ++i) {
        rounds.emplace_back(timed(program, send_script(module)), timed(program, send_script(engine)));
        print((body_what + ", round " + std::to_string(i + 1)).c_str(), rounds.back().first, rounds.back().second);
    }
    std::sort(rounds.begin(), rounds.end(), [](const auto& a, const auto& b) {
        return a.first.seconds * b.second.seconds < b.first.seconds * a.second.seconds;
    });
    const auto& median = rounds[rounds.size() / 2];
    print((body_what + ", the round of the median ratio").c_str(), median.first, median.second);
    return 0;
}

}  // namespace norvanta::bench
