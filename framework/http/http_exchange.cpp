#include "framework/http/http_exchange.h"

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "framework/http/content_coding.h"
#include "framework/http/message_framing.h"
#include "framework/http/unread_body.h"

namespace norvanta::framework {

// curl makes the connection (TLS included) and hands it over; the exchange itself is framed
// here, so that every answer head is read by the parser of record and no limit of the
// transport's own head reader stands between the server and the page.
namespace {
struct Connecting;
}  // namespace

struct Exchange::State {
    std::weak_ptr<Exchange> self;
    Events events;
    CURL* easy = nullptr;
    std::string host;
    std::string origin;    // scheme, host and port: the connections counted together
    bool counted = false;  // holds one of its origin's connections
    std::string method;
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<Connecting> connecting;
    std::optional<CURLcode> connect_result;  // curl's word on the connection
    bool connected = false;
    curl_socket_t socket = CURL_SOCKET_BAD;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    QTimer* turn = nullptr;  // the next turn of a transfer that may move without its socket

    std::string out;  // the request's head, then pieces of its body, not sent yet
    std::size_t out_at = 0;
    bool out_is_body = false;
    std::uint64_t body_left = 0;  // of the request's body, not taken from `body` yet
    UnreadBody body;              // of the request: given, not sent yet
    bool body_taken = false;      // some of it went out, not told yet

    AnswerHeadReader reader;
    std::string line;                // of the head, so far
    std::optional<AnswerHead> head;  // read, not told yet
    bool head_read = false;
    bool head_told = false;
    std::optional<AnswerBodyReader> framing;
    std::optional<ContentDecoder> decoder;
    bool body_whole = false;  // all of the body arrived (some may wait in the decoder)
    QByteArray data;          // arrived, not told yet
    bool held = false;        // the caller takes no more for now

    std::optional<std::optional<std::string>> end;  // the exchange ended: its failure, or none
    bool released = false;
};

namespace {

// How much of an answer arrives before it is told at most: past it the connection is not read
// until it was told (a compressed answer may decode to far more than one read from the socket).
constexpr qsizetype kMaxUntold = qsizetype(4) << 20;

// One read from the connection, one piece of the body written to it at most.
constexpr std::size_t kIoPiece = 64 * 1024;
// How much of a request's body goes to the connection at once: fewer turns for a large body.
constexpr std::size_t kBodyPiece = 512 * 1024;

void release(Exchange::State& state);
void tell(Exchange& exchange);
void move(Exchange::State& state);

// The making of one exchange's connection, on the event loop: curl says which sockets to watch
// and when to call it back. Each exchange has a curl multi of its own, so that its connection
// is in no cache another exchange's curl looks into: to curl the connection looks idle once it is
// made, and a shared cache would close it (for its age, for bytes waiting on it, for room).
struct Connecting {
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    CURLM* multi = nullptr;
    QTimer* timer = nullptr;
    std::map<curl_socket_t, Watch> watches;
    std::weak_ptr<Exchange> exchange;

    void act(curl_socket_t socket, int events) {
        auto held = exchange.lock();  // the exchange may be let go by what it tells
        if (!held || !multi) return;
        Exchange::State& state = held->state();
        int running = 0;
        curl_multi_socket_action(multi, socket, events, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE) state.connect_result = message->data.result;
        if (state.connect_result && !state.connected) {
            move(state);
            tell(*held);
        }
    }

    static int on_socket(CURL*, curl_socket_t socket, int what, void* data, void*) {
        auto* self = static_cast<Connecting*>(data);
        if (what == CURL_POLL_REMOVE) {
            self->unwatch(socket);
            return 0;
        }
        Watch& watch = self->watches[socket];
        if (!watch.read) {
            watch.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read);
            watch.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write);
            QObject::connect(watch.read, &QSocketNotifier::activated,
                             [self, socket] { self->act(socket, CURL_CSELECT_IN); });
            QObject::connect(watch.write, &QSocketNotifier::activated,
                             [self, socket] { self->act(socket, CURL_CSELECT_OUT); });
        }
        watch.read->setEnabled(what & CURL_POLL_IN);
        watch.write->setEnabled(what & CURL_POLL_OUT);
        return 0;
    }

    static int on_timer(CURLM*, long timeout_ms, void* data) {
        auto* self = static_cast<Connecting*>(data);
        if (timeout_ms < 0) self->timer->stop();
        else self->timer->start(int(std::min<long>(timeout_ms, 24L * 3600 * 1000)));
        return 0;
    }

    void unwatch(curl_socket_t socket) {
        auto it = watches.find(socket);
        if (it == watches.end()) return;
        // Possibly within the notifier's own signal: it goes once that is over.
        for (QSocketNotifier* notifier : {it->second.read, it->second.write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        watches.erase(it);
    }

    // Starts making the connection; a transfer that could not start ends on the loop's next turn.
    void start(Exchange::State& state) {
        timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        if (!state.connect_result) {
            multi = curl_multi_init();
            if (multi) {
                curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Connecting::on_socket);
                curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
                curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Connecting::on_timer);
                curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
            }
            if (!multi || curl_multi_add_handle(multi, state.easy) != CURLM_OK)
                state.connect_result = CURLE_FAILED_INIT;
        }
        if (state.connect_result) {
            multi_done(state.easy);
            // act() needs a multi to run: a failed start is told by the timer all the same.
            QObject::connect(timer, &QTimer::timeout, [this] {
                if (auto held = exchange.lock(); held && !held->state().connected) {
                    move(held->state());
                    tell(*held);
                }
            });
            timer->start(0);
        }
    }

    void multi_done(CURL* easy) {
        if (!multi) return;
        if (easy) curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(std::exchange(multi, nullptr));
    }

    // Ends what curl watches; the easy handle is let go from the multi first.
    void stop(CURL* easy) {
        multi_done(easy);
        for (auto& [socket, watch] : watches)
            for (QSocketNotifier* notifier : {watch.read, watch.write}) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        watches.clear();
        if (timer) {
            timer->stop();
            timer->deleteLater();
            timer = nullptr;
        }
    }
};

// As a browser: at most six connections to one origin at a time; more exchanges wait for one.
class ConnectionLimit {
public:
    void add(const std::shared_ptr<Exchange>& exchange) {
        Exchange::State& state = exchange->state();
        if (!state.connect_result && connections_[state.origin] >= kMaxConnectionsPerOrigin) {
            waiting_[state.origin].push_back(exchange);
            return;
        }
        start(state);
    }

    // An exchange let go of its connection: the next one waiting for its origin goes on.
    void free(Exchange::State& state) {
        if (!state.counted) return;
        state.counted = false;
        if (--connections_[state.origin] == 0) connections_.erase(state.origin);
        auto it = waiting_.find(state.origin);
        if (it == waiting_.end()) return;
        while (!it->second.empty()) {
            auto next = it->second.front().lock();
            it->second.erase(it->second.begin());
            if (next && !next->state().released) {
                start(next->state());
                break;
            }
        }
        if (it->second.empty()) waiting_.erase(it);
    }

private:
    static constexpr int kMaxConnectionsPerOrigin = 6;

    void start(Exchange::State& state) {
        if (!state.connect_result) {
            state.counted = true;
            connections_[state.origin]++;
        }
        state.connecting->start(state);
    }

    std::map<std::string, int> connections_;
    std::map<std::string, std::vector<std::weak_ptr<Exchange>>> waiting_;
};

ConnectionLimit& connection_limit() {
    // Lives as long as the process: exchanges may end after the event loop is gone.
    static ConnectionLimit* the_limit = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new ConnectionLimit;
    }();
    return *the_limit;
}

// Why the connection could not be made.
std::string connect_failure(Exchange::State& state) {
    const CURLcode code = *state.connect_result;
    if (code == CURLE_COULDNT_RESOLVE_HOST) return "Host " + state.host + " not found";
    if (code == CURLE_COULDNT_CONNECT && state.easy) {
        long os_error = 0;
        curl_easy_getinfo(state.easy, CURLINFO_OS_ERRNO, &os_error);
        if (os_error == ECONNREFUSED) return "Connection refused";
    }
    return state.error[0] ? std::string(state.error) : std::string(curl_easy_strerror(code));
}

void finish(Exchange::State& state, std::optional<std::string> failure) {
    if (!state.end) state.end = std::move(failure);
}

// Decodes what waits in the decoder onto `data`, up to the bound; the exchange ends once the
// whole body was decoded.
void drain(Exchange::State& state) {
    if (!state.decoder || state.end) return;
    while (!state.held && state.data.size() < kMaxUntold && state.decoder->pending()) {
        std::string decoded;
        if (!state.decoder->take(decoded, std::size_t(kMaxUntold - state.data.size())))
            return finish(state, state.decoder->error());
        if (decoded.empty()) break;
        state.data.append(decoded.data(), qsizetype(decoded.size()));
    }
    if (state.body_whole && !state.decoder->pending())
        finish(state, state.decoder->finish() ? std::nullopt : std::optional(state.decoder->error()));
}

// Body bytes from the connection, through the framing, into the decoder.
void take_body(Exchange::State& state, std::string_view bytes) {
    std::string framed;
    const AnswerBodyReader::Step step = state.framing->add(bytes, framed);
    if (step == AnswerBodyReader::Step::Failed) return finish(state, state.framing->error());
    state.decoder->add(framed);
    if (step == AnswerBodyReader::Step::Done) state.body_whole = true;
    drain(state);
}

// Bytes from the connection: the head's lines first, then the body.
void take(Exchange::State& state, std::string_view bytes) {
    while (!state.head_read && !bytes.empty() && !state.end) {
        const std::size_t end = bytes.find('\n');
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
        state.line.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
        if (end == std::string_view::npos) {
            // A line longer than any head may be is failed by the reader now.
            if (state.line.size() > kMaxAnswerHeadBytes &&
                state.reader.add(state.line) == AnswerHeadReader::Step::Failed)
                finish(state, state.reader.error());
            return;
        }
        const std::string line = std::exchange(state.line, std::string());
        switch (state.reader.add(line)) {
        case AnswerHeadReader::Step::More: break;
        case AnswerHeadReader::Step::Failed: finish(state, state.reader.error()); return;
        case AnswerHeadReader::Step::Done:
            state.head_read = true;
            state.head = state.reader.take();
            state.framing.emplace(*state.head, state.method);
            state.decoder.emplace(*state.head);
            take_body(state, {});
            break;
        }
    }
    if (state.head_read && !state.end && !bytes.empty()) take_body(state, bytes);
}

// Sends what waits to go out, as far as the connection takes it; true when it waits for room.
bool send_out(Exchange::State& state) {
    while (!state.end) {
        if (state.out_at == state.out.size()) {
            state.out.clear();
            state.out_at = 0;
            if (state.body_left == 0 || state.body.empty()) return false;
            // Copied once, straight from the page's pieces to what goes out.
            state.out.resize(std::size_t(std::min<std::uint64_t>(kBodyPiece, state.body_left)));
            state.out.resize(state.body.take_into(state.out.data(), state.out.size()));
            state.out_is_body = true;
            state.body_left -= std::uint64_t(state.out.size());
            state.body_taken = true;
        }
        std::size_t sent = 0;
        const CURLcode code =
            curl_easy_send(state.easy, state.out.data() + state.out_at, state.out.size() - state.out_at, &sent);
        if (code == CURLE_AGAIN) return true;
        if (code != CURLE_OK) {
            finish(state, std::string(curl_easy_strerror(code)));
            return false;
        }
        state.out_at += sent;
    }
    return false;
}

// The connection is read while the caller takes more and the decoder has decoded what it was given.
bool may_read(const Exchange::State& state) {
    return !state.end && !state.held && state.data.size() < kMaxUntold && !state.body_whole &&
           !(state.decoder && state.decoder->pending());
}

// Reads what the connection has, while the caller takes more.
void read_in(Exchange::State& state) {
    char buffer[kIoPiece];
    while (may_read(state)) {
        std::size_t got = 0;
        const CURLcode code = curl_easy_recv(state.easy, buffer, sizeof buffer, &got);
        if (code == CURLE_AGAIN) return;
        if (code != CURLE_OK) return finish(state, std::string(curl_easy_strerror(code)));
        if (got == 0) {
            // The connection ended.
            if (!state.head_read) return finish(state, "the answer ended before its head");
            if (state.framing->end() == AnswerBodyReader::Step::Failed) return finish(state, state.framing->error());
            state.body_whole = true;
            return drain(state);
        }
        take(state, std::string_view(buffer, got));
    }
}

// Moves the exchange on as far as it can go now, and watches its socket for what it waits on.
void move(Exchange::State& state) {
    if (state.released || state.end) return;
    if (!state.connected) {
        if (!state.connect_result) return;
        if (*state.connect_result != CURLE_OK) return finish(state, connect_failure(state));
        curl_easy_getinfo(state.easy, CURLINFO_ACTIVESOCKET, &state.socket);
        if (state.socket == CURL_SOCKET_BAD) return finish(state, "the connection was lost");
        state.connected = true;
        std::weak_ptr<Exchange> weak = state.self;
        auto on_ready = [weak] {
            if (auto exchange = weak.lock()) {
                move(exchange->state());
                tell(*exchange);
            }
        };
        state.readable = new QSocketNotifier(qintptr(state.socket), QSocketNotifier::Read);
        state.writable = new QSocketNotifier(qintptr(state.socket), QSocketNotifier::Write);
        state.turn = new QTimer;
        state.turn->setSingleShot(true);
        QObject::connect(state.readable, &QSocketNotifier::activated, on_ready);
        QObject::connect(state.writable, &QSocketNotifier::activated, on_ready);
        QObject::connect(state.turn, &QTimer::timeout, on_ready);
    }
    const bool waits_for_room = send_out(state);
    drain(state);
    read_in(state);
    if (state.end) {
        state.readable->setEnabled(false);
        state.writable->setEnabled(false);
        return;
    }
    state.writable->setEnabled(waits_for_room);
    state.readable->setEnabled(may_read(state));
}

// Moves the exchange at the loop's next turn (bytes the TLS layer holds show on no socket).
void move_soon(Exchange::State& state) {
    if (state.turn && !state.released) state.turn->start(0);
}

void tell(Exchange& exchange) {
    Exchange::State& state = exchange.state();
    if (state.released) return;
    if (state.head && !state.head_told) {
        state.head_told = true;
        AnswerHead head = std::move(*state.head);
        state.head.reset();
        if (state.events.head) state.events.head(std::move(head));
        if (state.released) return;
    }
    if (!state.data.isEmpty()) {
        QByteArray data = std::exchange(state.data, QByteArray());
        if (state.events.data) state.events.data(std::move(data));
        if (state.released) return;
        // Room again for what the connection holds.
        move_soon(state);
    }
    if (state.body_taken) {
        state.body_taken = false;
        if (state.events.body_taken) state.events.body_taken();
        if (state.released) return;
    }
    if (!state.end) return;
    std::optional<std::string> failure = std::move(*state.end);
    if (!failure && !state.head_told) failure = "the answer ended before its head";
    auto ended = std::move(state.events.ended);
    release(state);
    if (ended) ended(std::move(failure));
}

void release(Exchange::State& state) {
    if (state.released) return;
    state.released = true;
    // Possibly within the notifier's own signal: they go once that is over.
    for (QObject* watcher : std::initializer_list<QObject*>{state.readable, state.writable, state.turn}) {
        if (!watcher) continue;
        if (auto* notifier = qobject_cast<QSocketNotifier*>(watcher)) notifier->setEnabled(false);
        if (auto* timer = qobject_cast<QTimer*>(watcher)) timer->stop();
        watcher->deleteLater();
    }
    state.readable = state.writable = nullptr;
    state.turn = nullptr;
    if (state.connecting) state.connecting->stop(state.easy);
    if (state.easy) {
        curl_easy_cleanup(state.easy);
        state.easy = nullptr;
    }
    connection_limit().free(state);
}

// The connection's options and the request's head; false when curl refused one.
bool set_up(Exchange::State& state, const OutgoingRequest& request, const HeaderList& headers) {
    CURLU* url = curl_url();
    bool ok = url && curl_url_set(url, CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK;
    std::string target = "/";
    std::string host;
    if (ok) {
        char* part = nullptr;
        if (curl_url_get(url, CURLUPART_PATH, &part, 0) == CURLUE_OK && part && *part) target = part;
        curl_free(std::exchange(part, nullptr));
        if (curl_url_get(url, CURLUPART_QUERY, &part, 0) == CURLUE_OK && part) target += std::string("?") + part;
        curl_free(std::exchange(part, nullptr));
        ok = curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part;
        if (ok) host = state.host = part;
        curl_free(std::exchange(part, nullptr));
        // The port when it is not the scheme's own.
        if (curl_url_get(url, CURLUPART_PORT, &part, 0) == CURLUE_OK && part) host += std::string(":") + part;
        curl_free(std::exchange(part, nullptr));
        if (curl_url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) state.origin = std::string(part);
        curl_free(part);
        state.origin += "://" + host;
    }
    if (url) curl_url_cleanup(url);
    if (state.host.size() > 2 && state.host.front() == '[') state.host = state.host.substr(1, state.host.size() - 2);

    CURL* easy = state.easy;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_PROXY, "");  // straight to the address: no proxy from the environment
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECT_ONLY, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));  // what TLS offers to speak, too
    set(CURLOPT_ERRORBUFFER, state.error);
    set(CURLOPT_PRIVATE, &state);

    state.method = request.method;
    state.body_left = request.body_size;
    state.out =
        request_head(request.method, target, host, headers, request_content_length(request.method, request.body_size));
    return ok;
}

}  // namespace

Exchange::Exchange(Events events) : state_(std::make_unique<State>()) { state_->events = std::move(events); }

Exchange::~Exchange() { release(*state_); }

void Exchange::abort() { release(*state_); }

void Exchange::send_body(QByteArray piece) {
    state_->body.append(std::move(piece));
    move_soon(*state_);
}

std::size_t Exchange::body_waiting() const {
    return state_->body.size() + (state_->out_is_body ? state_->out.size() - state_->out_at : 0);
}

void Exchange::hold(bool held) {
    const bool was = state_->held;
    state_->held = held;
    if (was && !held) move_soon(*state_);
}

std::shared_ptr<Exchange> Exchange::start(const OutgoingRequest& request, const HeaderList& headers, Events events) {
    auto exchange = std::shared_ptr<Exchange>(new Exchange(std::move(events)));
    State& state = *exchange->state_;
    state.self = exchange;
    ConnectionLimit& limit = connection_limit();  // curl set up first
    state.easy = curl_easy_init();
    if (!state.easy || !set_up(state, request, headers)) state.connect_result = CURLE_FAILED_INIT;
    state.connecting = std::make_unique<Connecting>();
    state.connecting->exchange = exchange;
    limit.add(exchange);
    return exchange;
}

}  // namespace norvanta::framework
