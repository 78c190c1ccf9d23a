// How an answer's body reaches the page: through the engine's own network stack, which reads it
// at its own pace and gives the page a stream of it. The engine's fetch takes only http(s)
// addresses in this version (no scheme of the program's own), so the body is served on the
// loopback address: each body has a URL http://<token>.localhost:<port>/ of its own, the token
// 128 random bits, good for one read by the app's own page while its exchange lasts. Every
// body has a host of its own, so that no body waits for another's connection (the engine keeps
// at most six per host). GUI thread only.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "framework/http/unread_body.h"

namespace norvanta::framework {

class AnswerBody {
public:
    // Told from the event loop, never from within a call of the body's own; none once the body
    // was failed or finished and sent.
    struct Events {
        std::function<void()> room;     // the engine took some of it
        std::function<void()> claimed;  // the engine asked for it
        std::function<void()> gone;     // the engine let go of it before its end (the page aborted, or went)
    };
    explicit AnswerBody(Events events);
    ~AnswerBody();
    AnswerBody(const AnswerBody&) = delete;
    AnswerBody& operator=(const AnswerBody&) = delete;

    // The next bytes of the answer.
    void append(QByteArray data);
    // The answer came whole: the engine's read ends once it has every byte.
    void finish();
    // The answer broke off, or is not wanted any more: the engine's read fails (a body cut short
    // is never handed over as complete); nothing more is told.
    void fail();

    // Bytes given and not taken by the engine yet.
    std::size_t waiting() const;
    bool claimed() const { return socket_ != nullptr || claimed_; }

    // For the route: the engine's connection asking for the body.
    void attach(QTcpSocket* socket, const QByteArray& origin, const std::shared_ptr<AnswerBody>& self);
    std::string token;

private:
    void write_chunk(const QByteArray& data);
    void close_if_done();

    Events events_;
    QPointer<QTcpSocket> socket_;
    UnreadBody unclaimed_;  // arrived before the engine asked
    bool claimed_ = false;
    bool finished_ = false;
    bool over_ = false;  // failed, or finished and its end written
};

// The route's URL for a new body: single use, for this body only, gone with it. Empty when the
// route could not listen.
std::string answer_body_url(const std::shared_ptr<AnswerBody>& body);

// Listens on the loopback address (once; later calls give the same); the port, 0 when it
// cannot listen.
unsigned answer_body_route_port();

}  // namespace norvanta::framework
