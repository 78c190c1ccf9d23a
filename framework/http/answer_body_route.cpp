#include "framework/http/answer_body_route.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <map>

#include "framework/context.h"
#include "framework/http/answer_body_request.h"
#include "framework/http/http_log.h"
#include "log/log.h"

namespace norvanta::framework {

namespace {

// Connections that have not sent their request yet, at most: past it the oldest is closed, so
// that connections which never ask cannot keep the engine's out.
constexpr std::size_t kMaxAsking = 256;

std::string page_origin() { return std::string(kAppScheme) + "://" + std::string(kAppHost); }

std::string new_token() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toStdString();
}

// The route: the loopback listener and the bodies not asked for yet, by token. Lives as long as
// the process, as the exchanges' transfers do.
class Route {
public:
    static Route& the() {
        static Route* route = new Route;
        return *route;
    }

    unsigned port() const { return server_.isListening() ? server_.serverPort() : 0; }

    std::string add(const std::shared_ptr<AnswerBody>& body) {
        if (!port()) return {};
        std::string token;
        do token = new_token();
        while (bodies_.count(token));
        bodies_[token] = body;
        body->token = token;
        return "http://" + token + ".localhost:" + std::to_string(port()) + "/";
    }

    void forget(const std::string& token) { bodies_.erase(token); }

private:
    Route() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            log::error(kHttpLogTarget,
                       "the route for answer bodies cannot listen: " + server_.errorString().toStdString());
            return;
        }
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) take(socket);
        });
    }

    void take(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        asking_.push_back(socket);
        while (asking_.size() > kMaxAsking) {
            QPointer<QTcpSocket> oldest = asking_.front();
            asking_.pop_front();
            if (oldest) oldest->abort();
        }
        auto head = std::make_shared<QByteArray>();
        auto asked = std::make_shared<bool>(false);
        auto done = [this, asked, socket] {
            if (std::exchange(*asked, true)) return;
            std::erase_if(asking_, [socket](const QPointer<QTcpSocket>& s) { return !s || s == socket; });
        };
        QObject::connect(socket, &QTcpSocket::disconnected, socket, done);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, asked, done] {
            if (*asked) {
                socket->readAll();  // nothing more is read from the engine
                return;
            }
            head->append(socket->readAll());
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) {
                if (std::size_t(head->size()) > kMaxBodyRequestHead) refuse(socket, "400 Bad Request", false);
                return;
            }
            done();
            answer(socket, std::string_view(head->constData(), std::size_t(end)));
        });
    }

    void answer(QTcpSocket* socket, std::string_view head) {
        const std::string origin = page_origin();
        auto request = read_body_request(head, port(), origin);
        if (!request) {
            refuse(socket, "403 Forbidden", false);
            return;
        }
        std::shared_ptr<AnswerBody> body;
        if (auto it = bodies_.find(request->token); it != bodies_.end()) {
            body = it->second.lock();
            bodies_.erase(it);  // one read only
        }
        if (!body) {
            refuse(socket, "404 Not Found", true);
            return;
        }
        body->attach(socket, QByteArray::fromStdString(origin), body);
    }

    // Answers with `status` and no body; the page sees the status only when `to_page`.
    static void refuse(QTcpSocket* socket, const char* status, bool to_page) {
        QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n";
        if (to_page) head += "Access-Control-Allow-Origin: " + QByteArray::fromStdString(page_origin()) + "\r\n";
        socket->write(head + "\r\n");
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<std::string, std::weak_ptr<AnswerBody>> bodies_;
    std::deque<QPointer<QTcpSocket>> asking_;  // oldest first
};

}  // namespace

AnswerBody::AnswerBody(Events events) : events_(std::move(events)) {}

AnswerBody::~AnswerBody() {
    if (!token.empty()) Route::the().forget(token);
    if (socket_) {
        socket_->abort();
        socket_->deleteLater();
    }
}

void AnswerBody::append(QByteArray data) {
    if (over_ || finished_ || data.isEmpty()) return;
    if (socket_) write_chunk(data);
    else unclaimed_.append(std::move(data));
}

void AnswerBody::finish() {
    if (over_) return;
    finished_ = true;
    close_if_done();
}

void AnswerBody::fail() {
    if (std::exchange(over_, true)) return;
    unclaimed_.clear();
    if (!token.empty()) Route::the().forget(token);
    // Cut off without the chunked framing's end: the engine fails the read.
    if (socket_) socket_->abort();
}

std::size_t AnswerBody::waiting() const {
    return unclaimed_.size() + (socket_ ? std::size_t(socket_->bytesToWrite()) : 0);
}

void AnswerBody::attach(QTcpSocket* socket, const QByteArray& origin, const std::shared_ptr<AnswerBody>& self) {
    if (over_) {
        socket->abort();
        return;
    }
    socket_ = socket;
    claimed_ = true;
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
        "Cache-Control: no-store\r\nConnection: close\r\nAccess-Control-Allow-Origin: " +
        origin + "\r\n\r\n");
    while (!unclaimed_.empty()) write_chunk(unclaimed_.take(qsizetype(1) << 20));
    std::weak_ptr<AnswerBody> weak = self;
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [weak] {
        auto body = weak.lock();
        if (body && !body->over_ && body->events_.room) body->events_.room();
    });
    // The connection keeps the body until it closes, so that its end is written after the
    // exchange is over.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [self] {
        self->socket_ = nullptr;
        if (std::exchange(self->over_, true)) return;
        if (self->events_.gone) self->events_.gone();
    });
    close_if_done();
    if (!over_ && events_.claimed) events_.claimed();
}

void AnswerBody::write_chunk(const QByteArray& data) {
    socket_->write(QByteArray::number(data.size(), 16) + "\r\n");
    socket_->write(data);
    socket_->write("\r\n");
}

void AnswerBody::close_if_done() {
    if (!finished_ || !socket_ || over_) return;
    over_ = true;
    socket_->write("0\r\n\r\n");
    socket_->disconnectFromHost();  // once every byte went
}

std::string answer_body_url(const std::shared_ptr<AnswerBody>& body) { return Route::the().add(body); }

unsigned answer_body_route_port() { return Route::the().port(); }

}  // namespace norvanta::framework
