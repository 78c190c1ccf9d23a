/*
 * Speaks plain HTTP/1.1 over a loopback socket to the development service and starts that service
 * as a node child process when nothing answers on its port. The calls are layered: `control` goes
 * through `cloud_request`, which goes through `http_request`, and the health check that `start`
 * polls takes the same path. Failures come back as values (status 0, an empty optional, false), so
 * a caller checks these before reading a body.
 */
#include "cloud_service.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpSocket>
#include <QUuid>

#include "harness.h"

namespace e2e {

namespace {

// Walks from one size line to the next. For "5\r\nhello\r\n0\r\n\r\n" the first line ends at 1,
// five bytes are taken from 3, and the next position is 1 + 2 + 5 + 2 = 10, where size 0 ends the
// loop. A body cut short yields the bytes that did arrive.
QByteArray unchunk(const QByteArray& payload) {
    QByteArray joined;
    int pos = 0;
    while (pos < payload.size()) {
        int eol = payload.indexOf("\r\n", pos);
        if (eol < 0) break;
        bool ok = false;
        // Chunk sizes are hexadecimal: "1a" means 26 bytes.
        int size = payload.mid(pos, eol - pos).toInt(&ok, 16);
        if (!ok || size == 0) break;
        joined.append(payload.mid(eol + 2, size));
        pos = eol + 2 + size + 2;
    }
    return joined;
}

}  // namespace

HttpReply http_request(int port, const std::string& method, const std::string& target, const std::string& body,
                       const std::string& extra_headers) {
    ensure_qt();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(scaled_ms(1000))) return {};
    std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n" + extra_headers + "\r\n" + body;
    socket.write(QByteArray::fromStdString(request));
    socket.flush();
    QByteArray data;
    // The request asks for "Connection: close", so the peer closing the socket marks the end of
    // the reply and no length has to be read. If time runs out first, whatever has arrived is
    // still parsed below.
    wait_until(
        [&] {
            socket.waitForReadyRead(5);
            data.append(socket.readAll());
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        15000);
    data.append(socket.readAll());
    HttpReply reply;
    auto line_end = data.indexOf("\r\n");
    auto split = data.indexOf("\r\n\r\n");
    if (line_end < 0 || split < 0 || !data.startsWith("HTTP/1.")) return reply;
    auto status_line = data.left(line_end).split(' ');
    // "HTTP/1.1 200 OK" splits at blanks into three parts, with the code at index 1.
    if (status_line.size() >= 2) reply.status = status_line[1].toInt();
    reply.headers = data.mid(line_end + 2, split - line_end - 2).toStdString();
    QByteArray payload = data.mid(split + 4);
    // The name is matched in a lower-cased copy, so `reply.headers` keeps its own case.
    if (QByteArray::fromStdString(reply.headers).toLower().contains("transfer-encoding: chunked"))
        payload = unchunk(payload);
    reply.body = payload.toStdString();
    return reply;
}

HttpReply cloud_request(const std::string& method, const std::string& target, const std::string& body) {
    return http_request(kCloudPort, method, target, body, "X-Norvanta-Control: 1\r\n");
}

std::string header_value(const std::string& headers, const std::string& name) {
    for (const QString& line : QString::fromStdString(headers).split("\r\n")) {
        auto colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toStdString();
    }
    return {};
}

std::optional<Json> control(const std::string& method, const std::string& path, const Json& body) {
    auto reply = cloud_request(method, "/__control" + path, norvanta::to_json_text(body));
    if (reply.status < 200 || reply.status >= 300) return std::nullopt;
    if (reply.body.empty()) return Json(nullptr);
    return norvanta::parse_json(reply.body);
}

bool stream_open(const std::string& email, long long since) {
    return control("POST", "/listening",
                   Json{{"email", email}, {"since", since}, {"within", std::min(120000, scaled_ms(15000))}})
        .has_value();
}

bool cloud_up() {
    auto reply = cloud_request("GET", "/__control/health");
    return reply.status == 200 && reply.body.find("\"ok\":true") != std::string::npos;
}

CloudService::CloudService() : process_(std::make_unique<QProcess>()) {}

bool CloudService::start() {
    ensure_qt();
    // A service that already answers is used as it is: `process_` stays unstarted, and the
    // destructor then leaves that service running.
    if (up_ || cloud_up()) return up_ = true;
    if (process_->state() != QProcess::NotRunning) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVANTA_CLOUD_PORT"), QString::number(kCloudPort));
    // The test's own data, never the user's file.
    env.insert(QStringLiteral("NORVANTA_CLOUD_DB"), QStringLiteral(":memory:"));
    process_->setProcessEnvironment(env);
    process_->setWorkingDirectory(QStringLiteral(NORVANTA_CLOUD_DIR));
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setProgram(QStringLiteral("node"));
    process_->setArguments({QStringLiteral(NORVANTA_CLOUD_MAIN)});
    process_->start();
    if (!process_->waitForStarted(scaled_ms(10000))) return false;
    // A started process is not yet a listening one, so the health route is polled until it
    // answers.
    return up_ = wait_until([] { return cloud_up(); }, 20000);
}

CloudService::~CloudService() {
    if (process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

std::string unique_email(const std::string& tag) {
    // Id128 writes the UUID as 32 hex digits without dashes, of which the first 12 are kept.
    return tag + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString() + "@example.test";
}

}  // namespace e2e
