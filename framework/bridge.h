// The page bridge: the one object a page of a window reaches over its web channel. The
// page's core script calls `invoke` with the launch's key, a command name, the JSON text of
// the arguments and a call id; the answer comes back once: as the value `invoke` returns
// ({"now": true, "ok": .., "json": ..}) when it was given while the call was being taken
// (on the GUI thread, or on a worker within a short wait for quick bodies), otherwise
// ({"now": false}) as `reply`. Events reach the page's listeners as `event`.
// Answers and events belong to the document that made the call. Each document of ours names
// itself with a token of its own (`attach`) as soon as its channel is up: that starts a new
// generation, and what belongs to an earlier one is dropped. A navigation that starts but never
// commits (a stopped one) starts nothing, so the page that stays gets every answer. Answers and
// events carry the token of their document, so one reaching a newer document before it has
// named itself is ignored there.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class QWebEnginePage;

namespace norvanta::framework {

// The answer of the call `PageBridge::invoke` is taking, kept for the call's own return value.
// An answer can be kept while the call is being dispatched (GUI thread) and, from another
// thread, while `invoke` waits briefly for a body that finishes quickly; once `invoke` has
// stopped taking it, nothing more is kept and the answer goes out as `reply`.
class HeldAnswer {
public:
    // Any thread: keeps the answer unless the call is no longer being taken.
    bool keep(bool ok, const std::string& json);
    // GUI thread: waits up to `wait` for an answer, then stops taking; true when one was kept.
    bool close(std::chrono::microseconds wait);
    // GUI thread, while the call is dispatched: the answer comes later from the GUI thread's
    // own event loop, so `invoke` does not wait for it.
    void decline() { declined_ = true; }
    bool declined() const { return declined_; }
    // The kept answer, read after `close` returned true.
    bool ok() const { return ok_; }
    const std::string& json() const { return json_; }

private:
    // The first part of a wait is spent polling, without sleeping.
    static constexpr std::chrono::microseconds kPoll{100};
    std::atomic<bool> kept_flag_{false};
    bool declined_ = false;
    std::mutex mutex_;
    std::condition_variable kept_;
    bool open_ = true;
    bool answered_ = false;
    bool ok_ = false;
    std::string json_;
};

class PageBridge : public QObject {
    Q_OBJECT
public:
    using Dispatch =
        std::function<void(PageBridge& bridge, const std::string& name, const std::string& args_json, double call_id)>;

    PageBridge(QWebEnginePage* page, std::string window_label, std::string invoke_key, Dispatch dispatch);

    QWebEnginePage* page() const { return page_; }
    const std::string& window_label() const { return window_label_; }
    const std::string& invoke_key() const { return invoke_key_; }
    bool last_key_matched() const { return last_key_matched_; }

    // The page's current document; a new document (one of ours naming itself, a page that is
    // not ours committing, a renderer that ended) starts a new generation without listeners.
    // `document` is the new document's token, empty for one that is not ours.
    std::uint64_t generation() const { return generation_; }
    const std::string& document() const { return document_; }
    void new_document(std::string document = {});

    // Listeners of the current document, registered through "plugin:event|listen".
    std::int64_t add_listener(const std::string& event, double handler);
    bool remove_listener(std::int64_t event_id);
    bool has_listener(const std::string& event) const;
    // Sends the event to this page's listeners of that name (GUI thread); false when none listens.
    bool deliver(const std::string& event, const std::string& payload_json);

    // Sends a later answer to a call made by the document of `generation`; dropped when that
    // document is gone.
    void send_reply(std::uint64_t generation, double call_id, bool ok, const std::string& json);
    // The answer slot of the call `invoke` is taking now (GUI thread, while the call is being
    // dispatched); null outside `invoke`. A responder keeps it to answer through the call's
    // own return value while it can.
    std::shared_ptr<HeldAnswer> taking() const { return taking_; }

    // How long `invoke` waits for an answer given on another thread before it leaves the
    // answer to `reply`: the GUI thread is held that long at most, per call still open. A
    // command whose answer missed the wait is not waited for again, except once every
    // kSlowRetryEvery calls, so one that has become quick is found again.
    static constexpr std::chrono::microseconds kQuickAnswerWait{250};
    static constexpr unsigned kSlowRetryEvery = 16;

public Q_SLOTS:
    // A document of ours names itself with its token before its first call; the same token
    // again changes nothing.
    void attach(const QString& document);
    // The document's interface has started (its first view is in the page): `interface_started`
    // follows when `document` is the one the bridge answers now.
    void started(const QString& document);
    // {"now": true, "ok": bool, "json": text} when the call was answered while it was being
    // taken; {"now": false} when the answer follows as `reply`. The page settles a call from
    // this value only on "now": true.
    QJsonObject invoke(const QString& key, const QString& name, const QString& args_json, double call_id);

Q_SIGNALS:
    // document: the token of the document the answer or event belongs to.
    void reply(double callId, bool ok, const QString& json, const QString& document);
    // targets: JSON array of [eventId, handlerId] pairs of this page's listeners.
    void event(const QString& name, const QString& payload, const QString& targets, const QString& document);
    // The current document of ours said its interface has started.
    void interface_started();

private:
    struct Listener {
        std::string event;
        double handler;
    };
    bool worth_waiting(const std::string& command);
    void note_wait(const std::string& command, bool answered);
    QWebEnginePage* page_;
    std::string window_label_;
    std::string invoke_key_;
    Dispatch dispatch_;
    bool last_key_matched_ = true;
    std::uint64_t generation_ = 0;
    std::string document_;
    std::shared_ptr<HeldAnswer> taking_;  // the call `invoke` is taking now
    std::int64_t next_event_id_ = 1;
    std::map<std::int64_t, Listener> listeners_;
    // Commands whose last waited-for answer came too late, with their calls since.
    std::map<std::string, unsigned> slow_commands_;
};

}  // namespace norvanta::framework
