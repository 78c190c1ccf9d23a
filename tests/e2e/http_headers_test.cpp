// Headers of the http module's exchanges as a browser bounds them, in the program's window against
// a server on the development API address: answer headers reach the page's fetch as a browser's
// fetch gives them, and the stored cookies a request carries stay within the engine's own bounds.
#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "answer_server.h"
#include "cookie_file.h"
#include "in_window.h"

using namespace e2e;

class HttpHeaders : public InWindow {};

namespace {

constexpr int kDevelopmentPort = 5066;

std::string answer(const std::string& header_lines, const std::string& body) {
    return "HTTP/1.1 200 OK\r\n" + header_lines + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The page's fetch of `path` on the development API address: {status, body, headers} with the
// headers as an object of lower-case names, or {error}.
Json page_fetch(Program& program, const std::string& path) {
    return program
        .evaluate("window.__NORVANTA__.http.fetch('http://127.0.0.1:5066" + path +
                  "').then(async (r) => ({ status: r.status, body: await r.text(), headers: "
                  "Object.fromEntries(r.headers.entries()) }), (e) => ({ error: String(e && e.message || e) }))")
        .value_or(Json("evaluation failed"));
}

}  // namespace

// An answer with a value a browser refuses (a bare CR) loses that value alone, with a log line;
// one with 150 header fields reaches the page with all of them.
TEST_F(HttpHeaders, AnswerHeadersReachThePageAsABrowsersFetchGivesThem) {
    std::string many;
    for (int i = 0; i < 150; ++i) many += "X-Field-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    AnswerServer server([&](const AnswerServer::Request& request) {
        if (request.path == "/bare-cr")
            return answer("Content-Type: text/plain\r\nX-Before: 1\r\nX-Cr: a\rb\r\nX-After: 2\r\n", "ok");
        if (request.path == "/many") return answer("Content-Type: text/plain\r\n" + many, "many");
        return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));
    Program& program = this->program();

    const Json bare_cr = page_fetch(program, "/bare-cr");
    ASSERT_TRUE(bare_cr.contains("headers")) << bare_cr.dump();
    EXPECT_EQ(bare_cr["status"], 200);
    EXPECT_EQ(bare_cr["body"], "ok");
    EXPECT_EQ(bare_cr["headers"]["content-type"], "text/plain");
    EXPECT_EQ(bare_cr["headers"]["x-before"], "1");
    EXPECT_EQ(bare_cr["headers"]["x-after"], "2");
    EXPECT_FALSE(bare_cr["headers"].contains("x-cr")) << bare_cr.dump();
    EXPECT_TRUE(wait_until(
        [&] { return program.error_output().find("a value of X-Cr with CR in it") != std::string::npos; }, 10000))
        << program.error_output();

    const Json answer_of_many = page_fetch(program, "/many");
    ASSERT_TRUE(answer_of_many.contains("headers")) << answer_of_many.dump();
    EXPECT_EQ(answer_of_many["body"], "many");
    EXPECT_EQ(answer_of_many["headers"]["content-type"], "text/plain");
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(answer_of_many["headers"].value("x-field-" + std::to_string(i), ""), std::to_string(i)) << i;
}

// A cookie file of 20,000 rows for one host: a request carries the session and as many cookies as
// the engine keeps for one site, not thousands.
TEST_F(HttpHeaders, ACookieFileOfManyRowsForOneHostSendsWhatTheEngineKeepsForASite) {
    AnswerServer server([](const AnswerServer::Request&) { return answer("", "ok"); });
    ASSERT_TRUE(server.start(kDevelopmentPort)) << "127.0.0.1:" << kDevelopmentPort << " is taken";
    ASSERT_TRUE(write_cookie_file(profile_folder(sandbox()), 19999));
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "warn"}}}));

    EXPECT_EQ(page_fetch(program(), "/cookies")["body"], "ok");
    const auto heads = server.heads_of("/cookies");
    ASSERT_EQ(heads.size(), 1u);
    const std::string cookie = header_of(heads[0], "cookie");
    // The engine keeps 180 cookies for one site.
    std::size_t count = cookie.empty() ? 0 : 1;
    for (std::size_t at = cookie.find("; "); at != std::string::npos; at = cookie.find("; ", at + 2)) ++count;
    EXPECT_EQ(count, 180u) << cookie.size() << " bytes";
    EXPECT_NE(("; " + cookie + ";").find("; zolmet_session=good;"), std::string::npos);
    EXPECT_TRUE(wait_until(
        [&] { return program().error_output().find("more than 180 cookies for 127.0.0.1") != std::string::npos; },
        10000))
        << program().error_output();
}
