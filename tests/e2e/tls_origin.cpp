#include "tls_origin.h"

#include <QFile>

#include "harness.h"

namespace e2e {

namespace {

bool run_openssl(const QStringList& args) {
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
    names.write(QByteArray("subjectAltName=DNS:") + kTlsHost + "\n");
    names.close();
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    return run_openssl(
               QStringList{"req", "-x509"} + ec +
               QStringList{"-keyout", f + "ca.key", "-out", f + "ca.pem", "-days", "2", "-subj", "/CN=Test CA"}) &&
           run_openssl(
               QStringList{"req"} + ec +
               QStringList{"-keyout", f + "host.key", "-out", f + "host.csr", "-subj", QString("/CN=") + kTlsHost}) &&
           run_openssl({"x509", "-req", "-in", f + "host.csr", "-CA", f + "ca.pem", "-CAkey", f + "ca.key",
                        "-CAcreateserial", "-out", f + "host.pem", "-days", "2", "-extfile", f + "names.cnf"});
}

}  // namespace

TlsOriginBehindProxy::TlsOriginBehindProxy() = default;

TlsOriginBehindProxy::~TlsOriginBehindProxy() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool TlsOriginBehindProxy::start(int delay_ms) {
    if (!folder_.isValid() || !make_certificates(folder_.path())) return false;
    const QString f = folder_.path() + '/';
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("node"),
                   {QStringLiteral(NORVANTA_SOURCE_DIR "/tests/e2e/tls_origin_behind_proxy.mjs"), f + "host.pem",
                    f + "host.key", kTlsHost, f + "counts.json", QString::number(delay_ms)});
    if (!process_.waitForStarted(scaled_ms(10000))) return false;
    if (!wait_until([&] { return process_.canReadLine() || process_.waitForReadyRead(10); }, 20000)) return false;
    const Json line = Json::parse(process_.readLine().toStdString(), nullptr, false);
    proxy_port_ = line.is_object() ? line.value("proxy", 0) : 0;
    return proxy_port_ > 0;
}

std::string TlsOriginBehindProxy::proxy_url() const { return "http://127.0.0.1:" + std::to_string(proxy_port_); }

std::string TlsOriginBehindProxy::ca_file() const { return (folder_.path() + "/ca.pem").toStdString(); }

Json TlsOriginBehindProxy::counts() const {
    QFile file(folder_.path() + "/counts.json");
    if (!file.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace e2e
