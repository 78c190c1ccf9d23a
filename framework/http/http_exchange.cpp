#include "framework/http/http_exchange.h"

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "framework/http/http_text.h"
#include "framework/http/unread_body.h"

namespace norvanta::framework {

struct Exchange::State {
    Events events;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string host;
    char error[CURL_ERROR_SIZE] = {};
    AnswerHeadReader reader;
    bool head_unreadable = false;
    std::optional<AnswerHead> head;  // read, not told yet
    bool head_told = false;
    QByteArray data;           // arrived, not told yet
    bool held = false;         // the caller takes no more for now
    bool paused = false;       // the transfer was told to wait
    UnreadBody body;           // of the request: given, not sent yet
    bool body_paused = false;  // the transfer waits for more of the body
    bool body_taken = false;   // some of it went out, not told yet
    std::optional<CURLcode> result;
    bool released = false;
};

namespace {

// How much of an answer arrives before it is told at most: past it the transfer waits until it
// was told (a compressed answer may decode to far more than one read from the socket).
constexpr qsizetype kMaxUntold = qsizetype(4) << 20;

// How much of a request's body curl takes from the exchange at once.
constexpr long kUploadBuffer = 512L << 10;

// Lets a transfer that was told to wait carry on; what it kept arrives from the next turn on.
void carry_on(Exchange::State& state);

// Frees what the exchange holds of the transfer; it tells nothing more from then on.
void release(Exchange::State& state);

// The transfers under way, on the event loop: curl says which sockets to watch and when to call
// it back, and every call that moved a transfer is followed by telling the exchanges what
// arrived (outside curl, so what they do next may start or end transfers).
class Driver {
public:
    Driver() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Driver::on_socket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Driver::on_timer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        // As a browser: at most six connections to one host; more requests wait for one.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    void add(const std::shared_ptr<Exchange>& exchange, Exchange::State& state) {
        exchanges.push_back(exchange);
        if (state.easy && !state.result && curl_multi_add_handle(multi, state.easy) != CURLM_OK)
            state.result = CURLE_FAILED_INIT;
        // A transfer that could not start ends on the next turn of the loop.
        if (state.result) timer.start(0);
    }

    void act(curl_socket_t socket, int events) {
        int running = 0;
        curl_multi_socket_action(multi, socket, events, &running);
        tell();
    }

    CURLM* multi = nullptr;
    QTimer timer;

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int on_socket(CURL*, curl_socket_t socket, int what, void* data, void*) {
        auto* self = static_cast<Driver*>(data);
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
        auto* self = static_cast<Driver*>(data);
        if (timeout_ms < 0) self->timer.stop();
        else self->timer.start(int(std::min<long>(timeout_ms, 24L * 3600 * 1000)));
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

    // Tells every exchange what arrived for it since the last time.
    void tell() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Exchange::State* state = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
            if (state) state->result = message->data.result;
        }
        std::vector<std::shared_ptr<Exchange>> live;
        std::erase_if(exchanges, [&](const std::weak_ptr<Exchange>& weak) {
            auto exchange = weak.lock();
            if (exchange) live.push_back(exchange);
            return !exchange;
        });
        for (const auto& exchange : live) tell(*exchange);
    }

    static void tell(Exchange& exchange);

    std::map<curl_socket_t, Watch> watches;
    std::vector<std::weak_ptr<Exchange>> exchanges;
};

Driver& driver() {
    // Lives as long as the process: exchanges may end after the event loop is gone.
    static Driver* the_driver = new Driver;
    return *the_driver;
}

std::optional<std::string> failure_of(Exchange::State& state) {
    const CURLcode code = *state.result;
    if (code == CURLE_OK) {
        if (state.head_told) return std::nullopt;
        return "the answer ended before its head";
    }
    if (state.head_unreadable) return state.reader.error();
    if (code == CURLE_COULDNT_RESOLVE_HOST) return "Host " + state.host + " not found";
    if (code == CURLE_COULDNT_CONNECT && state.easy) {
        long os_error = 0;
        curl_easy_getinfo(state.easy, CURLINFO_OS_ERRNO, &os_error);
        if (os_error == ECONNREFUSED) return "Connection refused";
    }
    return state.error[0] ? std::string(state.error) : std::string(curl_easy_strerror(code));
}

void Driver::tell(Exchange& exchange) {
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
    if (state.body_taken) {
        state.body_taken = false;
        if (state.events.body_taken) state.events.body_taken();
        if (state.released) return;
    }
    if (!state.result) {
        carry_on(state);
        return;
    }
    std::optional<std::string> failure = failure_of(state);
    auto ended = std::move(state.events.ended);
    release(state);
    if (ended) ended(std::move(failure));
}

// Tells curl which ways of the transfer wait. Kept bytes of the answer may come at once, into
// `data`; the transfer's timer brings the next turn.
void apply_pauses(Exchange::State& state) {
    if (!state.easy || state.result) return;
    curl_easy_pause(state.easy, (state.paused ? CURLPAUSE_RECV : 0) | (state.body_paused ? CURLPAUSE_SEND : 0));
    // The transfer moves on at the loop's next turn, whatever curl asked of the timer.
    driver().timer.start(0);
}

void carry_on(Exchange::State& state) {
    if (!state.paused || state.held || state.data.size() >= kMaxUntold) return;
    state.paused = false;
    apply_pauses(state);
}

void release(Exchange::State& state) {
    state.released = true;
    if (state.easy) {
        curl_multi_remove_handle(driver().multi, state.easy);
        curl_easy_cleanup(state.easy);
        state.easy = nullptr;
    }
    if (state.headers) curl_slist_free_all(state.headers);
    state.headers = nullptr;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<Exchange::State*>(user);
    const std::size_t length = size * count;
    // Trailer fields after the body are not the page's.
    if (state->head || state->head_told) return length;
    switch (state->reader.add(std::string_view(data, length))) {
    case AnswerHeadReader::Step::More: return length;
    case AnswerHeadReader::Step::Done: state->head = state->reader.take(); return length;
    case AnswerHeadReader::Step::Failed: state->head_unreadable = true; return 0;
    }
    return 0;
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<Exchange::State*>(user);
    if (state->held || state->data.size() >= kMaxUntold) {
        // curl keeps these bytes and hands them again once the transfer carries on.
        state->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    state->data.append(data, qsizetype(size * count));
    return size * count;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<Exchange::State*>(user);
    if (state->body.empty()) {
        state->body_paused = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t taken = state->body.take_into(buffer, size * count);
    state->body_taken = true;
    return taken;
}

bool has_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (ascii_lowered(key) == name) return true;
    return false;
}

// The options of one transfer; false when curl refused one.
bool set_up(Exchange::State& state, const OutgoingRequest& request, const HeaderList& headers) {
    CURL* easy = state.easy;
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_PROXY, "");  // straight to the address: no proxy from the environment
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ACCEPT_ENCODING, "");  // every coding curl decodes
    set(CURLOPT_ERRORBUFFER, state.error);
    set(CURLOPT_PRIVATE, &state);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &state);
    set(CURLOPT_WRITEFUNCTION, &on_data);
    set(CURLOPT_WRITEDATA, &state);
    set(CURLOPT_USERAGENT, "Mozilla/5.0");
    const std::string& method = request.method;
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && request.body_size == 0) {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        // A body, or a method whose request always says how long its body is.
        if (request.body_size > 0 || method == "POST" || method == "PUT" || method == "PATCH") {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body_size));
            set(CURLOPT_READFUNCTION, &on_read);
            set(CURLOPT_READDATA, &state);
            // The body goes out in large writes: fewer turns of the loop for a large body.
            set(CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
        }
        set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    auto add = [&](const std::string& line) {
        curl_slist* more = curl_slist_append(state.headers, line.c_str());
        if (!more) ok = false;
        else state.headers = more;
    };
    for (const auto& [name, value] : headers) add(value.empty() ? name + ";" : name + ": " + value);
    // No waiting for "100 Continue", and no content type the page did not give.
    add("Expect:");
    if (!has_header(headers, "content-type")) add("Content-Type:");
    set(CURLOPT_HTTPHEADER, state.headers);
    return ok;
}

}  // namespace

Exchange::Exchange(Events events) : state_(std::make_unique<State>()) { state_->events = std::move(events); }

Exchange::~Exchange() { release(*state_); }

void Exchange::abort() { release(*state_); }

void Exchange::send_body(QByteArray piece) {
    state_->body.append(std::move(piece));
    if (state_->body_paused && !state_->body.empty()) {
        state_->body_paused = false;
        apply_pauses(*state_);
    }
}

std::size_t Exchange::body_waiting() const { return state_->body.size(); }

void Exchange::hold(bool held) {
    state_->held = held;
    if (!held) carry_on(*state_);
}

std::shared_ptr<Exchange> Exchange::start(const OutgoingRequest& request, const HeaderList& headers, Events events) {
    auto exchange = std::shared_ptr<Exchange>(new Exchange(std::move(events)));
    State& state = *exchange->state_;
    state.host = QUrl(QString::fromStdString(request.url)).host().toStdString();
    Driver& d = driver();
    state.easy = curl_easy_init();
    if (!state.easy || !set_up(state, request, headers)) state.result = CURLE_FAILED_INIT;
    d.add(exchange, state);
    return exchange;
}

}  // namespace norvanta::framework
