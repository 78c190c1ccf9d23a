#include "framework/http_fetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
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
#include "framework/cookie_jar.h"
#include "framework/http_rules.h"
#include "framework/response_headers.h"
#include "framework/unread_body.h"

namespace norvanta::framework {

namespace {

constexpr const char* kCancelled = "Request cancelled";

// The one cookie of the module's jar the app's own page may read: the cloud's CSRF token,
// which the page's client sends back as a header on writes. The session cookie and every
// other cookie stay in the module.
constexpr const char* kPageCookie = "zolmet_csrf";

// How often requests of documents that are gone are looked for while any request is held.
constexpr int kSweepIntervalMs = 1000;

// How much of an answer one read hands to the page at most, so that no single message over the
// page's channel carries a whole large answer.
constexpr qsizetype kReadChunk = qsizetype(1) << 20;

struct Fetch {
    QPointer<QNetworkReply> reply;  // of the current hop
    OutgoingRequest request;        // the current hop
    int hops = 0;                   // redirects followed so far
    std::optional<ModuleResponder> send_waiter;
    std::optional<ModuleResponder> read_waiter;
    UnreadBody body;
    Json head;  // the answer's head, kept once it arrived: the reply may be gone before the page asks
    bool head_ready = false;
    bool finished = false;
    std::string error;                     // a failure before or instead of a response
    std::function<bool()> caller_current;  // the asking document is still its page's current one

    bool caller_gone() const { return caller_current && !caller_current(); }
};

}  // namespace

struct FetchState : std::enable_shared_from_this<FetchState> {
    App* app = nullptr;
    QNetworkAccessManager* network = nullptr;
    SharedCookieJar* jar = nullptr;
    QTimer* sweeper = nullptr;
    std::map<std::int64_t, std::shared_ptr<Fetch>> fetches;
    std::int64_t next_rid = 1;

    bool allowed(std::string_view url) const {
        return app && app->context().http_url_allowed && app->context().http_url_allowed(url);
    }

    QNetworkAccessManager& manager() {
        if (!network) {
            network = new QNetworkAccessManager(&app->profile());
            jar = new SharedCookieJar(app->profile().cookieStore(), nullptr,
                                      app->profile().persistentStoragePath() + QStringLiteral("/Cookies"));
            network->setCookieJar(jar);
            // Redirects are followed here, one new request per hop, so that every hop passes
            // the scope and the method rules before anything is sent.
            network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            sweeper = new QTimer(network);
            sweeper->setInterval(kSweepIntervalMs);
            QObject::connect(sweeper, &QTimer::timeout, sweeper, [self = weak_from_this()] {
                if (auto state = self.lock()) sweep_gone(state);
            });
        }
        return *network;
    }

    // The bytes of answers held for the page and not read yet, all requests together.
    std::size_t unread() const {
        std::size_t total = 0;
        for (const auto& [rid, fetch] : fetches) total += fetch->body.size();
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

int status_of(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// The reason phrase as the network layer read it (one character per byte).
std::string status_text_of(QNetworkReply* reply) {
    const QString text = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (QChar c : text)
        if (c.unicode() > 0xff) return {};
    return page_status_text(text.toLatin1().toStdString());
}

// The answer's head as the page's fetch shows it.
Json head_of(QNetworkReply* reply, std::int64_t rid) {
    RawHeaders raw;
    for (const auto& [name, value] : reply->rawHeaderPairs()) raw.emplace_back(name.toStdString(), value.toStdString());
    Json headers = Json::array();
    for (auto& [name, value] : page_response_headers(raw)) headers.push_back(Json::array({name, value}));
    return Json{{"status", status_of(reply)},
                {"statusText", status_text_of(reply)},
                {"url", reply->url().toString(QUrl::FullyEncoded).toStdString()},
                {"headers", headers},
                {"rid", rid}};
}

bool has_status(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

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

void answer_send(Fetch& fetch) {
    if (!fetch.send_waiter) return;
    if (!fetch.error.empty()) {
        (*fetch.send_waiter)(Reply::reject(fetch.error));
    } else if (fetch.head_ready) {
        (*fetch.send_waiter)(Reply::resolve(fetch.head));
    } else {
        return;
    }
    fetch.send_waiter.reset();
}

// Answers a waiting read when there is something to say; true when the fetch is over.
bool answer_read(Fetch& fetch) {
    if (!fetch.read_waiter) return false;
    if (!fetch.body.empty()) {
        const QByteArray chunk = fetch.body.take(kReadChunk);
        bool done = fetch.finished && fetch.error.empty() && fetch.body.empty();
        (*fetch.read_waiter)(Reply::resolve(Json{{"data", chunk.toBase64().toStdString()}, {"done", done}}));
        fetch.read_waiter.reset();
        return done;
    }
    if (!fetch.finished) return false;
    if (!fetch.error.empty()) (*fetch.read_waiter)(Reply::reject(fetch.error));
    else (*fetch.read_waiter)(Reply::resolve(Json{{"data", ""}, {"done", true}}));
    fetch.read_waiter.reset();
    return true;
}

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
    if (auto data = config.find("data"); data != config.end() && data->is_string())
        request.body = QByteArray::fromBase64(QByteArray::fromStdString(data->get<std::string>())).toStdString();
    return request;
}

void send_hop(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& fetch, std::int64_t rid);

// Ends the fetch with a failure; the current hop's reply says nothing more.
void fail_fetch(const std::shared_ptr<FetchState>& state, Fetch& f, std::int64_t rid, std::string error) {
    // The hop is no longer the fetch's: what its reply still reports is ignored.
    if (QNetworkReply* reply = f.reply) {
        f.reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    f.error = std::move(error);
    const std::size_t freed = f.body.size();
    f.body.clear();
    give_back(freed);
    f.finished = true;
    // Kept until the page asks for its answer; gone once the failure was told.
    const bool told = f.send_waiter.has_value();
    answer_send(f);
    if (answer_read(f) || told) state->fetches.erase(rid);
}

// Looks at the current hop's answer once it has a status: follow a redirect, refuse it, or
// let the page have the answer. False when the hop was left for another one or failed.
bool take_head(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& f, QNetworkReply* reply,
               std::int64_t rid) {
    if (f->head_ready) return true;
    if (!has_status(reply)) return false;
    std::optional<std::string> location;
    if (reply->hasRawHeader("Location")) location = reply->rawHeader("Location").toStdString();
    RedirectStep step = next_redirect(f->request, status_of(reply), location, f->hops,
                                      [&](std::string_view url) { return state->allowed(url); });
    switch (step.kind) {
    case RedirectStep::Kind::Deliver:
        f->head = head_of(reply, rid);
        f->head["pageCookies"] = page_cookies(state->jar, reply->url());
        f->head_ready = true;
        answer_send(*f);
        return true;
    case RedirectStep::Kind::Fail: fail_fetch(state, *f, rid, step.error); return false;
    case RedirectStep::Kind::Follow:
        // The next hop becomes the fetch's before this one is ended, so nothing this reply
        // still reports is taken for the fetch's.
        f->request = std::move(step.next);
        f->hops++;
        f->body.clear();
        send_hop(state, f, rid);
        reply->abort();
        reply->deleteLater();
        return false;
    }
    return false;
}

// Moves what the hop's reply has into the fetch's unread body, within the bounds; false when a
// bound was passed and the fetch failed (its data is let go).
bool take_body(const std::shared_ptr<FetchState>& state, Fetch& f, QNetworkReply* reply, std::int64_t rid) {
    const QByteArray data = reply->readAll();
    if (data.isEmpty()) return true;
    const std::size_t size = std::size_t(data.size());
    if (auto refusal = unread_limit_error(f.body.size() + size, state->unread() + size)) {
        fail_fetch(state, f, rid, *refusal);
        return false;
    }
    f.body.append(data);
    return true;
}

void send_hop(const std::shared_ptr<FetchState>& state, const std::shared_ptr<Fetch>& fetch, std::int64_t rid) {
    QNetworkRequest request(QUrl(QString::fromStdString(fetch->request.url), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Header values go out as the page gave them (its text in UTF-8); the rules refused line
    // breaks and NUL before anything was sent.
    for (const auto& [name, value] : fetch->request.headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QNetworkReply* reply = state->manager().sendCustomRequest(request, QByteArray::fromStdString(fetch->request.method),
                                                              QByteArray::fromStdString(fetch->request.body));
    fetch->reply = reply;
    std::weak_ptr<Fetch> weak = fetch;

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, weak, reply, rid] {
        if (auto f = weak.lock(); f && f->reply == reply) take_head(state, f, reply, rid);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, weak, reply, rid] {
        auto f = weak.lock();
        if (!f || f->reply != reply) return;
        if (f->caller_gone()) {
            cancel_fetch(state, rid);
            return;
        }
        if (!take_head(state, f, reply, rid) || !take_body(state, *f, reply, rid)) return;
        if (answer_read(*f)) state->fetches.erase(rid);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state, weak, reply, rid] {
        reply->deleteLater();
        auto f = weak.lock();
        if (!f || f->reply != reply) return;
        if (!has_status(reply)) {
            fail_fetch(state, *f, rid, f->error.empty() ? reply->errorString().toStdString() : f->error);
            return;
        }
        if (!take_head(state, f, reply, rid) || !take_body(state, *f, reply, rid)) return;
        f->finished = true;
        // An answer with a status is the page's, whatever the status; only a transfer that
        // broke off makes it an error (a body cut short is never handed over as complete).
        if (is_transfer_failure(int(reply->error()))) f->error = reply->errorString().toStdString();
        answer_send(*f);
        if (answer_read(*f)) state->fetches.erase(rid);
    });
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

}  // namespace

std::shared_ptr<FetchState> make_fetch_state() { return std::make_shared<FetchState>(); }

void start_fetches(const std::shared_ptr<FetchState>& state, App& app) {
    state->app = &app;
    // The event loop's first turn creates the windows and runs the app's set-up (which starts the
    // logger); the jar comes right after, still long before a page has loaded.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [state] { QTimer::singleShot(0, QCoreApplication::instance(), [state] { state->manager(); }); });
}

void sweep_gone(const std::shared_ptr<FetchState>& state) {
    std::vector<std::int64_t> gone;
    std::size_t freed = 0;
    for (const auto& [rid, fetch] : state->fetches) {
        if (!fetch->caller_gone()) continue;
        gone.push_back(rid);
        freed += fetch->body.size();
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
    fetch->request = std::move(request).value();
    fetch->caller_current = call.caller_current;
    state->fetches[rid] = fetch;
    state->manager();
    if (!state->sweeper->isActive()) state->sweeper->start();
    send_hop(state, fetch, rid);
    // The page learns the readable cookie as the request starts, so that a write it makes next
    // carries the token even before this answer arrives.
    respond(Reply::resolve(Json{
        {"rid", rid}, {"pageCookies", page_cookies(state->jar, QUrl(QString::fromStdString(fetch->request.url)))}}));
}

void cancel_fetch(const std::shared_ptr<FetchState>& state, std::int64_t rid) {
    auto it = state->fetches.find(rid);
    if (it == state->fetches.end()) return;
    std::shared_ptr<Fetch> fetch = it->second;
    state->fetches.erase(it);
    if (fetch->send_waiter) (*fetch->send_waiter)(Reply::reject(kCancelled));
    if (fetch->read_waiter) (*fetch->read_waiter)(Reply::reject(kCancelled));
    fetch->send_waiter.reset();
    fetch->read_waiter.reset();
    if (fetch->reply) fetch->reply->abort();
}

void await_head(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond) {
    Fetch* fetch = known_fetch(state, rid, respond);
    if (!fetch) return;
    if (fetch->send_waiter) (*fetch->send_waiter)(Reply::reject(kCancelled));
    fetch->send_waiter = respond;
    answer_send(*fetch);
    if (!fetch->error.empty()) state->fetches.erase(rid);  // no response to read
}

void await_body(const std::shared_ptr<FetchState>& state, std::int64_t rid, const ModuleResponder& respond) {
    Fetch* fetch = known_fetch(state, rid, respond);
    if (!fetch) return;
    if (fetch->read_waiter) (*fetch->read_waiter)(Reply::reject(kCancelled));
    fetch->read_waiter = respond;
    if (answer_read(*fetch)) state->fetches.erase(rid);
}

}  // namespace norvanta::framework
