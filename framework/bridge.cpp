#include "framework/bridge.h"

#include <QWebEnginePage>
#include <utility>

#include "core/json_text.h"

namespace norvanta::framework {

PageBridge::PageBridge(QWebEnginePage* page, std::string window_label, std::string invoke_key, Dispatch dispatch)
    : QObject(page),
      page_(page),
      window_label_(std::move(window_label)),
      invoke_key_(std::move(invoke_key)),
      dispatch_(std::move(dispatch)) {}

void PageBridge::new_document() {
    ++generation_;
    listeners_.clear();
}

QJsonObject PageBridge::invoke(const QString& key, const QString& name, const QString& args_json, double call_id) {
    last_key_matched_ = key.toStdString() == invoke_key_;
    KeptReply kept{call_id};
    KeptReply* outer = std::exchange(taking_, &kept);
    dispatch_(*this, name.toStdString(), args_json.toStdString(), call_id);
    taking_ = outer;
    if (!kept.answered) return QJsonObject{{QStringLiteral("now"), false}};
    return QJsonObject{{QStringLiteral("now"), true},
                       {QStringLiteral("ok"), kept.ok},
                       {QStringLiteral("json"), QString::fromStdString(kept.json)}};
}

bool PageBridge::keep_reply(double call_id, bool ok, const std::string& json) {
    if (!taking_ || taking_->answered || taking_->call_id != call_id) return false;
    taking_->answered = true;
    taking_->ok = ok;
    taking_->json = json;
    return true;
}

void PageBridge::send_reply(std::uint64_t generation, double call_id, bool ok, const std::string& json) {
    if (generation != generation_) return;
    Q_EMIT reply(call_id, ok, QString::fromStdString(json));
}

std::int64_t PageBridge::add_listener(const std::string& event, double handler) {
    std::int64_t id = next_event_id_++;
    listeners_.emplace(id, Listener{event, handler});
    return id;
}

bool PageBridge::remove_listener(std::int64_t event_id) { return listeners_.erase(event_id) > 0; }

bool PageBridge::has_listener(const std::string& event) const {
    for (const auto& [id, listener] : listeners_)
        if (listener.event == event) return true;
    return false;
}

bool PageBridge::deliver(const std::string& event, const std::string& payload_json) {
    Json targets = Json::array();
    for (const auto& [id, listener] : listeners_)
        if (listener.event == event) targets.push_back(Json::array({id, listener.handler}));
    if (targets.empty()) return false;
    Q_EMIT this->event(QString::fromStdString(event), QString::fromStdString(payload_json),
                       QString::fromStdString(to_json_text(targets)));
    return true;
}

}  // namespace norvanta::framework
