#include "framework/http/http_exchange.h"

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "framework/http/cookie_jar.h"
#include "framework/http/unread_body.h"

namespace norvanta::framework {

// libcurl carries the whole exchange: connections (kept, reused, TLS, HTTP/2, proxies), the
// request's framing, the answer's framing and content codings. What it hands over is read here:
// each line of the answer's head goes to the reader of record, the body's decoded bytes are held
// until told.
struct Exchange::State {
    std::weak_ptr<Exchange> self;
    Events events;
    CURL* easy = nullptr;
    curl_slist* header_lines = nullptr;
    std::string host;
    char error[CURL_ERROR_SIZE] = {};
    bool in_multi = false;

    std::uint64_t body_left = 0;  // of the request's body, not given to libcurl yet
    UnreadBody body;              // of the request: given, not sent yet
    bool body_taken = false;      // some of it went out, not told yet

    AnswerHeadReader reader;
    std::optional<std::string> head_failure;  // the reader refused the head
    std::optional<AnswerHead> head;           // read, not told yet
    bool head_read = false;
    bool head_told = false;
    QByteArray data;  // arrived, not told yet
    bool held = false;

    bool receive_paused = false;  // libcurl holds what it would have written
    bool send_paused = false;     // libcurl waits for more of the body

    std::optional<std::optional<std::string>> end;  // the exchange ended: its failure, or none
    bool released = false;
};

namespace {

// How much of an answer arrives before it is told at most: past it the transfer waits until it
// was told.
constexpr qsizetype kMaxUntold = qsizetype(4) << 20;

// As a browser: at most six connections to one host at a time; more transfers wait for one.
constexpr long kMaxConnectionsPerHost = 6;

void tell(Exchange& exchange);
void release(Exchange::State& state);

// The transfers of every exchange, in one libcurl multi driven by the event loop: libcurl says
// which sockets to watch and when to call it back (a socket notifier each way, one timer). One
// multi, so that connections are kept and reused across exchanges.
class Transfers {
public:
    static Transfers& the() {
        // Lives as long as the process: exchanges may end after the event loop is gone.
        static Transfers* transfers = new Transfers;
        return *transfers;
    }

    CURLM* multi() const { return multi_; }

    // An exchange has something to tell once libcurl is out of its call.
    void touched(const std::weak_ptr<Exchange>& exchange) { touched_.push_back(exchange); }

    // libcurl is called on the loop's next turn (a transfer let go of a pause, or added), by a
    // timer of its own: libcurl's timer stays as libcurl set it.
    void soon() {
        if (!soon_->isActive()) soon_->start(0);
    }

    // Tells what libcurl's callbacks left; never from within a libcurl call.
    void tell_touched() {
        auto touched = std::exchange(touched_, {});
        for (const auto& weak : touched)
            if (auto exchange = weak.lock()) tell(*exchange);
    }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    Transfers() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        timer_ = new QTimer;
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        soon_ = new QTimer;
        soon_->setSingleShot(true);
        QObject::connect(soon_, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        if (!multi_) return;
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Transfers::on_socket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Transfers::on_timer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    }

    void act(curl_socket_t socket, int events) {
        int running = 0;
        if (multi_) curl_multi_socket_action(multi_, socket, events, &running);
        int left = 0;
        while (CURLMsg* message = multi_ ? curl_multi_info_read(multi_, &left) : nullptr) {
            if (message->msg != CURLMSG_DONE) continue;
            Exchange::State* state = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
            if (!state || state->end) continue;
            state->end = failure_of(*state, message->data.result);
            touched(state->self);
        }
        tell_touched();
    }

    static std::optional<std::string> failure_of(Exchange::State& state, CURLcode code) {
        if (state.head_failure) return state.head_failure;
        if (code == CURLE_OK) return std::nullopt;
        if (code == CURLE_COULDNT_RESOLVE_HOST) return "Host " + state.host + " not found";
        if (code == CURLE_COULDNT_CONNECT) {
            long os_error = 0;
            curl_easy_getinfo(state.easy, CURLINFO_OS_ERRNO, &os_error);
            if (os_error == ECONNREFUSED) return "Connection refused";
        }
        return state.error[0] ? std::string(state.error) : std::string(curl_easy_strerror(code));
    }

    static int on_socket(CURL*, curl_socket_t socket, int what, void* data, void*) {
        auto* self = static_cast<Transfers*>(data);
        if (what == CURL_POLL_REMOVE) {
            self->unwatch(socket);
            return 0;
        }
        Watch& watch = self->watches_[socket];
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
        auto* self = static_cast<Transfers*>(data);
        if (timeout_ms < 0) self->timer_->stop();
        else self->timer_->start(int(std::min<long>(timeout_ms, 24L * 3600 * 1000)));
        return 0;
    }

    void unwatch(curl_socket_t socket) {
        auto it = watches_.find(socket);
        if (it == watches_.end()) return;
        // Possibly within the notifier's own signal: it goes once that is over.
        for (QSocketNotifier* notifier : {it->second.read, it->second.write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        watches_.erase(it);
    }

    CURLM* multi_ = nullptr;
    QTimer* timer_ = nullptr;  // as libcurl asks
    QTimer* soon_ = nullptr;
    std::map<curl_socket_t, Watch> watches_;
    std::vector<std::weak_ptr<Exchange>> touched_;
};

// Tells libcurl which ways of the transfer wait: the answer while it is held or much of it is
// untold, the body while none of it waits to go.
void set_pauses(Exchange::State& state) {
    if (!state.easy || !state.in_multi || state.end) return;
    curl_easy_pause(state.easy, (state.receive_paused ? CURLPAUSE_RECV : 0) | (state.send_paused ? CURLPAUSE_SEND : 0));
    Transfers::the().soon();
}

bool takes_more(const Exchange::State& state) { return !state.held && state.data.size() < kMaxUntold; }

// libcurl's callbacks: they only keep what they are given; it is told once libcurl returns.
std::size_t on_header(char* bytes, std::size_t, std::size_t length, void* data) {
    auto& state = *static_cast<Exchange::State*>(data);
    if (state.head_read || state.head_failure) return length;  // trailers
    switch (state.reader.add(std::string_view(bytes, length))) {
    case AnswerHeadReader::Step::More: return length;
    case AnswerHeadReader::Step::Failed: state.head_failure = state.reader.error(); return 0;
    case AnswerHeadReader::Step::Done:
        state.head_read = true;
        state.head = state.reader.take();
        Transfers::the().touched(state.self);
        return length;
    }
    return length;
}

std::size_t on_write(char* bytes, std::size_t, std::size_t length, void* data) {
    auto& state = *static_cast<Exchange::State*>(data);
    if (!takes_more(state)) {
        state.receive_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    state.data.append(bytes, qsizetype(length));
    Transfers::the().touched(state.self);
    return length;
}

std::size_t on_read(char* out, std::size_t size, std::size_t count, void* data) {
    auto& state = *static_cast<Exchange::State*>(data);
    if (state.body_left == 0) return 0;
    if (state.body.empty()) {
        state.send_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t taken =
        state.body.take_into(out, std::size_t(std::min<std::uint64_t>(size * count, state.body_left)));
    state.body_left -= taken;
    state.body_taken = true;
    Transfers::the().touched(state.self);
    return taken;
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
    }
    if (state.receive_paused && takes_more(state) && !state.end) {
        state.receive_paused = false;
        set_pauses(state);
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
    if (state.easy) {
        if (state.in_multi) curl_multi_remove_handle(Transfers::the().multi(), state.easy);
        curl_easy_cleanup(state.easy);
        state.easy = nullptr;
    }
    state.in_multi = false;
    curl_slist_free_all(std::exchange(state.header_lines, nullptr));
}

bool has_header(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& pair) {
        return pair.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), pair.first.begin(),
                          [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b + 32) : b); });
    });
}

// The request's options; false when libcurl refused one.
bool set_up(Exchange::State& state, const OutgoingRequest& request, const HeaderList& headers) {
    CURL* easy = state.easy;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };

    if (CURLU* url = curl_url()) {
        char* host = nullptr;
        if (curl_url_set(url, CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host)
            state.host = host;
        curl_free(host);
        curl_url_cleanup(url);
    }
    if (state.host.size() > 2 && state.host.front() == '[') state.host = state.host.substr(1, state.host.size() - 2);

    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl takes http_proxy, https_proxy and no_proxy from the environment; a loopback host
    // is reached straight, as the engine reaches it whatever the proxy. A proxy's own answer to
    // CONNECT is no answer of the server's.
    if (is_loopback_host(QString::fromStdString(state.host))) set(CURLOPT_PROXY, "");
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // A new transfer waits for a connection being made that it may share (HTTP/2) rather than
    // opening one more.
    set(CURLOPT_PIPEWAIT, 1L);
    // The codings a browser asks for, undone by libcurl within its own bounds.
    set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate, br");
    // The certificate authorities OpenSSL programs take from the environment, when one is named.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) set(CURLOPT_CAINFO, file);
    set(CURLOPT_ERRORBUFFER, state.error);
    set(CURLOPT_PRIVATE, &state);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &state);
    set(CURLOPT_WRITEFUNCTION, &on_write);
    set(CURLOPT_WRITEDATA, &state);

    const std::optional<std::uint64_t> length = request_content_length(request.method, request.body_size);
    if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (length) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(*length));
        set(CURLOPT_READFUNCTION, &on_read);
        set(CURLOPT_READDATA, &state);
        if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        state.body_left = *length;
    } else if (request.method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // The page's headers as they are; libcurl's own defaults a browser would not send go.
    HeaderList lines = headers;
    if (!has_header(headers, "user-agent")) lines.emplace_back("User-Agent", "Mozilla/5.0");
    lines.emplace_back("Expect", "");
    if (length && !has_header(headers, "content-type")) lines.emplace_back("Content-Type", "");
    std::size_t own = lines.size() - headers.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [name, value] = lines[i];
        // "Name:" drops libcurl's own header of that name; "Name;" sends one with no value.
        const bool drop = i >= lines.size() - own && value.empty();
        const std::string line = value.empty() ? name + (drop ? ":" : ";") : name + ": " + value;
        curl_slist* next = curl_slist_append(state.header_lines, line.c_str());
        if (!next) return false;
        state.header_lines = next;
    }
    set(CURLOPT_HTTPHEADER, state.header_lines);
    return ok;
}

}  // namespace

Exchange::Exchange(Events events) : state_(std::make_unique<State>()) { state_->events = std::move(events); }

Exchange::~Exchange() { release(*state_); }

void Exchange::abort() { release(*state_); }

void Exchange::send_body(QByteArray piece) {
    state_->body.append(std::move(piece));
    if (state_->send_paused) {
        state_->send_paused = false;
        set_pauses(*state_);
    }
}

std::size_t Exchange::body_waiting() const { return state_->body.size(); }

void Exchange::hold(bool held) {
    state_->held = held;
    if (state_->receive_paused && takes_more(*state_) && !state_->released) {
        state_->receive_paused = false;
        set_pauses(*state_);
    }
}

std::shared_ptr<Exchange> Exchange::start(const OutgoingRequest& request, const HeaderList& headers, Events events) {
    auto exchange = std::shared_ptr<Exchange>(new Exchange(std::move(events)));
    State& state = *exchange->state_;
    state.self = exchange;
    Transfers& transfers = Transfers::the();  // libcurl set up first
    state.easy = curl_easy_init();
    const bool ready = state.easy && transfers.multi() && set_up(state, request, headers);
    if (ready && curl_multi_add_handle(transfers.multi(), state.easy) == CURLM_OK) {
        state.in_multi = true;
    } else {
        // Told on the loop's next turn, as any other end.
        state.end = std::optional<std::string>(state.error[0] ? state.error : "the request could not be made");
        transfers.touched(exchange);
    }
    transfers.soon();
    return exchange;
}

}  // namespace norvanta::framework
