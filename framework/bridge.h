// The page bridge: the one object a page of a window reaches over its web channel. The
// page's core script calls `invoke` with the launch's key, a command name, the JSON text of
// the arguments and a call id; the answer comes back once: as the value `invoke` returns
// ({"now": true, "ok": .., "json": ..}) when it was given while the call was being taken,
// otherwise ({"now": false}) as `reply`. Events reach the page's listeners as `event`.
// Answers and events belong to the document that made the call: each new document of the page
// starts a new generation, and what belongs to an earlier one is dropped.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QWebEnginePage;

namespace norvanta::framework {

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

    // The page's current document; a new document (load, reload, navigation, a renderer that
    // ended) starts a new generation without listeners.
    std::uint64_t generation() const { return generation_; }
    void new_document();

    // Listeners of the current document, registered through "plugin:event|listen".
    std::int64_t add_listener(const std::string& event, double handler);
    bool remove_listener(std::int64_t event_id);
    bool has_listener(const std::string& event) const;
    // Sends the event to this page's listeners of that name (GUI thread); false when none listens.
    bool deliver(const std::string& event, const std::string& payload_json);

    // Sends a later answer to a call made by the document of `generation`; dropped when that
    // document is gone.
    void send_reply(std::uint64_t generation, double call_id, bool ok, const std::string& json);
    // While `invoke` is taking the call `call_id` (GUI thread): keeps its answer for the value
    // `invoke` returns; false otherwise (the caller then sends it as `reply`).
    bool keep_reply(double call_id, bool ok, const std::string& json);

public Q_SLOTS:
    // {"now": true, "ok": bool, "json": text} when the call was answered while it was being
    // taken; {"now": false} when the answer follows as `reply`. The page settles a call from
    // this value only on "now": true.
    QJsonObject invoke(const QString& key, const QString& name, const QString& args_json, double call_id);

Q_SIGNALS:
    void reply(double callId, bool ok, const QString& json);
    // targets: JSON array of [eventId, handlerId] pairs of this page's listeners.
    void event(const QString& name, const QString& payload, const QString& targets);

private:
    struct KeptReply {
        double call_id;
        bool answered = false;
        bool ok = false;
        std::string json;
    };
    struct Listener {
        std::string event;
        double handler;
    };
    QWebEnginePage* page_;
    std::string window_label_;
    std::string invoke_key_;
    Dispatch dispatch_;
    bool last_key_matched_ = true;
    std::uint64_t generation_ = 0;
    KeptReply* taking_ = nullptr;  // the call `invoke` is taking now
    std::int64_t next_event_id_ = 1;
    std::map<std::int64_t, Listener> listeners_;
};

}  // namespace norvanta::framework
