// One HTTP exchange, carried by libcurl's own transfer on the GUI thread's event loop: the request
// goes out as given (method, URL, header lines, body), the answer's head comes back as the server
// sent it (every field, in order, read from libcurl's header lines by the reader of record), then
// its body in pieces, decoded by libcurl, then its end. Redirects are not followed and cookies not
// kept here: the caller does both. Connections are libcurl's: kept and reused per origin (at most
// six at once, as the engine), HTTP/2 where the server offers it over TLS, the proxy the
// environment names (http_proxy, https_proxy, no_proxy). GUI thread only.
#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/http/answer_head.h"
#include "framework/http/http_rules.h"

namespace norvanta::framework {

class Exchange {
public:
    // Called from the event loop, never from within another call of this file; none after
    // `abort`. `ended` tells the exchange's failure, or none when the answer came whole.
    struct Events {
        std::function<void(AnswerHead)> head;
        std::function<void(QByteArray)> data;
        // Bytes of the request's body went out (there is room for more).
        std::function<void()> body_taken;
        std::function<void(std::optional<std::string> failure)> ended;
    };
    // Starts sending `request` with its headers and `headers` (the request's own are left
    // aside: the caller gives the ones that go out); a failure to even start arrives as `ended`.
    // Its body, when it has one, comes through `send_body`.
    static std::shared_ptr<Exchange> start(const OutgoingRequest& request, const HeaderList& headers, Events events);

    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Ends the exchange at once; nothing more is told.
    void abort();

    // While held, the transfer takes nothing more from the connection (the server waits); once
    // let go it carries on where it stopped. Also holds by itself while much of the answer
    // arrived and was not told yet.
    void hold(bool held);

    // The next piece of the request's body (of the length the request gave), as the page sends
    // it; the transfer waits while it has sent every byte it was given.
    void send_body(QByteArray piece);
    // Bytes of the body given and not sent yet.
    std::size_t body_waiting() const;

    struct State;
    State& state() { return *state_; }  // for the exchange's own machinery

private:
    explicit Exchange(Events events);
    std::unique_ptr<State> state_;
};

}  // namespace norvanta::framework
