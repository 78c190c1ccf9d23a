// The http module: the page's requests to the allowed API origins, made natively. Every URL
// (and every redirect target) is checked against the HTTP scope before anything is sent.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebEngineProfile>
#include <map>
#include <memory>
#include <optional>

#include "framework/app.h"
#include "framework/cookie_jar.h"
#include "framework/modules.h"
#include "framework/page_scripts.h"

namespace norvanta::framework {

namespace {

constexpr const char* kCancelled = "Request cancelled";

std::string scope_text(std::string_view url) { return "url not allowed on the configured scope: " + std::string(url); }

// A 302 with a Location is only a step on the way, so metaDataChanged does not show its head to
// the page; a 302 without one, or a 304, counts as an answer.
bool is_followed_redirect(QNetworkReply* reply) {
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
           reply->hasRawHeader("Location");
}

// One request, from its start until the page has its last byte or its failure. Network signals
// fill it and page calls leave a waiter in it; either may come first, so each side stores what it
// has and then tries to answer.
struct Fetch {
    // Becomes null by itself once Qt deletes the reply, which is why cancel tests it first.
    QPointer<QNetworkReply> reply;
    std::optional<ModuleResponder> send_waiter;
    std::optional<ModuleResponder> read_waiter;
    // Bytes received but not yet handed to a read.
    QByteArray body;
    bool head_ready = false;
    Json head;  // kept when it arrives: the reply object is gone once the request has finished
    bool finished = false;
    std::string error;  // a failure before or instead of a response
};

struct HttpState {
    App* app = nullptr;
    QNetworkAccessManager* network = nullptr;
    // The lasting owner of the fetches. Signal handlers hold weak pointers, so once an id is
    // erased a late signal finds nothing to act on.
    std::map<std::int64_t, std::shared_ptr<Fetch>> fetches;
    std::int64_t next_rid = 1;

    bool allowed(std::string_view url) const {
        // Without an app or a scope predicate every URL is refused, which also keeps start_fetch
        // from reaching manager() while app is still null.
        return app && app->context().http_url_allowed && app->context().http_url_allowed(url);
    }

    QNetworkAccessManager& manager() {
        // Built on first use, because the profile is reachable only through app. The profile is
        // the Qt parent and deletes the manager with itself.
        if (!network) {
            network = new QNetworkAccessManager(&app->profile());
            network->setCookieJar(new SharedCookieJar(app->profile().cookieStore()));
            // Qt now stops at each redirect and waits for redirectAllowed, so the redirected
            // handler can check the target first.
            network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        }
        return *network;
    }
};

Json head_of(QNetworkReply* reply, std::int64_t rid) {
    Json headers = Json::array();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        headers.push_back(Json::array({name.toStdString(), value.toStdString()}));
    return Json{{"status", reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()},
                {"statusText", reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString()},
                {"url", reply->url().toString(QUrl::FullyEncoded).toStdString()},
                {"headers", headers},
                {"rid", rid}};
}

bool has_status(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

void answer_send(Fetch& fetch, std::int64_t) {
    if (!fetch.send_waiter) return;
    // The error goes before the head: after a refused redirect the finished handler may store a
    // head too, yet the page must get the refusal.
    if (!fetch.error.empty()) {
        (*fetch.send_waiter)(Reply::reject(fetch.error));
    } else if (fetch.head_ready) {
        (*fetch.send_waiter)(Reply::resolve(fetch.head));
    } else {
        // Nothing is known yet; the waiter stays for a later signal to answer.
        return;
    }
    fetch.send_waiter.reset();
}

// Answers a waiting read when there is something to say; true when the fetch is over.
bool answer_read(Fetch& fetch) {
    if (!fetch.read_waiter) return false;
    if (!fetch.body.isEmpty()) {
        // If 300 bytes arrive before the transfer ends, a read gets them with done false and the
        // next read gets empty data with done true. If the transfer had already ended, the first
        // read carries both the bytes and done true.
        bool done = fetch.finished;
        (*fetch.read_waiter)(Reply::resolve(Json{{"data", fetch.body.toBase64().toStdString()}, {"done", done}}));
        fetch.body.clear();
        fetch.read_waiter.reset();
        return done;
    }
    // The read stays parked until readyRead or finished calls here again.
    if (!fetch.finished) return false;
    if (!fetch.error.empty()) (*fetch.read_waiter)(Reply::reject(fetch.error));
    else (*fetch.read_waiter)(Reply::resolve(Json{{"data", ""}, {"done", true}}));
    fetch.read_waiter.reset();
    return true;
}

std::optional<std::int64_t> rid_of(const Json& args) {
    auto it = args.find("rid");
    // Only a JSON integer counts: 3 is an id, the text "3" is not.
    if (it == args.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

void start_fetch(const std::shared_ptr<HttpState>& state, const Json& config, const ModuleResponder& respond) {
    // A missing key and a value that is not text both give the fallback, so a config without a url
    // is checked against the scope as an empty string.
    auto text = [&](const char* key, const char* fallback) {
        auto it = config.find(key);
        return it != config.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
    };
    const std::string url = text("url", "");
    // The scope first: nothing leaves the machine for an address outside it.
    if (!state->allowed(url)) {
        respond(Reply::reject(scope_text(url)));
        return;
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (auto headers = config.find("headers"); headers != config.end() && headers->is_array()) {
        for (const auto& pair : *headers) {
            // A malformed entry is skipped and the remaining headers still go out.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) continue;
            request.setRawHeader(QByteArray::fromStdString(pair[0].get<std::string>()),
                                 QByteArray::fromStdString(pair[1].get<std::string>()));
        }
    }
    QByteArray body;
    if (auto data = config.find("data"); data != config.end() && data->is_string())
        body = QByteArray::fromBase64(QByteArray::fromStdString(data->get<std::string>()));

    // Ids start at 1 and are not reused, so an id the page kept too long cannot reach a later
    // request.
    const std::int64_t rid = state->next_rid++;
    auto fetch = std::make_shared<Fetch>();
    state->fetches[rid] = fetch;
    QNetworkReply* reply =
        state->manager().sendCustomRequest(request, QByteArray::fromStdString(text("method", "GET")), body);
    fetch->reply = reply;
    std::weak_ptr<Fetch> weak = fetch;

    QObject::connect(reply, &QNetworkReply::redirected, reply, [state, weak, reply](const QUrl& target) {
        auto f = weak.lock();
        const std::string next = target.toString(QUrl::FullyEncoded).toStdString();
        if (!state->allowed(next)) {
            // Must be set before abort, which makes the reply emit finished; that handler then
            // rejects the waiting send with this text.
            if (f) f->error = scope_text(next);
            reply->abort();
            return;
        }
        Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, reply, rid] {
        auto f = weak.lock();
        // Runs at most once per head, and not for a redirect hop, whose status and headers would
        // otherwise be taken for the final answer.
        if (!f || f->head_ready || !has_status(reply) || is_followed_redirect(reply)) return;
        f->head_ready = true;
        f->head = head_of(reply, rid);
        answer_send(*f, rid);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, weak, reply, rid] {
        auto f = weak.lock();
        if (!f) return;
        f->body.append(reply->readAll());
        // Fallback for a head not yet taken when data arrives, so that a waiting send is answered
        // before a waiting read.
        if (!f->head_ready && has_status(reply)) {
            f->head_ready = true;
            f->head = head_of(reply, rid);
            answer_send(*f, rid);
        }
        if (answer_read(*f)) state->fetches.erase(rid);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state, weak, reply, rid] {
        // Deleted later because this runs inside the reply's own signal. The remaining bytes are
        // copied out below, as the page may read them long after.
        reply->deleteLater();
        auto f = weak.lock();
        if (!f) return;
        f->body.append(reply->readAll());
        // Set before answer_read, which derives done from it.
        f->finished = true;
        // Any status makes this an answer: a 404 resolves with its head. Without a status, as when
        // no connection was made, Qt's error text becomes the failure.
        if (has_status(reply)) {
            if (!f->head_ready) f->head = head_of(reply, rid);
            f->head_ready = true;
        } else if (f->error.empty()) {
            f->error = reply->errorString().toStdString();
        }
        answer_send(*f, rid);
        // With no read waiting the entry stays in the map, holding head and body until the page
        // asks.
        if (answer_read(*f)) state->fetches.erase(rid);
    });
    respond(Reply::resolve(Json(rid)));
}

void cancel(const std::shared_ptr<HttpState>& state, std::int64_t rid) {
    auto it = state->fetches.find(rid);
    // An id that is already finished or unknown is no error here.
    if (it == state->fetches.end()) return;
    // This copy keeps the fetch alive past the erase. The waiters are cleared before abort because
    // abort emits finished, whose handler can still lock the fetch and would answer them a second
    // time.
    std::shared_ptr<Fetch> fetch = it->second;
    state->fetches.erase(it);
    if (fetch->send_waiter) (*fetch->send_waiter)(Reply::reject(kCancelled));
    if (fetch->read_waiter) (*fetch->read_waiter)(Reply::reject(kCancelled));
    fetch->send_waiter.reset();
    fetch->read_waiter.reset();
    if (fetch->reply) fetch->reply->abort();
}

}  // namespace

Module http_module() {
    // Shared by the start and invoke closures, and by the handlers of running requests.
    auto state = std::make_shared<HttpState>();
    Module m{"http"};
    m.page_script = module_page_script("http");
    m.start = [state](App& app) {
        state->app = &app;
        return true;
    };
    m.invoke = [state](const ModuleCall& call, ModuleResponder respond) {
        const std::string& c = call.command;
        if (c == "fetch") {
            auto config = call.args.find("clientConfig");
            if (config == call.args.end() || !config->is_object()) {
                respond(Reply::reject(
                    "invalid args `clientConfig` for command `fetch`: command fetch missing required key clientConfig"));
                return true;
            }
            start_fetch(state, *config, respond);
            return true;
        }
        // False is returned only for a command this module does not know; a refused call still
        // returns true, since it was answered.
        if (c != "fetch_send" && c != "fetch_read_body" && c != "fetch_cancel" && c != "fetch_cancel_body") return false;
        auto rid = rid_of(call.args);
        if (!rid) {
            respond(Reply::reject("invalid args `rid` for command `" + c + "`: command " + c + " missing required key rid"));
            return true;
        }
        // Handled before the lookup, so cancelling an unknown id resolves with null instead of
        // being rejected.
        if (c == "fetch_cancel" || c == "fetch_cancel_body") {
            cancel(state, *rid);
            respond(Reply::resolve(Json(nullptr)));
            return true;
        }
        auto it = state->fetches.find(*rid);
        if (it == state->fetches.end()) {
            respond(Reply::reject("unknown request id " + std::to_string(*rid)));
            return true;
        }
        Fetch& fetch = *it->second;
        if (c == "fetch_send") {
            // One send waits at a time; an earlier one is rejected so that its call does not stay
            // unanswered.
            if (fetch.send_waiter) (*fetch.send_waiter)(Reply::reject(kCancelled));
            fetch.send_waiter = respond;
            answer_send(fetch, *rid);
            if (!fetch.error.empty()) state->fetches.erase(*rid);  // no response to read
            return true;
        }
        if (fetch.read_waiter) (*fetch.read_waiter)(Reply::reject(kCancelled));
        fetch.read_waiter = respond;
        // Bytes already held are answered at once, and the entry goes when that was the end.
        if (answer_read(fetch)) state->fetches.erase(*rid);
        return true;
    };
    return m;
}

}  // namespace norvanta::framework
