// The page's fetch through the http module against the engine's own fetch, side by side in the
// program's window, against one server on the development API address: for every row both give
// the same status, headers and body, or both fail.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "answer_server.h"
#include "framework/tests/coded_bodies.h"
#include "in_window.h"

using namespace e2e;

class HttpEngine : public InWindow {};

namespace {

constexpr int kDevelopmentPort = 5066;

// Every answer says any origin may read it, so that the engine's fetch from the app's page may.
// A row's X-Row field (its value is compared) stands in the row's own `header_lines` when it gives one.
std::string answer(const std::string& status_line, const std::string& header_lines, const std::string& body) {
    const bool own_row = header_lines.rfind("X-Row:", 0) == 0;
    return status_line +
           "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: *\r\n"
           "Access-Control-Expose-Headers: X-Row\r\n" +
           (own_row ? "" : "X-Row: 1\r\n") + header_lines + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string brotli(const std::string& body) {
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                          reinterpret_cast<const uint8_t*>(body.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// The text of every compressed row: long enough to compress, short enough to read at once.
std::string plain_text() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "row " + std::to_string(i) + " of the plain text\n";
    return text;
}

// "/coded/gzip,gzip,br": the plain text coded by each name in turn, named so in one field;
// "/coded-fields/gzip,gzip": the same, one Content-Encoding field a coding; a name this server
// does not code ("zstd", "x-unknown") leaves the bytes as they are.
std::string coded_row(const std::string& codings, bool one_field_each) {
    std::string body = plain_text();
    std::string fields = one_field_each ? "" : "Content-Encoding: " + codings + "\r\n";
    for (std::size_t at = 0; at <= codings.size();) {
        std::size_t end = codings.find(',', at);
        if (end == std::string::npos) end = codings.size();
        const std::string name = codings.substr(at, end - at);
        if (name == "gzip" || name == "deflate")
            body = norvanta::framework::testing::zlib_coded(body, name == "gzip" ? 31 : 15);
        else if (name == "br") body = brotli(body);
        if (one_field_each) fields += "Content-Encoding: " + name + "\r\n";
        at = end + 1;
    }
    return answer("HTTP/1.1 200 OK", "Content-Type: text/plain\r\n" + fields, body);
}

// The answer's cookie rows: "/cookie/<who>/<size>" sets one cookie whose name and value are
// <size> bytes together, for the path of <who> only; "/cookie/<who>/echo" answers the names of
// the cookies it was sent and their sizes. The answers let the app's page send and keep cookies.
std::string cookie_row(const AnswerServer::Request& request) {
    const std::string rest = request.path.substr(8);
    const std::string who = rest.substr(0, rest.find('/'));
    const std::string what = rest.substr(who.size() + 1);
    std::string origin = header_of(request.head, "origin");
    std::string fields = "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: " + (origin.empty() ? "*" : origin) +
                         "\r\nAccess-Control-Allow-Credentials: true\r\nContent-Type: text/plain\r\n";
    std::string body;
    if (what == "echo") {
        const std::string sent = header_of(request.head, "cookie");
        for (std::size_t at = 0; at < sent.size();) {
            std::size_t end = sent.find("; ", at);
            if (end == std::string::npos) end = sent.size();
            const std::string cookie = sent.substr(at, end - at);
            body += cookie.substr(0, cookie.find('=')) + ":" + std::to_string(cookie.size() - 1) + " ";
            at = end + 2;
        }
    } else if (what.find_first_not_of("0123456789") != std::string::npos) {
        // A cookie the engine's store refuses, or many at once. The engine's fetch here is a
        // cross-site one: a cookie reaches its store only with SameSite=None and Secure (added
        // wherever the row does not say otherwise), and the module's must not be taken where the
        // engine's is not.
        const std::string engine_attributes = who == "engine" ? "; SameSite=None; Secure" : "";
        const std::string on_path = "; Path=/cookie/" + who;
        std::vector<std::string> set;
        if (what == "fine") set = {"fine=1" + on_path + engine_attributes};
        if (what == "control") set = {std::string("ctl=a\x01b") + on_path + engine_attributes};
        if (what == "delete") set = {std::string("del=a\x7f") + on_path + engine_attributes};
        if (what == "none-without-secure") set = {"nws=1" + on_path + "; SameSite=None"};
        if (what == "secure-prefix") set = {"__Secure-p=1" + on_path + (who == "engine" ? "; SameSite=None" : "")};
        if (what == "host-prefix") set = {"__Host-p=1; Path=/" + std::string(who == "engine" ? "; SameSite=None" : "")};
        if (what == "host-prefix-domain") set = {"__Host-d=1; Path=/; Secure; Domain=127.0.0.1; SameSite=None"};
        if (what == "persistent-refused")
            set = {std::string("pctl=a\x01b; Max-Age=3600") + on_path, "pnws=1; Max-Age=3600; SameSite=None" + on_path};
        if (what == "many")
            for (int i = 0; i < 300; ++i) set.push_back("m" + std::to_string(i) + "=v" + on_path + engine_attributes);
        for (const std::string& cookie : set) fields += "Set-Cookie: " + cookie + "\r\n";
        body = "set";
    } else {
        const std::size_t size = std::stoul(what);
        const std::string name = "c" + std::to_string(size);
        fields += "Set-Cookie: " + name + "=" + std::string(size - name.size(), 'v') + "; Path=/cookie/" + who +
                  (who == "engine" ? "; SameSite=None; Secure" : "") + "\r\n";
        body = "set";
    }
    return fields + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string sized_body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = char((i * 31 + (i >> 8)) & 255);
    return body;
}

// Every answer may be read by the app's page.
constexpr const char* kReadable =
    "Access-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: X-Row, X-Sp\r\nX-Row: 1\r\n";

// Answers that are not what HTTP/1.1 says an answer is, or that parsers read differently: status
// lines, fields, lengths, chunks, codings and redirect targets. "/shape/<n>".
std::string shape(std::size_t n) {
    const std::string cors = kReadable;
    const std::string close = "Connection: close\r\n\r\n";
    auto with_status = [&](const std::string& line) {
        return line + "\r\n" + cors + "Content-Length: 4\r\n" + close + "body";
    };
    auto with_length = [&](const std::string& fields) {
        return "HTTP/1.1 200 OK\r\n" + cors + fields + close + "0123456789";
    };
    auto chunked = [&](const std::string& chunks) {
        return "HTTP/1.1 200 OK\r\n" + cors + "Transfer-Encoding: chunked\r\n" + close + chunks;
    };
    auto redirect = [&](const std::string& location) {
        return "HTTP/1.1 302 Found\r\n" + cors + "Location: " + location + "\r\nContent-Length: 0\r\n" + close;
    };
    std::string corrupt = norvanta::framework::testing::zlib_coded(plain_text(), 31);
    for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = char(corrupt[i] ^ 0x5a);
    const std::vector<std::string> shapes = {
        with_status("HTTP/1.1 200\tOK"),
        with_status("HTTP/1.1  200 OK"),
        with_status("http/1.1 200 OK"),
        with_status("HTTP/1.1 20 OK"),
        with_status("HTTP/1.1 2000 OK"),
        with_status("HTTP/1.1 200"),
        with_status("HTTP/1.1 200OK"),
        with_status("HTTP/1.1 abc OK"),
        "HTTP/1.1 200 OK\r\n" + cors + "X-Sp : v\r\nContent-Length: 4\r\n" + close + "body",
        with_length("Content-Length: +10\r\n"),
        with_length("Content-Length: abc\r\n"),
        with_length("Content-Length: 1234567890123456789012\r\n"),
        with_length("Content-Length: 20\r\nContent-Length: 20, 20\r\n"),
        with_length("Transfer-Encoding: xchunked\r\n"),
        chunked("4;" + std::string(9000, 'e') + "\r\nbody\r\n0\r\n\r\n"),
        chunked("4\r\nbody\r\n0\r\nX-Trailer: " + std::string(9000, 't') + "\r\n\r\n"),
        "HTTP/1.1 200 OK\r\n" + cors + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(corrupt.size()) +
            "\r\n" + close + corrupt,
        redirect("\\size\\5"),
        redirect("/size/%zz"),
        redirect("/size/{|}"),
        redirect("/size/caf\xE9"),
        redirect(""),
        redirect("/size/6#there"),
    };
    return n < shapes.size() ? shapes[n] : answer("HTTP/1.1 404 Not Found", "", "");
}

// The rows, by path.
std::string row_of(const AnswerServer::Request& request) {
    const std::string& path = request.path;
    if (path.rfind("/size/", 0) == 0)
        return answer("HTTP/1.1 200 OK", "Content-Type: application/octet-stream\r\n",
                      sized_body(std::stoul(path.substr(6))));
    if (path.rfind("/status/", 0) == 0)
        return answer("HTTP/1.1 " + path.substr(8) + " Row", "Content-Type: text/plain\r\n", "status body");
    if (path == "/drip") {
        // Ten pieces, 50 ms apart.
        if (!request.send("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: "
                          "X-Row\r\nX-Row: 1\r\n"
                          "Content-Length: 10\r\n"
                          "Connection: close\r\n\r\n"))
            return {};
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!request.send(std::string(1, char('0' + i)))) break;
        }
        return {};
    }
    if (path == "/no-colon") return answer("HTTP/1.1 200 OK", "Header without colon\r\nX-After: 1\r\n", "body");
    if (path == "/nul") return answer("HTTP/1.1 200 OK", std::string("X-Row: a\0b\r\n", 12), "body");
    if (path.rfind("/field/", 0) == 0)
        return answer("HTTP/1.1 200 OK", "X-Row: " + std::string(std::stoul(path.substr(7)), 'f') + "\r\n", "body");
    if (path.rfind("/coded/", 0) == 0) return coded_row(path.substr(7), false);
    if (path.rfind("/coded-fields/", 0) == 0) return coded_row(path.substr(14), true);
    if (path.rfind("/interim/", 0) == 0) {
        std::string interim;
        for (unsigned long i = std::stoul(path.substr(9)); i > 0; --i)
            interim += "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";
        return interim + answer("HTTP/1.1 200 OK", "Content-Type: text/plain\r\n", "after interim");
    }
    if (path.rfind("/cookie/", 0) == 0) return cookie_row(request);
    if (path.rfind("/shape/", 0) == 0) return shape(std::stoul(path.substr(7)));
    if (path.rfind("/stacked/", 0) == 0) {
        // "/stacked/br/87000": one Content-Encoding field naming the coding that many times.
        const std::string rest = path.substr(9);
        const std::string name = rest.substr(0, rest.find('/'));
        std::string field = "Content-Encoding: " + name;
        for (unsigned long i = std::stoul(rest.substr(name.size() + 1)); i > 1; --i) field += "," + name;
        return answer("HTTP/1.1 200 OK", field + "\r\n", plain_text());
    }
    if (path == "/redirect") return answer("HTTP/1.1 302 Found", "Location: /size/5\r\n", "");
    if (path == "/location-twice")
        return answer("HTTP/1.1 302 Found", "Location: /size/5\r\nLocation: /size/7\r\n", "");
    if (path == "/location-repeated")
        return answer("HTTP/1.1 302 Found", "Location: /size/5\r\nLocation: /size/5\r\n", "");
    if (path == "/disposition-twice")
        return answer("HTTP/1.1 200 OK", "Content-Disposition: inline\r\nContent-Disposition: attachment\r\n", "d");
    return answer("HTTP/1.1 404 Not Found", "", "");
}

// A path no row reads (a redirect's target the engine took its own way) is not found.
std::string row(const AnswerServer::Request& request) {
    try {
        return row_of(request);
    } catch (const std::exception&) {
        return answer("HTTP/1.1 404 Not Found", "", "");
    }
}

// What a fetch gave, as one JSON value: status, the row's headers and a digest of the body, or
// that it failed.
// `init`: the fetch's options, a script expression. A long X-Row value is told by its length and
// a digest.
Json outcome(Program& program, const std::string& fetch, const std::string& path, const std::string& init = "{}") {
    return program
        .evaluate(
            fetch + "('http://127.0.0.1:5066" + path + "', " + init +
                ").then(async (r) => { const b = new Uint8Array(await r.arrayBuffer()); let h = 7;"
                " for (const x of b) h = (h * 31 + x) >>> 0;"
                " let row = r.headers.get('x-row');"
                " if (row && row.length > 64) { let d = 7; for (const c of row) d = (d * 31 + c.charCodeAt(0)) >>> 0;"
                "   row = row.length + ' ' + d; }"
                " return { status: r.status, ok: r.ok, statusText: r.statusText, type: r.headers.get('content-type'),"
                " row, length: b.length, digest: h }; }, (e) => 'failed: ' + e.name)",
            120000)
        .value_or(Json("evaluation failed"));
}

// What the fetch `fetch` gave, read as text, one outcome a path.
Json texts(Program& program, const std::string& fetch, const std::vector<std::string>& paths, const std::string& init,
           const std::string& origin = "http://127.0.0.1:5066") {
    Json all = Json::array();
    for (const std::string& path : paths)
        all.push_back(program
                          .evaluate(fetch + "('" + origin + path + "', " + init +
                                    ").then((r) => r.text(), (e) => 'failed: ' + e.name)")
                          .value_or(Json("evaluation failed")));
    return all;
}

}  // namespace

TEST_F(HttpEngine, TheModuleAnswersAsTheEnginesFetch) {
    AnswerServer server(row);
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch());
    const char* rows[] = {
        "/size/0",     "/size/1",     "/size/3145728", "/drip",           "/status/200",        "/status/404",
        "/status/600", "/status/999", "/redirect",     "/location-twice", "/location-repeated", "/disposition-twice",
    };
    for (const char* path : rows) {
        const Json engine = outcome(program(), "window.fetch", path);
        const Json module = outcome(program(), "window.__NORVANTA__.http.fetch", path);
        EXPECT_EQ(module, engine) << path;
    }
}

// Heads and codings the engine and the transport both read: interim answers, codings stacked
// within the transport's bounds, a request head of some size.
TEST_F(HttpEngine, UnusualHeadsAndCodingsAnswerAsTheEnginesFetch) {
    AnswerServer server(row, 10);
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch());
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/nul", "{}"},
        {"/status/100", "{}"},
        {"/interim/1", "{}"},
        {"/coded/gzip", "{}"},
        {"/coded/deflate", "{}"},
        {"/coded/br", "{}"},
        {"/coded/gzip,br", "{}"},
        {"/coded/gzip,gzip,br,deflate,gzip", "{}"},
        {"/coded/identity", "{}"},
        {"/size/3", "{ headers: { 'X-Big': 'h'.repeat(1000) } }"},
        {"/size/3", "{ headers: { 'X-Big': 'h'.repeat(64 << 10) } }"},
    };
    for (const auto& [path, init] : rows) {
        const Json engine = outcome(program(), "window.fetch", path, init);
        const Json module = outcome(program(), "window.__NORVANTA__.http.fetch", path, init);
        EXPECT_EQ(module, engine) << path << " " << init.substr(0, 40);
    }
}

namespace {

// What a fetch gave, its body read to the end: status, the row's and X-Sp's headers, the address,
// a digest of the body; or that the fetch or the body's reading failed, and how.
Json read_whole(Program& program, const std::string& fetch, const std::string& path, const std::string& init) {
    return program
        .evaluate("(async () => { try { const r = await " + fetch + "('http://127.0.0.1:5066" + path + "', " + init +
                      "); const b = new Uint8Array(await r.arrayBuffer()); let h = 7;"
                      " for (const x of b) h = (h * 31 + x) >>> 0;"
                      " return { status: r.status, statusText: r.statusText, url: r.url, redirected: r.redirected,"
                      " row: r.headers.get('x-row'), sp: r.headers.get('x-sp'), length: b.length, digest: h };"
                      " } catch (e) { return 'failed: ' + e.name; } })()",
                  120000)
        .value_or(Json("evaluation failed"));
}

}  // namespace

// Answers the transport refuses or that parsers read differently (status lines, fields, lengths,
// chunks, a corrupt coding, codings unknown or stacked past the transport's bound up to the head's
// bound, heads and fields past its bounds, redirect targets, a GET or HEAD with a body): the
// module gives the engine's answer or fails as a broken answer fails (a TypeError), never another
// resource, and the program lives on.
TEST_F(HttpEngine, HostileAnswersFailCleanlyOrAnswerAsTheEngine) {
    AnswerServer server(row, 10);
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch());
    std::vector<std::pair<std::string, std::string>> rows;
    for (int n = 0; n < 23; ++n) rows.emplace_back("/shape/" + std::to_string(n), "{}");
    for (const char* path : {"/no-colon", "/field/102400", "/field/200000", "/field/260000", "/status/042",
                             "/status/099", "/interim/8000", "/coded/gzip,gzip,gzip,gzip,gzip,gzip",
                             "/coded-fields/gzip,gzip,gzip,gzip,gzip,gzip", "/coded/zstd", "/coded/x-unknown"})
        rows.emplace_back(path, "{}");
    rows.emplace_back("/size/3", "{ headers: { 'X-Big': 'h'.repeat(1 << 20) } }");
    rows.emplace_back("/size/4", "{ method: 'GET', body: 'x' }");
    rows.emplace_back("/size/4", "{ method: 'HEAD', body: 'x' }");
    for (const auto& [path, init] : rows) {
        const Json engine = read_whole(program(), "window.fetch", path, init);
        const Json module = read_whole(program(), "window.__NORVANTA__.http.fetch", path, init);
        std::cout << path << " " << init.substr(0, 30) << " engine " << engine.dump().substr(0, 200) << " module "
                  << module.dump().substr(0, 200) << std::endl;
        EXPECT_TRUE(module == engine || module == Json("failed: TypeError"))
            << path << " " << init.substr(0, 40) << ": engine " << engine << ", module " << module;
        ASSERT_TRUE(program().running()) << path << program().error_output();
    }
    // Codings stacked up to the head's bound: the engine's own fetch is no measure here (its
    // network service, in this process, does not come back from them); the module fails them.
    for (const char* path : {"/stacked/br/87000", "/stacked/gzip/52000", "/stacked/deflate/20000"}) {
        EXPECT_EQ(read_whole(program(), "window.__NORVANTA__.http.fetch", path, "{}"), Json("failed: TypeError"))
            << path;
        ASSERT_TRUE(program().running()) << path << program().error_output();
    }
    EXPECT_EQ(program().evaluate("1 + 1"), Json(2));
    // A GET or HEAD with a body never left the program.
    EXPECT_TRUE(server.heads_of("/size/4").empty());
}

// A cookie an answer sets is kept and sent back only within the engine's bound on its name and
// value together.
TEST_F(HttpEngine, CookiesAreKeptAsTheEngineKeepsThem) {
    AnswerServer server(row);
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch());
    auto rows = [](const std::string& who) {
        return std::vector<std::string>{"/cookie/" + who + "/100", "/cookie/" + who + "/4096",
                                        "/cookie/" + who + "/4097", "/cookie/" + who + "/10000",
                                        "/cookie/" + who + "/echo"};
    };
    const Json engine = texts(program(), "window.fetch", rows("engine"), "{ credentials: 'include' }");
    const Json module = texts(program(), "window.__NORVANTA__.http.fetch", rows("module"), "{}");
    std::cout << "engine " << engine.dump() << " module " << module.dump() << std::endl;
    EXPECT_EQ(module, engine);
}

// Cookies the engine's store refuses (controls, SameSite=None without Secure, the name prefixes
// without what they promise) are not kept by the module either, and 300 cookies of one answer
// leave what the engine's per-site bound leaves at once.
TEST_F(HttpEngine, CookiesTheEnginesStoreRefusesAreNotKept) {
    AnswerServer server(row);
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch());
    auto rows = [](const std::string& who) {
        std::vector<std::string> paths;
        for (const char* what : {"fine", "control", "delete", "none-without-secure", "secure-prefix", "host-prefix",
                                 "host-prefix-domain", "echo", "many", "echo"})
            paths.push_back("/cookie/" + who + "/" + what);
        return paths;
    };
    // One launch each: the store holds the module's cookies too, and bounds each site (the
    // cookies are the session's, gone with the program).
    const Json engine = texts(program(), "window.fetch", rows("engine"), "{ credentials: 'include' }");
    ASSERT_EQ(::kill(pid_t(program().pid()), SIGTERM), 0);
    ASSERT_TRUE(program().wait_for_exit(30000)) << program().error_output();
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));
    const Json module = texts(program(), "window.__NORVANTA__.http.fetch", rows("module"), "{}");
    std::cout << "engine " << engine.dump() << " module " << module.dump() << std::endl;
    EXPECT_EQ(module, engine);
    ASSERT_EQ(module.size(), 10u);
    EXPECT_EQ(module[7], Json("fine:5 ")) << "only the cookie the engine keeps is sent";

    // Lasting cookies the store refuses are not waited for as the program ends.
    EXPECT_EQ(texts(program(), "window.__NORVANTA__.http.fetch", {"/cookie/module/persistent-refused"}, "{}"),
              Json::array({"set"}));
    ASSERT_EQ(::kill(pid_t(program().pid()), SIGTERM), 0);
    ASSERT_TRUE(program().wait_for_exit(30000)) << program().error_output();
    EXPECT_EQ(program().error_output().find("were not written within"), std::string::npos) << program().error_output();
}
