#include "framework/http/http_fetch.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <vector>

#include "framework/app.h"
#include "framework/blob_saves.h"
#include "framework/caller_document.h"
#include "framework/http/answer_body_route.h"
#include "framework/http/cookie_jar.h"
#include "framework/http/http_exchange.h"
#include "framework/http/http_log.h"
#include "framework/http/http_rules.h"
#include "framework/http/http_text.h"
#include "framework/http/response_headers.h"
#include "log/log.h"

namespace norvanta::framework {

namespace {

constexpr const char* kCancelled = "Request cancelled";

// The one cookie of the module's jar the app's own page may read: the cloud's CSRF token,
// which the page's client sends back as a header on writes. The session cookie and every
// other cookie stay in the module.
constexpr const char* kPageCookie = "zolmet_csrf";

// How often requests of documents that are gone are looked for while any request is held.
constexpr int kSweepIntervalMs = 1000;

// How much of a request's body the module takes from the page before the transfer has sent it.
constexpr std::size_t kMaxBodyWaiting = std::size_t(4) << 20;

// How much of a saved body one read takes from its file.
constexpr qint64 kFileRead = qint64(1) << 20;

// The request's body, which stays in the page until the transfer has room for more of it: the
// module takes it a piece at a time from the start of each hop by running the page's
// `bodyPiece(rid, offset)` in the calling document, which gives the piece's bytes, or false while
// the page is still reading it (the page then calls `fetch_body_ready` once it has it). A large
// body the page hands over as an object URL is saved to a private file by the engine first and
// read from there (its bytes never pass through the page); when it cannot be saved, the module
// takes it from the page as any other.
struct Upload {
    std::function<void(const std::string&, std::function<void(ScriptResult)>)> run_in_page;
    std::unique_ptr<QFile> file;      // the saved body, its name already removed: gone once closed
    bool saving = false;              // the body is being saved
    std::uint64_t received = 0;       // of the current hop: the offset the next piece starts at
    std::uint64_t hop = 0;            // counts the hops, so that a piece asked for by an earlier one is dropped
    bool asking = false;              // a piece is asked for and has not come
    bool unready = true;              // the page is still reading the next piece (none read before it says)
    bool ready_while_asking = false;  // the page said ready while a piece was asked for
    bool over = false;                // no more is wanted: the fetch ended
};

struct Fetch {
    std::shared_ptr<Exchange> exchange;  // of the current hop
    OutgoingRequest request;             // the current hop
    int hops = 0;                        // redirects followed so far
    std::optional<ModuleResponder> send_waiter;
    // The answer's body, read by the engine from its own URL (answer_body_route.h).
    std::shared_ptr<AnswerBody> answer;
    Upload upload;
    Json head;  // the answer's head, kept once it arrived: the reply may be gone before the page asks
    bool head_ready = false;
    bool head_sent = false;  // the page has the head
    bool finished = false;
    std::string error;                     // a failure before or instead of a response
    std::function<bool()> caller_current;  // the asking document is still its page's current one

    bool caller_gone() const { return caller_current && !caller_current(); }
};

}  // namespace

struct FetchState : std::enable_shared_from_this<FetchState> {
    App* app = nullptr;
    // Ends with the web profile: answers that arrive after it set no cookies.
    QPointer<SharedCookieJar> jar;
    QTimer* sweeper = nullptr;
    bool made = false;
    std::map<std::int64_t, std::shared_ptr<Fetch>> fetches;
    std::int64_t next_rid = 1;

    bool allowed(std::string_view url) const {
        return app && app->context().http_url_allowed && app->context().http_url_allowed(url);
    }

    // The cookie jar (taking the stored cookies) and the sweeper, made once.
    void set_up() {
        if (!made) {
            made = true;
            const QString cookie_file = app->profile().persistentStoragePath() + QStringLiteral("/Cookies");
            jar = new SharedCookieJar(app->profile().cookieStore(), &app->profile(), cookie_file);
            // The jar holds what the profile's store holds: the program ends once the store's
            // file does too, so that a session begun (or ended) just before the end outlives it.
            app->on_profile_closing([jar = jar, cookie_file]() -> std::function<bool()> {
                if (!jar) return {};
                return [kept = kept_on_disk(jar->all()), removed = jar->removed(), cookie_file] {
                    return cookie_file_holds(cookie_file, kept, removed);
                };
            });
            // What a launch killed in the middle of a large upload left of its body goes now.
            if (const QString bodies = request_bodies_folder(app->profile()); !bodies.isEmpty())
                prepare_save_folder(bodies);
            sweeper = new QTimer(QCoreApplication::instance());
            sweeper->setInterval(kSweepIntervalMs);
            QObject::connect(sweeper, &QTimer::timeout, sweeper, [self = weak_from_this()] {
                if (auto state = self.lock()) sweep_gone(state);
            });
        }
    }

    // The bytes of answers held for the page and not read yet, all requests together.
    std::size_t unread() const {
        std::size_t total = 0;
        for (const auto& [rid, fetch] : fetches) total += fetch->answer->waiting();
        return total;
    }
};

namespace {

// Hands memory of answers let go back to the system once it is a sizeable amount, so that the
// process shrinks again after a large answer was dropped.
void give_back(std::size_t freed) {
#ifdef __GLIBC__
    if (freed >= (std::size_t(8) << 20)) malloc_trim(0);
#else
    (void)freed;
#endif
}

// The answer's head as the page's fetch shows it.
Json head_of(const AnswerHead& answer, const std::string& url, std::int64_t rid) {
    PageHeaders page = page_response_headers(answer.headers);
    if (page.left_out > 0) {
        const QUrl shown(QString::fromStdString(url));
        log::warn(kHttpLogTarget,
                  "answer from " +
                      shown.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toStdString() +
                      ": " + std::to_string(page.left_out) +
                      " header field(s) or value(s) a browser refuses left out, the first: " + page.first_left_out);
    }
    Json headers = Json::array();
    for (auto& [name, value] : page.headers) headers.push_back(Json::array({name, value}));
    // The address as the page's Response shows it: without its fragment.
    return Json{{"status", answer.status},
                {"statusText", page_status_text(answer.reason)},
                {"url", url.substr(0, url.find('#'))},
                {"headers", headers},
                {"rid", rid}};
}

// A cookie value as the page may be given it: printable ASCII without separators.
bool is_plain_cookie_value(const QByteArray& value) {
    for (char c : value)
        if (c <= 0x20 || c >= 0x7f || c == ';' || c == ',' || c == '"' || c == '\\') return false;
    return !value.isEmpty();
}

// The page's copy of the readable cookie after this answer: the jar's value for the answer's
// address, or null when the jar has none there (the page then drops its copy). A cookie the
// service marked HttpOnly is never handed over.
Json page_cookies(const QNetworkCookieJar* jar, const QUrl& url) {
    Json value = nullptr;
    if (jar) {
        for (const QNetworkCookie& cookie : jar->cookiesForUrl(url))
            if (cookie.name() == kPageCookie && !cookie.isHttpOnly() && is_plain_cookie_value(cookie.value()))
                value = cookie.value().toStdString();
    }
    return Json{{kPageCookie, value}};
}

// Holds every transfer whose answer waits unread at a bound, and lets the others carry on.
void pace(const FetchState& state) {
    const std::size_t all = state.unread();
    for (const auto& [rid, fetch] : state.fetches)
        if (fetch->exchange) fetch->exchange->hold(answer_waits(fetch->answer->waiting(), all));
}

void answer_send(Fetch& fetch) {
    if (!fetch.send_waiter) return;
    if (!fetch.error.empty()) {
        (*fetch.send_waiter)(Reply::reject(fetch.error));
    } else if (fetch.head_ready) {
        (*fetch.send_waiter)(Reply::resolve(fetch.head));
        fetch.head_sent = true;
    } else {
        return;
    }
    fetch.send_waiter.reset();
}

// The script that gives the piece of request `rid`'s body at `offset`.
std::string body_piece_script(std::int64_t rid, std::uint64_t offset) {
    return "window.__NORVANTA__.http.bodyPiece(" + std::to_string(rid) + ", " + std::to_string(offset) + ")";
}

// Ends the taking of the body; the page lets go of it.
void end_upload(Fetch& fetch, std::int64_t rid) {
    Upload& upload = fetch.upload;
    upload.file.reset();
    if (std::exchange(upload.over, true) || !upload.run_in_page) return;
    upload.run_in_page("window.__NORVANTA__.http.bodyDone(" + std::to_string(rid) + ")", [](ScriptResult) {});
}

// Whether nothing of the fetch is left for the module to do: the page has the head, the engine
// asked for the body, and the answer is over (the body keeps what the engine has not taken).
bool fetch_over(const Fetch& fetch) { return fetch.finished && fetch.head_sent && fetch.answer->claimed(); }

// The request the page asked for, or the refusal of what it may not send.
Result<OutgoingRequest> request_of(const FetchState& state, const Json& config) {
    auto text = [&](const char* key, const char* fallback) {
        auto it = config.find(key);
        return it != config.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
    };
    OutgoingRequest request;
    request.url = text("url", "");
    // The scope first: nothing leaves the machine for an address outside it.
    if (!state.allowed(request.url)) return fail(scope_refusal(request.url));
    request.method = text("method", "GET");
    if (auto refusal = refuse_method(request.method)) return fail(*refusal);
    if (auto headers = config.find("headers"); headers != config.end() && headers->is_array()) {
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail("invalid header: expected a [name, value] pair of texts");
            std::string name = pair[0].get<std::string>();
            std::string value = normalized_header_value(pair[1].get<std::string>());
            if (auto refusal = refuse_header(name, value)) return fail(*refusal);
            request.headers.emplace_back(std::move(name), std::move(value));
        }
    }
    if (auto size = config.find("bodySize"); size != config.end() && !size->is_null()) {
        if (!size->is_number_unsigned()) return fail("invalid bodySize: expected a count of bytes");
        request.body_size = size->get<std::uint64_t>();
    }
    if (auto refusal = refuse_body(request.method, request.body_size)) return fail(*refusal);
    if (auto refusal = refuse_header_size(request.headers)) return fail(*refusal);
    return request;
}

void send_hop(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& fetch, std::int64_t rid);
void fail_fetch(const std::shared_ptr<FetchState>& state, Fetch& f, std::int64_t rid, std::string error);

// Reads the saved body's next pieces while the transfer has room for them.
void read_saved_body(const std::shared_ptr<FetchState>& state, Fetch& f, std::int64_t rid) {
    Upload& upload = f.upload;
    const std::uint64_t size = f.request.body_size;
    while (f.exchange && upload.received < size && f.exchange->body_waiting() < kMaxBodyWaiting) {
        QByteArray piece = upload.file->read(std::min<qint64>(kFileRead, qint64(size - upload.received)));
        if (piece.isEmpty()) {
            fail_fetch(state, f, rid, "the request's body could not be read: its saved copy ended early");
            return;
        }
        upload.received += std::uint64_t(piece.size());
        f.exchange->send_body(std::move(piece));
    }
}

void take_body(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& f, std::int64_t rid);

// The body's saved copy (or why there is none) has come: the body is read from it, or taken from
// the page when it could not be saved.
void took_saved_body(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& f, std::int64_t rid,
                     Result<std::string> saved) {
    const QString path = saved ? QString::fromStdString(*saved) : QString();
    if (!f || f->upload.over) {
        if (!path.isEmpty()) QFile::remove(path);
        return;
    }
    Upload& upload = f->upload;
    upload.saving = false;
    if (saved) {
        auto file = std::make_unique<QFile>(path);
        const bool opened = file->open(QIODevice::ReadOnly);
        QFile::remove(path);  // what is open stays readable; nothing is left behind
        if (opened && std::uint64_t(file->size()) == f->request.body_size) {
            upload.file = std::move(file);
        } else {
            log::warn(kHttpLogTarget, "a request's saved body could not be used; it is taken from the page");
        }
    } else {
        log::warn(kHttpLogTarget,
                  "a request's body could not be saved (" + saved.error() + "); it is taken from the page");
    }
    take_body(state, f, rid);
}

// Takes the body's next pieces while the transfer has room for them: from its saved copy, or
// from the page, one piece at a time.
void take_body(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& f, std::int64_t rid) {
    Upload& upload = f->upload;
    const std::uint64_t size = f->request.body_size;
    if (upload.over || upload.saving || !f->exchange || upload.received >= size) return;
    if (upload.file) {
        read_saved_body(state, *f, rid);
        return;
    }
    if (upload.asking || upload.unready || !upload.run_in_page || f->exchange->body_waiting() >= kMaxBodyWaiting)
        return;
    upload.asking = true;
    const std::uint64_t offset = upload.received;
    const std::uint64_t hop = upload.hop;
    std::weak_ptr<Fetch> weak = f;
    upload.run_in_page(body_piece_script(rid, offset), [state, weak, rid, offset, hop](ScriptResult piece) {
        auto f = weak.lock();
        if (!f || f->upload.hop != hop) return;
        Upload& upload = f->upload;
        upload.asking = false;
        if (upload.over || !f->exchange) return;
        if (!piece.bytes) {
            if (piece.text != "false") {
                fail_fetch(state, *f, rid, "the page no longer holds the request's body");
            } else if (std::exchange(upload.ready_while_asking, false)) {
                take_body(state, f, rid);
            } else {
                upload.unready = true;
            }
            return;
        }
        const std::uint64_t length = piece.bytes->size();
        if (length == 0 || length > f->request.body_size - offset) {
            fail_fetch(state, *f, rid,
                       length == 0 ? std::string("invalid body piece: empty")
                                   : "invalid body piece: past the body's length of " +
                                         std::to_string(f->request.body_size) + " bytes");
            return;
        }
        upload.received += length;
        f->exchange->send_body(QByteArray(piece.bytes->data(), qsizetype(length)));
        take_body(state, f, rid);
    });
}

// Ends the fetch with a failure; the current hop says nothing more.
void fail_fetch(const std::shared_ptr<FetchState>& state, Fetch& f, std::int64_t rid, std::string error) {
    if (auto exchange = std::exchange(f.exchange, nullptr)) exchange->abort();
    f.error = std::move(error);
    end_upload(f, rid);
    const std::size_t freed = f.answer->waiting();
    f.answer->fail();
    give_back(freed);
    f.finished = true;
    // Kept until the page asks for its answer; gone once the failure was told.
    const bool told = f.send_waiter.has_value() || f.head_sent;
    answer_send(f);
    if (told) state->fetches.erase(rid);
    pace(*state);
}

// The cookies of the jar an answer set, every Set-Cookie field of its head.
void keep_cookies(const FetchState& state, const AnswerHead& answer, const std::string& url) {
    QList<QNetworkCookie> cookies;
    for (const auto& [name, value] : answer.headers)
        if (ascii_lowered(name) == "set-cookie")
            cookies += QNetworkCookie::parseCookies(QByteArray::fromStdString(value));
    if (!cookies.isEmpty() && state.jar) state.jar->setCookiesFromUrl(cookies, QUrl(QString::fromStdString(url)));
}

// The current hop's head: follow a redirect, refuse it, or let the page have the answer. False
// when the hop was left for another one or failed.
bool take_head(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& f, const AnswerHead& answer,
               std::int64_t rid) {
    keep_cookies(*state, answer, f->request.url);
    std::optional<std::string> location;
    for (const auto& [name, value] : answer.headers)
        if (!location && ascii_lowered(name) == "location") location = value;
    RedirectStep step = next_redirect(f->request, answer.status, location, f->hops,
                                      [&](std::string_view url) { return state->allowed(url); });
    switch (step.kind) {
    case RedirectStep::Kind::Deliver:
        f->head = head_of(answer, f->request.url, rid);
        f->head["pageCookies"] = page_cookies(state->jar, QUrl(QString::fromStdString(f->request.url)));
        f->head_ready = true;
        answer_send(*f);
        return true;
    case RedirectStep::Kind::Fail: fail_fetch(state, *f, rid, step.error); return false;
    case RedirectStep::Kind::Follow:
        // The next hop becomes the fetch's before this one is ended, so nothing this hop still
        // reports is taken for the fetch's.
        if (auto exchange = std::exchange(f->exchange, nullptr)) exchange->abort();
        f->request = std::move(step.next);
        f->hops++;
        // The body is taken again from its start (or no more of it, for a GET).
        f->upload.received = 0;
        if (f->upload.file && !f->upload.file->seek(0)) f->upload.file.reset();
        f->upload.hop++;
        f->upload.asking = false;
        f->upload.ready_while_asking = false;
        send_hop(state, f, rid);
        take_body(state, f, rid);
        return false;
    }
    return false;
}

// The headers of a hop as they go out: the page's (as it gave them: its text in UTF-8; the rules
// refused line breaks and NUL before anything was sent) and the jar's cookies for the address.
HeaderList hop_headers(const FetchState& state, const OutgoingRequest& request) {
    HeaderList headers = request.headers;
    std::string cookie;
    if (state.jar) {
        for (const QNetworkCookie& c : state.jar->cookiesForUrl(QUrl(QString::fromStdString(request.url)))) {
            if (!cookie.empty()) cookie += "; ";
            cookie += c.toRawForm(QNetworkCookie::NameAndValueOnly).toStdString();
        }
    }
    if (!cookie.empty()) headers.emplace_back("Cookie", std::move(cookie));
    return headers;
}

void send_hop(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& fetch, std::int64_t rid) {
    std::weak_ptr<Fetch> weak = fetch;
    // Each event first checks that its hop is still the fetch's current one.
    auto current = std::make_shared<std::weak_ptr<Exchange>>();
    auto mine = [weak, current]() -> std::shared_ptr<Fetch> {
        auto f = weak.lock();
        return f && f->exchange && f->exchange == current->lock() ? f : nullptr;
    };
    Exchange::Events events;
    events.head = [state, mine, rid](AnswerHead answer) {
        if (auto f = mine()) take_head(state, f, answer, rid);
    };
    events.data = [state, mine, rid](QByteArray data) {
        auto f = mine();
        if (!f) return;
        if (f->caller_gone()) {
            cancel_fetch(state, rid);
            return;
        }
        f->answer->append(std::move(data));
        pace(*state);
    };
    events.body_taken = [state, mine, rid] {
        if (auto f = mine()) take_body(state, f, rid);
    };
    events.ended = [state, mine, rid](std::optional<std::string> failure) {
        auto f = mine();
        if (!f) return;
        f->exchange = nullptr;
        end_upload(*f, rid);
        if (!f->head_ready) {
            fail_fetch(state, *f, rid, failure.value_or("the answer ended before its head"));
            return;
        }
        f->finished = true;
        // An answer with a status is the page's, whatever the status; only a transfer that
        // broke off makes it an error (a body cut short is never handed over as complete).
        if (failure) {
            f->error = *failure;
            f->answer->fail();
        } else {
            f->answer->finish();
        }
        answer_send(*f);
        if (fetch_over(*f) || (failure && f->head_sent)) state->fetches.erase(rid);
    };
    fetch->exchange = Exchange::start(fetch->request, hop_headers(*state, fetch->request), std::move(events));
    *current = fetch->exchange;
}

// The fetch `rid` names; an unknown one is answered with its error.
Fetch* known_fetch(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond) {
    auto it = state->fetches.find(rid);
    if (it == state->fetches.end()) {
        respond(Reply::reject("unknown request id " + std::to_string(rid)));
        return nullptr;
    }
    return it->second.get();
}

// The answer's body for the engine to read (answer_body_route.h): what the engine takes lets the
// transfer carry on; once it asked for the body the fetch may end; its letting go (the page
// aborted or went) ends the fetch.
std::shared_ptr<AnswerBody> make_answer_body(const std::shared_ptr<FetchState>& state, std::int64_t rid) {
    std::weak_ptr<FetchState> weak = state;
    AnswerBody::Events events;
    events.room = [weak] {
        if (auto s = weak.lock()) pace(*s);
    };
    events.claimed = [weak, rid] {
        auto s = weak.lock();
        if (!s) return;
        if (auto it = s->fetches.find(rid); it != s->fetches.end() && fetch_over(*it->second)) s->fetches.erase(it);
    };
    events.gone = [weak, rid] {
        if (auto s = weak.lock()) cancel_fetch(s, rid);
    };
    return std::make_shared<AnswerBody>(std::move(events));
}

}  // namespace

std::shared_ptr<FetchState> make_fetch_state() { return std::make_shared<FetchState>(); }

void start_fetches(const std::shared_ptr<FetchState>& state, App& app) {
    state->app = &app;
    // The answers' route listens before any page is served: the pages' policy names its port.
    answer_body_route_port();
    // The event loop's first turn creates the windows and runs the app's set-up (which starts the
    // logger); the jar comes right after, still long before a page has loaded.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [state] { QTimer::singleShot(0, QCoreApplication::instance(), [state] { state->set_up(); }); });
}

void sweep_gone(const std::shared_ptr<FetchState>& state) {
    std::vector<std::int64_t> gone;
    std::size_t freed = 0;
    for (const auto& [rid, fetch] : state->fetches) {
        if (!fetch->caller_gone()) continue;
        gone.push_back(rid);
        freed += fetch->answer->waiting();
    }
    for (std::int64_t rid : gone) cancel_fetch(state, rid);
    give_back(freed);
    if (state->fetches.empty() && state->sweeper) state->sweeper->stop();
}

void start_fetch(const std::shared_ptr<FetchState>& state, const ModuleCall& call, const Json& config,
                 const ModuleResponder& respond) {
    auto request = request_of(*state, config);
    if (!request) {
        respond(Reply::reject(request.error()));
        return;
    }
    const std::int64_t rid = state->next_rid++;
    auto fetch = std::make_shared<Fetch>();
    fetch->answer = make_answer_body(state, rid);
    const std::string body_url = answer_body_url(fetch->answer);
    if (body_url.empty()) {
        respond(Reply::reject("the answer's body cannot reach the page: its route is not listening"));
        return;
    }
    fetch->request = std::move(request).value();
    fetch->caller_current = call.caller_current;
    // Only a request with a body asks anything of the page (and tells it when it is done).
    if (fetch->request.body_size > 0) fetch->upload.run_in_page = call.run_in_caller;
    state->fetches[rid] = fetch;
    state->set_up();
    if (!state->sweeper->isActive()) state->sweeper->start();
    send_hop(state, fetch, rid);
    if (auto url = config.find("bodyUrl");
        url != config.end() && url->is_string() && call.save_from_caller && fetch->request.body_size > 0) {
        fetch->upload.saving = true;
        call.save_from_caller(url->get<std::string>(),
                              [state, weak = std::weak_ptr<Fetch>(fetch), rid](Result<std::string> saved) {
                                  took_saved_body(state, weak.lock(), rid, std::move(saved));
                              });
    }
    // The page learns the readable cookie as the request starts, so that a write it makes next
    // carries the token even before this answer arrives.
    respond(Reply::resolve(
        Json{{"rid", rid},
             {"bodyUrl", body_url},
             {"pageCookies", page_cookies(state->jar, QUrl(QString::fromStdString(fetch->request.url)))}}));
}

void cancel_fetch(const std::shared_ptr<FetchState>& state, std::int64_t rid) {
    auto it = state->fetches.find(rid);
    if (it == state->fetches.end()) return;
    std::shared_ptr<Fetch> fetch = it->second;
    state->fetches.erase(it);
    if (fetch->send_waiter) (*fetch->send_waiter)(Reply::reject(kCancelled));
    end_upload(*fetch, rid);
    fetch->send_waiter.reset();
    const std::size_t freed = fetch->answer->waiting();
    fetch->answer->fail();
    if (fetch->exchange) fetch->exchange->abort();
    give_back(freed);
    pace(*state);
}

void await_head(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond) {
    Fetch* fetch = known_fetch(state, rid, respond);
    if (!fetch) return;
    if (fetch->send_waiter) (*fetch->send_waiter)(Reply::reject(kCancelled));
    fetch->send_waiter = respond;
    answer_send(*fetch);
    if (!fetch->error.empty() || fetch_over(*fetch)) state->fetches.erase(rid);  // nothing more to do
}

void body_ready(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond) {
    auto it = state->fetches.find(rid);
    if (it == state->fetches.end()) {
        respond(Reply::reject("unknown request id " + std::to_string(rid)));
        return;
    }
    std::shared_ptr<Fetch> f = it->second;
    Upload& upload = f->upload;
    upload.unready = false;
    // A piece asked for meanwhile may still come back as not read yet: it is asked for again then.
    if (upload.asking) upload.ready_while_asking = true;
    take_body(state, f, rid);
    respond(Reply::resolve(Json(nullptr)));
}

}  // namespace norvanta::framework
