// The http module in the program's window, against a server on the development API address:
// headers the page may not send, redirects followed as browsers follow them, every status
// handed to the page with its body, transfers that fail, and the bounds on what it holds.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "answer_server.h"
#include "cookie_file.h"
#include "in_window.h"
#include "processes.h"

using namespace e2e;

class HttpModule : public InWindow {};

namespace {

constexpr int kDevelopmentPort = 5066;
// Only the development API address is in the development build's scope, so these cases need that
// port: when it is taken they fail rather than pass without running.
constexpr const char* kPortTaken =
    "127.0.0.1:5066 is taken (a development cloud service running? ./test runs this suite in a network "
    "namespace of its own)";

// Answers with repeated headers and UTF-8 header values, as /answer/<n> sends them.
constexpr const char* kAnswerHeads[] = {
    // A session and a fresh CSRF token in one answer.
    "Set-Cookie: zolmet_session=s1; Path=/; Max-Age=3600\r\nSet-Cookie: zolmet_csrf=tok; Path=/; "
    "Max-Age=3600\r\nX-A: 1\r\n",
    "Link: </a>; rel=preload\r\nLink: </b>; rel=next\r\n",
    "X-Utf8: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\nX-A: 1\r\nX-A: 2\r\n",
    "Set-Cookie2: legacy=1\r\nSet-Cookie: a=1; Path=/\r\nLink: </c>\r\nSet-Cookie: b=2; Path=/\r\n",
};

// A small HTTP server on 127.0.0.1:5066 answering by path; every request is recorded.
//   /hop/<n>  302 to /hop/<n-1>; /hop/0 redirects out of the scope
//   /see      303 to /echo;  /temp  307 to /echo;  /moved  301 to /echo
//   /tab      302 to "/ec<TAB>ho"
//   /loop     302 to /loop
//   /echo     200 with "<method> <body> <x-a header>"
//   /upload   200 with "<body size> intact" when the body holds the bytes of kPatternScript
//   /upload-again  307 to /upload
//   /status/<n>  status n with the JSON body {"detail":"status <n>"} and the header X-Status: n
//   /cut      a head that announces 1000 bytes, 10 of them, then the connection closes
//   /big/<n>  200 with n MiB; how much went out is kept per path (sent_of)
//   /answer/<n>  200 with the header lines kAnswerHeads[n] and the body "answer <n>"
//   /seed        200 setting the persistent cookie seed=1
//   /cookies     200 "ok"; the request's head is kept (heads_of)
class DevServer {
public:
    bool start() { return server_.start(kDevelopmentPort); }
    // The requests for this test's paths (the page itself also calls the API address).
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ours;
        for (const auto& r : requests_)
            for (const char* path : {" /echo", " /see", " /moved", " /temp", " /tab", " /loop", " /hop/"})
                if (r.find(path) != std::string::npos) {
                    ours.push_back(r);
                    break;
                }
        return ours;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    struct Sent {
        std::size_t bytes = 0;
        bool ended = false;
    };
    // The heads of the requests for `path`, oldest first.
    std::vector<std::string> heads_of(const std::string& path) { return server_.heads_of(path); }
    // How much of a /big answer went out, and whether its connection has ended.
    Sent sent_of(const std::string& path) {
        std::lock_guard lock(mutex_);
        return sent_[path];
    }

private:
    std::string answer(const AnswerServer::Request& request) {
        const std::string& path = request.path;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.method + " " + path);
        }
        auto redirect = [&](int status, const std::string& location) {
            return "HTTP/1.1 " + std::to_string(status) + " Redirect\r\nLocation: " + location +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        };
        if (path.rfind("/hop/", 0) == 0) {
            int n = std::stoi(path.substr(5));
            return redirect(302, n == 0 ? "http://127.0.0.1:5067/outside" : "/hop/" + std::to_string(n - 1));
        }
        if (path == "/see") return redirect(303, "/echo");
        if (path == "/temp") return redirect(307, "/echo");
        if (path == "/moved") return redirect(301, "/echo");
        if (path == "/tab") return redirect(302, "/ec\tho");
        if (path == "/loop") return redirect(302, "/loop");
        if (path.rfind("/status/", 0) == 0) {
            const std::string n = path.substr(8);
            const std::string text = "{\"detail\":\"status " + n + "\"}";
            return "HTTP/1.1 " + n + " Status\r\nContent-Type: application/json\r\nX-Status: " + n +
                   "\r\nContent-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        }
        if (path == "/cut") return "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n0123456789";
        if (path.rfind("/big/", 0) == 0) {
            send_big(request, std::size_t(std::stoul(path.substr(5))) << 20);
            return {};
        }
        if (path.rfind("/answer/", 0) == 0) {
            const std::string n = path.substr(8);
            const std::string text = "answer " + n;
            return "HTTP/1.1 200 OK\r\n" + std::string(kAnswerHeads[std::stoul(n)]) +
                   "Content-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        }
        if (path == "/seed")
            return "HTTP/1.1 200 OK\r\nSet-Cookie: seed=1; Path=/; Max-Age=86400\r\nContent-Length: 0\r\n"
                   "Connection: close\r\n\r\n";
        if (path == "/cookies") return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        if (path == "/upload") {
            // The body the page made with kPatternScript, checked byte by byte.
            const std::string& body = request.body;
            std::string verdict = "intact";
            for (std::size_t i = 0; i < body.size(); ++i)
                if (static_cast<unsigned char>(body[i]) != ((i * 7 + (i >> 10)) & 255)) {
                    verdict = "wrong at " + std::to_string(i);
                    break;
                }
            const std::string text = std::to_string(body.size()) + " " + verdict;
            return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) +
                   "\r\nConnection: close\r\n\r\n" + text;
        }
        if (path == "/upload-again") return redirect(307, "/upload");
        if (path == "/echo") {
            std::string text = request.method + " " + request.body + " " + header_of(request.head, "x-a");
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                   "\r\nConnection: close\r\n\r\n" + text;
        }
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    void send_big(const AnswerServer::Request& request, std::size_t size) {
        request.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(size) + "\r\nConnection: close\r\n\r\n");
        const std::string chunk(1 << 20, 'x');
        for (std::size_t sent = 0; sent < size;) {
            if (!request.send(chunk.substr(0, std::min(chunk.size(), size - sent)))) break;
            sent += std::min(chunk.size(), size - sent);
            std::lock_guard lock(mutex_);
            sent_[request.path].bytes = sent;
        }
        std::lock_guard lock(mutex_);
        sent_[request.path].ended = true;
    }

    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::map<std::string, Sent> sent_;
    // Last, so that its connections end before the records they write to go. Patient with a body
    // that comes in pieces on a busy machine.
    AnswerServer server_{[this](const AnswerServer::Request& request) { return answer(request); }, 10};
};

// fetch through the page's shim: "<status> <body>" or "error: <message>".
std::string page_fetch(Program& program, const std::string& path, const std::string& init = "{}") {
    auto value = program.evaluate("window.__NORVANTA__.http.fetch('http://127.0.0.1:5066" + path + "', " + init +
                                  ").then(async (r) => r.status + ' ' + await r.text(), (e) => 'error: ' + "
                                  "(e && e.message ? e.message : String(e)))");
    return value && value->is_string() ? value->get<std::string>() : "evaluation failed";
}

}  // namespace

// A write the module refused after sending it (its redirect leads out of the scope) says it left
// the program: the page's client never sends it again. One refused before it started says it never
// left.
TEST_F(HttpModule, SaysWhetherARequestLeftTheProgram) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    auto failure = [&](const std::string& url, const std::string& init) {
        return program()
            .evaluate("window.__NORVANTA__.http.fetch('" + url + "', " + init +
                      ").then(() => 'answered', (e) => ({ name: e.name, sent: e.sent !== false }))")
            .value_or(Json("evaluation failed"));
    };
    EXPECT_EQ(failure("http://127.0.0.1:5066/hop/0", "{method: 'POST', body: 'data'}"),
              (Json{{"name", "TypeError"}, {"sent", true}}));
    EXPECT_EQ(server.requests(), std::vector<std::string>{"POST /hop/0"});
    EXPECT_EQ(failure("http://127.0.0.1:5067/x", "{method: 'POST', body: 'data'}"),
              (Json{{"name", "TypeError"}, {"sent", false}}));
    EXPECT_EQ(failure("http://127.0.0.1:5066/echo", "{method: 'GET', body: 'data'}"),
              (Json{{"name", "TypeError"}, {"sent", false}}));
    EXPECT_EQ(server.requests(), std::vector<std::string>{"POST /hop/0"});
}

// Needs answers given after the call was taken to reach the page.
TEST_F(HttpModule, HeadersAndRedirects) {
    DevServer server;
    // Where another program (the development cloud service) holds the address, run the suite
    // in a network namespace of its own: unshare -n sh -c 'ip link set lo up; ...'.
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();

    // Refused before anything is sent.
    struct Refusal {
        std::string config;
        std::string error;
    };
    const Refusal refusals[] = {
        {R"({"method":"GET","url":"http://127.0.0.1:5066/echo","headers":[["X-A","1\r\nX-Injected: yes"]]})",
         "invalid header value for X-A"},
        {R"({"method":"GET","url":"http://127.0.0.1:5066/echo","headers":[["Host","evil.example"]]})",
         "forbidden header name: Host"},
        {R"({"method":"GET /x HTTP/1.1\r\nX: y\r\n\r\nGET","url":"http://127.0.0.1:5066/echo","headers":[]})",
         "invalid HTTP method: GET /x HTTP/1.1\\x0D\\x0AX: y\\x0D\\x0A\\x0D\\x0AGET"},
    };
    for (const auto& r : refusals) {
        Json answer = program.invoke("plugin:http|fetch", {{"clientConfig", Json::parse(r.config)}});
        EXPECT_EQ(answer, (Json{{"ok", false}, {"value", r.error}})) << r.config;
    }
    EXPECT_TRUE(server.requests().empty());

    EXPECT_EQ(page_fetch(program, "/echo", "{headers: {'X-A': 'one'}}"), "200 GET  one");

    // Redirects: method rules, a Location with a tab, the scope on every hop, a bound.
    server.clear();
    auto seen = [&] {
        std::string text;
        for (const auto& r : server.requests()) text += r + "; ";
        return text;
    };
    EXPECT_EQ(page_fetch(program, "/see", "{method: 'POST', body: 'data'}"), "200 GET  ") << seen();
    EXPECT_EQ(page_fetch(program, "/moved", "{method: 'POST', body: 'data'}"), "200 GET  ") << seen();
    EXPECT_EQ(page_fetch(program, "/temp", "{method: 'POST', body: 'data'}"), "200 POST data ") << seen();
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"POST /see", "GET /echo", "POST /moved", "GET /echo",
                                                           "POST /temp", "POST /echo"}));
    EXPECT_EQ(page_fetch(program, "/tab"), "200 GET  ");

    server.clear();
    EXPECT_EQ(page_fetch(program, "/hop/3", "{method: 'POST', body: 'data'}"),
              "error: url not allowed on the configured scope: http://127.0.0.1:5067/outside");
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"POST /hop/3", "GET /hop/2", "GET /hop/1", "GET /hop/0"}));

    server.clear();
    EXPECT_EQ(page_fetch(program, "/loop"), "error: too many redirects: http://127.0.0.1:5066/loop");
    EXPECT_EQ(server.requests().size(), 21u);
}

// Every answer that has a status reaches the page with its status, headers and body, whatever
// the status; only a transfer that fails is an error.
TEST_F(HttpModule, EveryStatusReachesThePageWithItsBody) {
    auto server = std::make_unique<DevServer>();
    ASSERT_TRUE(server->start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();

    auto answer = [&](const std::string& url, const std::string& init) {
        auto value =
            program.evaluate("window.__NORVANTA__.http.fetch(" + norvanta::to_json_text(Json(url)) + ", " + init +
                             ").then(async (r) => r.status + ' ' + r.headers.get('x-status') + ' ' + "
                             "await r.text()).catch((e) => 'error: ' + (e && e.name) + ': ' + (e && e.message))");
        return value && value->is_string() ? value->get<std::string>() : "evaluation failed";
    };
    for (int status : {400, 401, 403, 404, 405, 409, 410, 413, 418, 422, 429, 500, 501, 502, 503}) {
        const std::string n = std::to_string(status);
        for (const char* init : {"{}", "{method: 'POST', body: '{}'}"})
            EXPECT_EQ(answer("http://127.0.0.1:5066/status/" + n, init),
                      n + " " + n + " {\"detail\":\"status " + n + "\"}")
                << init;
    }

    // Failures without a status, or a transfer that broke off, are errors.
    const std::string cut = answer("http://127.0.0.1:5066/cut", "{}");
    // Cut short in its body: the page's read fails as the engine fails a broken body.
    EXPECT_EQ(cut.substr(0, 17), "error: TypeError:") << cut;
    EXPECT_EQ(answer("http://127.0.0.1:5066/echo",
                     "(() => { const c = new AbortController(); c.abort(); return { "
                     "signal: c.signal }; })()"),
              "error: AbortError: The user aborted a request.");
    // Nothing but loopback (a network namespace of its own): the name of the development host
    // does not resolve.
    if (QDir("/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot) == QStringList{"lo"})
        EXPECT_EQ(answer("https://api-dev.orrinvale.com/api/v1/auth/me", "{}"),
                  "error: TypeError: Host api-dev.orrinvale.com not found");
    server.reset();
    EXPECT_EQ(answer("http://127.0.0.1:5066/echo", "{}"), "error: TypeError: Connection refused");
}

// What a launch killed in the middle of a large upload left of its body is gone as the next launch
// starts, not at its next large upload.
TEST_F(HttpModule, ALeftBodyCopyGoesAtStart) {
    auto folder = [&]() -> std::string {
        const std::string cache = sandbox().home() + "/.cache";
        if (!std::filesystem::exists(cache)) return {};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
            if (entry.is_directory() && entry.path().filename() == "request-bodies") return entry.path();
        return {};
    };
    ASSERT_TRUE(launch());
    ASSERT_TRUE(wait_until([&] { return !folder().empty(); }, 30000)) << "no request-bodies folder at start";
    ASSERT_EQ(::kill(pid_t(program().pid()), SIGKILL), 0);
    ASSERT_TRUE(program().wait_for_exit(30000));
    const std::string left = folder() + "/left-by-a-killed-launch";
    {
        QFile file(QString::fromStdString(left));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(1 << 20, 'b')), 1 << 20);
    }
    ASSERT_TRUE(launch());
    EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(left); }, 30000));
}

namespace {

// The process's own memory in RAM, in MiB: anonymous pages only, so that the mapped files (the
// engine's libraries and data files), which the system drops and reads again at will, do not count.
long resident_mib(qint64 pid) { return status_kib(pid_t(pid), "RssAnon") / 1024; }

// The process's resident memory once start-up has given back what it used for a while (the
// window's first page load decodes its assets and paints its first frames with tens of MiB that go
// again, later on a busy machine): the lowest value seen, once no lower one came for a quiet spell
// that stretches with the machine's load.
long settled_resident_mib(qint64 pid) {
    long lowest = resident_mib(pid);
    QElapsedTimer since_lowest;
    since_lowest.start();
    while (since_lowest.elapsed() < scaled_ms(3000)) {
        pause(250);
        if (const long now = resident_mib(pid); now < lowest - 1) {
            lowest = now;
            since_lowest.restart();
        }
    }
    return lowest;
}

}  // namespace

// What the module holds for the page is bounded, the transfer waiting at the bound until the page
// reads (an answer of any size comes whole at the page's pace), and let go once the page is gone.
TEST_F(HttpModule, BoundsWhatItHoldsAndLetsGoWithThePage) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();
    auto held_in_page = [&](const std::string& name, const std::string& path) {
        return program.evaluate("window.__NORVANTA__.http.fetch('http://127.0.0.1:5066" + path +
                                "').then((r) => { window." + name + " = r; return r.status; }, String)");
    };
    const long before = settled_resident_mib(program.pid());

    // An answer far past the bound per request that the page leaves unread for a while: the
    // server cannot send it all, the program holds about the bound, and the page then reads every
    // byte of it.
    const std::size_t large = std::size_t(128) << 20;
    ASSERT_EQ(held_in_page("__large", "/big/128"), Json(200)) << program.error_output();
    // Until the transfer stands still for a second.
    DevServer::Sent sent;
    for (std::size_t last = 1; last != sent.bytes && !sent.ended;) {
        last = sent.bytes;
        pause(scaled_ms(1000));
        sent = server.sent_of("/big/128");
    }
    EXPECT_FALSE(sent.ended);
    EXPECT_LT(sent.bytes, large - (std::size_t(32) << 20));
    const long waiting = resident_mib(program.pid());
    EXPECT_LT(waiting - before, 200) << before << " MiB before, " << waiting << " MiB while the answer waits";
    const auto read = program.evaluate(
        "(async () => { const reader = window.__large.body.getReader(); let n = 0;"
        " for (;;) { const { done, value } = await reader.read(); if (done) return n; n += value.length; } })()"
        ".catch(String)",
        scaled_ms(180000));
    EXPECT_EQ(read, std::optional<Json>(large)) << program.error_output();
    EXPECT_TRUE(server.sent_of("/big/128").ended);
    program.evaluate("delete window.__large; true");

    // Three answers the page leaves unread are held a few MiB each at most (the engine takes them
    // as the page reads): their servers wait, and once the page is gone the module lets go of them.
    const std::vector<std::string> paths = {"/big/48?a", "/big/48?b", "/big/48?c"};
    for (const auto& path : paths)
        ASSERT_EQ(held_in_page(std::string("__held") + path[8], path), Json(200)) << path << program.error_output();
    std::size_t last = 1;
    for (std::size_t now = 0; now != last;) {
        last = now;
        pause(scaled_ms(1000));
        now = 0;
        for (const auto& path : paths) now += server.sent_of(path).bytes;
    }
    for (const auto& path : paths) EXPECT_FALSE(server.sent_of(path).ended) << path;
    const long holding = resident_mib(program.pid());
    EXPECT_LT(holding - before, 64) << before << " MiB before, " << holding << " MiB holding three unread answers";
    ASSERT_TRUE(program.devtools("Page.reload", Json::object()));
    for (const auto& path : paths) {
        EXPECT_TRUE(wait_until([&] { return server.sent_of(path).ended; }, scaled_ms(20000))) << path;
        EXPECT_LT(server.sent_of(path).bytes, std::size_t(48) << 20) << path;
    }
}

// An answer's body reaches the page through the engine's own fetch, read at the page's pace: a
// large one arrives whole with the program's memory flat, and one the page aborts in the middle
// lets go of its transfer (the server's connection ends).
TEST_F(HttpModule, LargeAnswersStreamToThePageWithFlatMemory) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();
    const long before = settled_resident_mib(program.pid());
    ASSERT_EQ(program.evaluate("window.__read = undefined; window.__NORVANTA__.http.fetch("
                               "'http://127.0.0.1:5066/big/300').then(async (r) => {"
                               " const reader = r.body.getReader(); let n = 0;"
                               " for (;;) { const { done, value } = await reader.read(); if (done) break;"
                               " n += value.length; } window.__read = n; }, (e) => { window.__read = String(e); });"
                               " true"),
              Json(true));
    long peak = before;
    auto read = [&] { return program.evaluate("window.__read === undefined ? null : window.__read"); };
    ASSERT_TRUE(wait_until(
        [&] {
            peak = std::max(peak, resident_mib(program.pid()));
            auto value = read();
            return value && !value->is_null();
        },
        scaled_ms(300000)));
    EXPECT_EQ(read(), std::optional<Json>(Json(std::size_t(300) << 20)));
    EXPECT_LT(peak - before, 64) << before << " MiB before, " << peak << " MiB at the most while the page read";

    // Aborted after its first bytes: the page's read fails as the engine's does, and the transfer
    // ends long before the answer would.
    const auto aborted = program.evaluate(
        "(async () => { const c = new AbortController();"
        " const r = await window.__NORVANTA__.http.fetch('http://127.0.0.1:5066/big/512', { signal: c.signal });"
        " const reader = r.body.getReader(); await reader.read(); c.abort();"
        " try { await reader.read(); return 'read on'; } catch (e) { return e.name; } })().catch(String)");
    EXPECT_EQ(aborted, std::optional<Json>(Json("AbortError")));
    EXPECT_TRUE(wait_until([&] { return server.sent_of("/big/512").ended; }, scaled_ms(30000)));
    EXPECT_LT(server.sent_of("/big/512").bytes, std::size_t(256) << 20);
    EXPECT_EQ(program.evaluate("1 + 1"), std::optional<Json>(Json(2)));
}

// A body's URL is read once, by the app's page, while its request lasts: a second read, a made-up
// token, one of a cancelled request and a malformed one fail cleanly, and the program goes on.
TEST_F(HttpModule, AnswerBodyAddressesAreSingleUse) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();
    const auto seen = program.evaluate(R"JS((async () => {
      const invoke = window.__NORVANTA__.core.invoke;
      const read = (url) => fetch(url).then(async (r) => r.status + ' ' + await r.text(), (e) => e.name);
      const start = () => invoke('plugin:http|fetch', { clientConfig: {
        method: 'GET', url: 'http://127.0.0.1:5066/echo', headers: [], bodySize: null } });
      const out = [];
      const first = await start();
      out.push(await read(first.bodyUrl), await read(first.bodyUrl));
      const port = new URL(first.bodyUrl).port;
      out.push(await read('http://' + '0123456789abcdef'.repeat(2) + '.localhost:' + port + '/'));
      out.push(await read('http://not-a-token.localhost:' + port + '/'));
      const cancelled = await start();
      await invoke('plugin:http|fetch_cancel', { rid: cancelled.rid });
      out.push(await read(cancelled.bodyUrl));
      const r = await window.__NORVANTA__.http.fetch('http://127.0.0.1:5066/echo');
      out.push(r.status + ' ' + await r.text());
      return out;
    })().catch(String))JS");
    EXPECT_EQ(seen, std::optional<Json>(Json::array({"200 GET  ", "404 ", "404 ", "TypeError", "404 ", "200 GET  "})));

    // Connections to the route that never ask for anything do not keep the engine's out.
    const auto port = program.evaluate(
        "window.__NORVANTA__.core.invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url: "
        "'http://127.0.0.1:5066/echo', headers: [], bodySize: null } }).then((s) => Number(new URL(s.bodyUrl).port))");
    ASSERT_TRUE(port && port->is_number_integer());
    std::vector<int> silent;
    for (int i = 0; i < 400; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port->get<int>()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
    }
    pause(scaled_ms(500));
    EXPECT_EQ(page_fetch(program, "/echo"), "200 GET  ");
    for (int fd : silent) ::close(fd);
}

// A body the page sends goes out in pieces as the transfer takes them: every byte arrives in
// order (also when a 307 asks for it again), whatever the body's kind and however its length
// falls on the pieces, and the program's memory, the page's Blob aside, grows by no more than
// about the body's size while it is sent.
TEST_F(HttpModule, BodiesGoOutInPiecesAsTheTransferTakesThem) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();
    // Every byte value, in a pattern that shifts each KiB, as `kind` holds it: a Blob (which the
    // engine keeps in the program's main process), a view into a larger buffer, or a stream of
    // uneven chunks.
    auto make_body = [&](const std::string& kind, std::size_t size) {
        return program.evaluate(
            "(() => { const n = " + std::to_string(size) +
            "; const whole = new Uint8Array(n + 8); const b = whole.subarray(3, 3 + n);"
            " for (let i = 0; i < n; i++) b[i] = (i * 7 + (i >> 10)) & 255; const kind = '" +
            kind +
            "'; window.__body = kind === 'blob' ? new Blob([b]) : kind === 'view' ? new DataView(whole.buffer, 3, n)"
            " : new ReadableStream({ start(c) { for (let i = 0; i < n; i += 40009) c.enqueue(b.slice(i, i + 40009));"
            " c.close(); } }); return true; })()");
    };
    auto send = [&](const std::string& path) {
        return program.evaluate(
            "(() => { window.__sent = null; window.__NORVANTA__.http.fetch('http://127.0.0.1:5066" + path +
            "', { method: 'POST', body: window.__body })"
            ".then((r) => r.text(), (e) => 'error: ' + e.message).then((t) => { window.__sent = t; });"
            " return true; })()");
    };
    auto sent = [&] { return program.evaluate("window.__sent").value_or(Json()); };

    // The module takes the body from the page by running the page's bodyPiece: a page that gives
    // anything but the piece asked for (or "not read yet") ends the request with why.
    struct Wrong {
        const char* piece;  // the page's bodyPiece(rid, offset) for the request
        const char* error;
    };
    const Wrong wrongs[] = {
        {"() => null", "the page no longer holds the request's body"},
        {"() => 'AAAA'", "the page no longer holds the request's body"},
        {"() => new ArrayBuffer(0)", "invalid body piece: empty"},
        {"() => new ArrayBuffer(101)", "invalid body piece: past the body's length of 100 bytes"},
        {"(rid, offset) => { throw new Error('no'); }", "the page no longer holds the request's body"},
    };
    ASSERT_EQ(make_body("blob", 100), Json(true));
    for (const Wrong& w : wrongs) {
        ASSERT_EQ(program.evaluate("(() => { const http = window.__NORVANTA__.http; window.__kept = http.bodyPiece;"
                                   " http.bodyPiece = " +
                                   std::string(w.piece) + "; return true; })()"),
                  Json(true));
        ASSERT_EQ(send("/upload"), Json(true)) << w.piece;
        ASSERT_TRUE(wait_until([&] { return sent().is_string(); }, 60000)) << w.piece;
        EXPECT_EQ(sent(), Json(std::string("error: ") + w.error)) << w.piece;
        program.evaluate("window.__NORVANTA__.http.bodyPiece = window.__kept, true");
    }
    // The page's word that a piece is ready names a request the module holds.
    for (const auto& [args, answer] : std::vector<std::pair<std::string, std::string>>{
             {"{rid: 999999}", "unknown request id 999999"},
             {"{}",
              "invalid args `rid` for command `fetch_body_ready`: command fetch_body_ready missing required key rid"}})
        EXPECT_EQ(program.evaluate("window.__NORVANTA__.core.invoke('plugin:http|fetch_body_ready', " + args +
                                   ").then(() => 'answered', (e) => e)"),
                  Json(answer))
            << args;

    // The page reads pieces of 64 KiB, four ahead: lengths around one piece and around the pieces
    // read ahead at once.
    constexpr std::size_t kPiece = std::size_t(64) << 10;
    const std::size_t sizes[] = {
        0, 1, kPiece - 1, kPiece, kPiece + 1, 4 * kPiece + 1, 16 * kPiece, 16 * kPiece + 1, (std::size_t(3) << 20) + 5};
    for (const char* kind : {"blob", "view", "stream"}) {
        for (std::size_t size : sizes) {
            for (const char* path : {"/upload", "/upload-again"}) {
                const std::string what = std::string(kind) + " of " + std::to_string(size) + " to " + path;
                ASSERT_EQ(make_body(kind, size), Json(true)) << what;
                ASSERT_EQ(send(path), Json(true)) << what;
                ASSERT_TRUE(wait_until([&] { return sent().is_string(); }, 60000)) << what;
                EXPECT_EQ(sent(), Json(std::to_string(size) + " intact")) << what;
            }
        }
    }

    const std::size_t large = std::size_t(96) << 20;
    ASSERT_EQ(make_body("blob", large), Json(true));
    const long before = settled_resident_mib(program.pid());
    long peak = before;
    ASSERT_EQ(send("/upload"), Json(true));
    ASSERT_TRUE(wait_until(
        [&] {
            peak = std::max(peak, resident_mib(program.pid()));
            return sent().is_string();
        },
        180000));
    EXPECT_EQ(sent(), Json(std::to_string(large) + " intact"));
    // About the body's size at most (the engine's reads of the Blob for the page); a whole copy of
    // the body in one message cost twenty times that.
    EXPECT_LT(peak - before, long(large >> 20) + 16)
        << before << " MiB before, " << peak << " MiB at the most while the body went out";
}

// A body of a MiB or more is saved from the page's Blob by the engine into a private file and
// sent from there: the page's script never reads it, and nothing of it stays on disk. When the
// copy cannot be made (here: the page hands over an address that is not one of its object URLs,
// which the module refuses) the body is taken from the page as a smaller one is, whole all the
// same.
TEST_F(HttpModule, LargeBodiesGoOutFromACopyTheEngineSaves) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();
    const std::size_t size = (std::size_t(3) << 20) + 5;
    ASSERT_EQ(
        program.evaluate("(() => { const n = " + std::to_string(size) +
                         "; const b = new Uint8Array(n); for (let i = 0; i < n; i++) b[i] = (i * 7 + (i >> 10)) & "
                         "255; window.__body = new Blob([b]); const http = window.__NORVANTA__.http;"
                         " const piece = http.bodyPiece; window.__pieces = 0;"
                         " http.bodyPiece = (...a) => { window.__pieces++; return piece(...a); }; return true; })()"),
        Json(true));
    auto send = [&](const std::string& path) {
        return program.evaluate(
            "window.__NORVANTA__.http.fetch('http://127.0.0.1:5066" + path +
                "', { method: 'POST', body: window.__body }).then((r) => r.text(), (e) => 'error: ' + "
                "e.message).then((t) => [t, window.__pieces])",
            120000);
    };
    // Intact, also when a 307 asks for it again, and read from the copy (no piece from the page).
    for (const char* path : {"/upload", "/upload-again"})
        EXPECT_EQ(send(path), Json::array({std::to_string(size) + " intact", 0})) << path;

    // The copies went with their requests.
    const std::string cache = sandbox().home() + "/.cache";
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
        if (entry.is_directory() && entry.path().filename() == "request-bodies") folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(folders[0]));
    EXPECT_EQ(std::filesystem::status(folders[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // No copy: taken from the page, in pieces.
    ASSERT_EQ(program.evaluate("(() => { URL.createObjectURL = () => 'https://example.invalid/x'; return true; })()"),
              Json(true));
    const Json sent = send("/upload").value_or(Json());
    ASSERT_TRUE(sent.is_array()) << sent;
    EXPECT_EQ(sent[0], Json(std::to_string(size) + " intact"));
    EXPECT_GT(sent[1].get<int>(), 0);
}

namespace {

// The cookies of a Cookie header, sorted.
std::vector<std::string> cookies_in(const std::string& header) {
    std::vector<std::string> cookies;
    for (std::size_t at = 0; at <= header.size();) {
        std::size_t end = header.find("; ", at);
        if (end == std::string::npos) end = header.size();
        if (end > at) cookies.push_back(header.substr(at, end - at));
        at = end + 2;
    }
    std::sort(cookies.begin(), cookies.end());
    return cookies;
}

}  // namespace

// Answers reach the page as a browser's fetch shows them: Set-Cookie never (the jar takes every
// line of it), other repeated headers joined with ", ", each header byte one character. Header
// values the page gives go out as it gave them, and a line break never goes out.
TEST_F(HttpModule, AnswersReachThePageAsFetchShowsThem) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    Program& program = this->program();

    struct Case {
        int answer;
        const char* headers;  // the page's headers (JSON), those of the transfer left aside
        const char* decoded;  // the page's X-Utf8 header read as UTF-8
    };
    const Case cases[] = {
        {0, R"([["x-a","1"]])", ""},
        {1, R"([["link","</a>; rel=preload, </b>; rel=next"]])", ""},
        {2, R"([["x-a","1, 2"],["x-utf8","caf\u00c3\u00a9 \u00e6\u0097\u00a5\u00e6\u009c\u00ac"]])",
         "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {3, R"([["link","</c>"]])", ""},
    };
    for (const auto& c : cases) {
        const std::string n = std::to_string(c.answer);
        auto seen = program.evaluate(
            "window.__NORVANTA__.http.fetch('http://127.0.0.1:5066/answer/" + n +
            "').then(async (r) => ({ status: r.status, body: await r.text(),"
            " headers: [...r.headers].filter(([name]) => !['connection', 'content-length'].includes(name)),"
            " decoded: new TextDecoder().decode(Uint8Array.from(r.headers.get('x-utf8') || '', (c) => "
            "c.charCodeAt(0))) }), (e) => ({ error: String(e) }))");
        ASSERT_TRUE(seen.has_value()) << n;
        EXPECT_EQ(
            *seen,
            (Json{
                {"status", 200}, {"body", "answer " + n}, {"headers", Json::parse(c.headers)}, {"decoded", c.decoded}}))
            << n;
    }
    // Every Set-Cookie line was taken by the jar, and the page has its readable token.
    EXPECT_EQ(page_fetch(program, "/cookies"), "200 ok");
    auto heads = server.heads_of("/cookies");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(cookies_in(header_of(heads[0], "cookie")),
              (std::vector<std::string>{"a=1", "b=2", "zolmet_csrf=tok", "zolmet_session=s1"}))
        << heads[0];
    EXPECT_EQ(program.evaluate("document.cookie.split('; ').includes('zolmet_csrf=tok')"), Json(true));

    // Header values the page gives.
    server.clear();
    struct Sent {
        std::string init;
        std::string answer;
    };
    const Sent sent[] = {
        {"{headers: {'X-A': 'caf\xC3\xA9'}}", "200 GET  caf\xC3\xA9"},
        {"{headers: {'X-A': ' \\tspaced\\t '}}", "200 GET  spaced"},
        {"{headers: {'X-A': 'a\\r\\nX-Injected: yes'}}", "error: Failed to construct 'Headers': Invalid value"},
    };
    for (const auto& s : sent) EXPECT_EQ(page_fetch(program, "/echo", s.init), s.answer) << s.init;
    // A text past Latin-1 (the page's Headers refuses it; the module sends it as UTF-8), and a
    // line break asked for directly.
    Json started = program.invoke("plugin:http|fetch",
                                  {{"clientConfig",
                                    {{"method", "GET"},
                                     {"url", "http://127.0.0.1:5066/cookies"},
                                     {"headers", Json::array({Json::array({"X-A", "\xE6\x97\xA5\xE6\x9C\xAC"})})}}}});
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    Json head = program.invoke("plugin:http|fetch_send", {{"rid", started["value"]["rid"]}});
    EXPECT_TRUE(head.value("ok", false) && head["value"].value("status", 0) == 200) << head.dump();
    heads = server.heads_of("/cookies");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(header_of(heads[1], "x-a"), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(program.invoke("plugin:http|fetch",
                             {{"clientConfig",
                               {{"url", "http://127.0.0.1:5066/echo"},
                                {"headers", Json::array({Json::array({"X-A", "1\r\nX-Injected: yes"})})}}}}),
              (Json{{"ok", false}, {"value", "invalid header value for X-A"}}));
    for (const auto& r : server.requests()) EXPECT_EQ(r.find("Injected"), std::string::npos) << r;
    for (const auto& h : server.heads_of("/echo")) EXPECT_EQ(h.find("Injected"), std::string::npos) << h;
}

// Rows added to the engine's own cookie file that no server could have set: none of them reaches
// a request, while the proper rows still do.
TEST_F(HttpModule, OnlyProperRowsOfTheCookieFileAreSent) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    ASSERT_TRUE(launch());
    // The engine keeps a persistent cookie from an answer in its file, written as it ends.
    EXPECT_EQ(page_fetch(program(), "/seed"), "200 ");
    ASSERT_EQ(::kill(pid_t(program().pid()), SIGTERM), 0);
    ASSERT_TRUE(program().wait_for_exit(30000)) << program().error_output();

    const std::string file = profile_folder(sandbox()) + "/Cookies";
    ASSERT_TRUE(add_cookie_rows(file, "seed",
                                {
                                    {"127.0.0.1", "zolmet_session", "good"},
                                    {"127.0.0.1", "crlf", "1\r\nX-Injected: yes"},
                                    {"127.0.0.1", "lf", "1\nX-Injected: yes"},
                                    {"127.0.0.1", "smuggle", "1; zolmet_session=evil"},
                                    {"127.0.0.1", "nul", std::string("a\0b", 3)},
                                    {".1", "dot1", "1"},
                                    {".0.0.1", "dot001", "1"},
                                    {".127.0.0.1", "dotip", "1"},
                                    {"127.0.0.1 ", "spaced", "1"},
                                }));

    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));
    EXPECT_EQ(page_fetch(program(), "/cookies"), "200 ok");
    const auto heads = server.heads_of("/cookies");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(cookies_in(header_of(heads[0], "cookie")), (std::vector<std::string>{"seed=1", "zolmet_session=good"}))
        << heads[0];
    for (const char* unsafe : {"Injected", "evil", "dot", "spaced"})
        EXPECT_EQ(heads[0].find(unsafe), std::string::npos) << unsafe << " in " << heads[0];
    EXPECT_EQ(heads[0].find('\0'), std::string::npos) << heads[0];
    EXPECT_NE(program().error_output().find("cookie(s) left out"), std::string::npos) << program().error_output();
}

// A FIFO in place of the cookie file, then a file of 200,000 rows: the window comes up as it
// always does and the module answers (the FIFO is never waited on, the file read within bounds).
TEST_F(HttpModule, ACookieFileThatCannotBeUsedDoesNotHoldUpTheLaunch) {
    DevServer server;
    ASSERT_TRUE(server.start()) << kPortTaken;
    {
        const std::string folder = profile_folder(sandbox());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        ASSERT_EQ(::mkfifo((folder + "/Cookies").c_str(), 0600), 0);
        ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));
        EXPECT_EQ(page_fetch(program(), "/cookies"), "200 ok");
        EXPECT_NE(program().error_output().find("Cookies is ignored: not a regular file"), std::string::npos)
            << program().error_output();
        // Nothing hangs on it at the end either (a hung instance would take every later launch).
        ASSERT_EQ(::kill(pid_t(program().pid()), SIGTERM), 0);
        ASSERT_TRUE(program().wait_for_exit(30000)) << program().error_output();
        EXPECT_EQ(program().exit_code(), 0) << program().error_output();
    }
    next_run();
    {
        ASSERT_TRUE(write_cookie_file(profile_folder(sandbox()), 200000));
        ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));
        EXPECT_EQ(page_fetch(program(), "/cookies"), "200 ok");
        const auto heads = server.heads_of("/cookies");
        ASSERT_EQ(heads.size(), 2u);
        const auto cookies = cookies_in(header_of(heads[1], "cookie"));
        EXPECT_TRUE(std::binary_search(cookies.begin(), cookies.end(), "zolmet_session=good"));
        EXPECT_LE(cookies.size(), 3300u);
    }
}
