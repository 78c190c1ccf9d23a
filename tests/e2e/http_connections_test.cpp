// The http module's connections, against a TLS origin of the test's own (a certificate authority
// the test makes with openssl) that the development host name reaches only through a forward
// proxy named in the environment (https_proxy), as behind a company's proxy: connections are
// kept and reused (at most six to the host at once, counted at the origin), and the proxy is the
// only way there (the origin refuses any other peer; the name resolves nowhere else).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <string>

#include "in_window.h"

using namespace e2e;

class HttpConnections : public InWindow {};

namespace {

constexpr const char* kHost = "api-dev.orrinvale.com";

bool run(const QStringList& args) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"), args);
    return openssl.waitForFinished(scaled_ms(60000)) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

// A certificate authority and the host's certificate signed by it, in `folder`: ca.pem,
// host.pem, host.key.
bool make_certificates(const QString& folder) {
    const QString f = folder + '/';
    QFile names(f + "names.cnf");
    if (!names.open(QIODevice::WriteOnly)) return false;
    names.write(QByteArray("subjectAltName=DNS:") + kHost + "\n");
    names.close();
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    return run(QStringList{"req", "-x509"} + ec +
               QStringList{"-keyout", f + "ca.key", "-out", f + "ca.pem", "-days", "2", "-subj", "/CN=Test CA"}) &&
           run(QStringList{"req"} + ec +
               QStringList{"-keyout", f + "host.key", "-out", f + "host.csr", "-subj", QString("/CN=") + kHost}) &&
           run({"x509", "-req", "-in", f + "host.csr", "-CA", f + "ca.pem", "-CAkey", f + "ca.key", "-CAcreateserial",
                "-out", f + "host.pem", "-days", "2", "-extfile", f + "names.cnf"});
}

// The origin and its proxy (tls_origin_behind_proxy.mjs); the proxy's port once both listen.
class OriginBehindProxy {
public:
    explicit OriginBehindProxy(const QString& folder) : folder_(folder) {}
    ~OriginBehindProxy() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    int start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("node"),
                       {QStringLiteral(NORVANTA_SOURCE_DIR "/tests/e2e/tls_origin_behind_proxy.mjs"),
                        folder_ + "/host.pem", folder_ + "/host.key", kHost, folder_ + "/counts.json"});
        if (!process_.waitForStarted(scaled_ms(10000))) return 0;
        if (!wait_until([&] { return process_.canReadLine() || process_.waitForReadyRead(10); }, 20000)) return 0;
        const Json line = Json::parse(process_.readLine().toStdString(), nullptr, false);
        return line.is_object() ? line.value("proxy", 0) : 0;
    }
    // What the origin counted: connections, requests, refused, tunnels.
    Json counts() const {
        QFile file(folder_ + "/counts.json");
        if (!file.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }

private:
    QString folder_;
    QProcess process_;
};

}  // namespace

TEST_F(HttpConnections, KeptAndReusedThroughTheProxyTheEnvironmentNames) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(make_certificates(folder.path()));
    OriginBehindProxy origin(folder.path());
    const int proxy = origin.start();
    ASSERT_GT(proxy, 0);
    ASSERT_TRUE(launch({{},
                        {{"https_proxy", "http://127.0.0.1:" + std::to_string(proxy)},
                         {"SSL_CERT_FILE", (folder.path() + "/ca.pem").toStdString()}}}));
    const std::string base = std::string("https://") + kHost;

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
