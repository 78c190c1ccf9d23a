// The page's fetch through the http module against the engine's own fetch, side by side in the
// program's window, against one server on the development API address: for every row both give
// the same status, headers and body, or both fail.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "answer_server.h"
#include "in_window.h"

using namespace e2e;

class HttpEngine : public InWindow {};

namespace {

constexpr int kDevelopmentPort = 5066;

// Every answer says any origin may read it, so that the engine's fetch from the app's page may.
std::string answer(const std::string& status_line, const std::string& header_lines, const std::string& body) {
    return status_line + "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: X-Row\r\nX-Row: 1\r\n" +
           header_lines + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string sized_body(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = char((i * 31 + (i >> 8)) & 255);
    return body;
}

// The rows, by path.
std::string row(const AnswerServer::Request& request) {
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
    if (path == "/redirect") return answer("HTTP/1.1 302 Found", "Location: /size/5\r\n", "");
    if (path == "/location-twice")
        return answer("HTTP/1.1 302 Found", "Location: /size/5\r\nLocation: /size/7\r\n", "");
    if (path == "/location-repeated")
        return answer("HTTP/1.1 302 Found", "Location: /size/5\r\nLocation: /size/5\r\n", "");
    if (path == "/disposition-twice")
        return answer("HTTP/1.1 200 OK", "Content-Disposition: inline\r\nContent-Disposition: attachment\r\n", "d");
    return answer("HTTP/1.1 404 Not Found", "", "");
}

// What a fetch gave, as one JSON value: status, the row's headers and a digest of the body, or
// that it failed.
Json outcome(Program& program, const std::string& fetch, const std::string& path) {
    return program
        .evaluate(fetch + "('http://127.0.0.1:5066" + path +
                  "').then(async (r) => { const b = new Uint8Array(await r.arrayBuffer()); let h = 7;"
                  " for (const x of b) h = (h * 31 + x) >>> 0;"
                  " return { status: r.status, ok: r.ok, statusText: r.statusText, type: r.headers.get('content-type'),"
                  " row: r.headers.get('x-row'), length: b.length, digest: h }; }, () => 'failed')")
        .value_or(Json("evaluation failed"));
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
