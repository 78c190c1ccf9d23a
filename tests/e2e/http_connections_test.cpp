// The http module's connections, against a TLS origin of the test's own (a certificate authority
// the test makes with openssl) that the development host name reaches only through a forward
// proxy named in the environment (https_proxy), as behind a company's proxy: connections are
// kept and reused (at most six to the host at once, counted at the origin), and the proxy is the
// only way there (the origin refuses any other peer; the name resolves nowhere else), but for a
// loopback host.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "answer_server.h"
#include "in_window.h"
#include "tls_origin.h"

using namespace e2e;

class HttpConnections : public InWindow {};

TEST_F(HttpConnections, KeptAndReusedThroughTheProxyTheEnvironmentNames) {
    TlsOriginBehindProxy origin;
    ASSERT_TRUE(origin.start());
    // The proxy takes only CONNECT: a plain request through it would fail.
    AnswerServer local([](const AnswerServer::Request&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nlocal");
    });
    ASSERT_TRUE(local.start(5066)) << "127.0.0.1:5066 is taken";
    ASSERT_TRUE(launch({{},
                        {{"https_proxy", origin.proxy_url()},
                         {"http_proxy", origin.proxy_url()},
                         {"SSL_CERT_FILE", origin.ca_file()}}}));
    // A loopback host is reached straight, as the engine reaches it.
    EXPECT_EQ(program().evaluate("window.__NORVANTA__.http.fetch('http://127.0.0.1:5066/here').then((r) => r.text(), "
                                 "(e) => 'failed: ' + e.message)"),
              Json("local"));
    const std::string base = std::string("https://") + kTlsHost;

    // One after another: the connection is kept.
    const Json sequential =
        program()
            .evaluate(
                "(async () => { const out = []; for (let i = 0; i < 20; i++) {"
                " try { const r = await window.__NORVANTA__.http.fetch('" +
                    base +
                    "/one?i=' + i);"
                    " out.push(r.status + ' ' + await r.text()); } catch (e) { out.push('failed: ' + e.message); } }"
                    " return out; })()",
                120000)
            .value_or(Json());
    ASSERT_TRUE(sequential.is_array()) << sequential;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sequential[i], Json("200 ok /one?i=" + std::to_string(i))) << i;
    const Json after_sequential = origin.counts();
    EXPECT_EQ(after_sequential.value("requests", 0), 20) << after_sequential;
    EXPECT_LE(after_sequential.value("connections", 99), 2) << after_sequential;

    // At once, each answer a while in coming: at most six connections to the host.
    const Json parallel =
        program()
            .evaluate(
                "Promise.all(Array.from({ length: 20 }, (_, i) => window.__NORVANTA__.http.fetch('" + base +
                    "/many?delay=300&i=' + i).then(async (r) => r.status + ' ' + await r.text(), (e) => 'failed: ' + "
                    "e.message)))",
                120000)
            .value_or(Json());
    ASSERT_TRUE(parallel.is_array()) << parallel;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(parallel[i], Json("200 ok /many?delay=300&i=" + std::to_string(i))) << i;
    const Json after_parallel = origin.counts();
    std::cout << "after 20 one after another: " << after_sequential << ", after 20 at once: " << after_parallel
              << std::endl;
    EXPECT_EQ(after_parallel.value("requests", 0), 40) << after_parallel;
    EXPECT_LE(after_parallel.value("connections", 99), 6) << after_parallel;
    EXPECT_EQ(after_parallel.value("connections", 0), after_parallel.value("tunnels", -1)) << after_parallel;
    // Nothing reached the origin but through the proxy.
    EXPECT_EQ(after_parallel.value("refused", -1), 0) << after_parallel;
}
