/*
 * Takes calls from a page, hands them to the dispatch function and returns each answer either as
 * the call's own value or later as a signal. A slot shared between the calling thread and the
 * responder decides which: whoever gets its mutex first, the responder keeping an answer or the
 * call closing the slot, settles the route. A generation counter, raised with each new document,
 * ties later answers to the document that asked, and listeners are cleared at the same moment.
 */
#include "framework/bridge.h"

#include <QWebEnginePage>
#include <algorithm>
#include <thread>
#include <utility>

#include "core/json_text.h"

namespace norvanta::framework {

PageBridge::PageBridge(QWebEnginePage* page, std::string window_label, std::string invoke_key, Dispatch dispatch)
    : QObject(page),
      page_(page),
      window_label_(std::move(window_label)),
      invoke_key_(std::move(invoke_key)),
      dispatch_(std::move(dispatch)) {}

void PageBridge::new_document(std::string document) {
    ++generation_;
    document_ = std::move(document);
    listeners_.clear();
}

void PageBridge::attach(const QString& document) {
    std::string token = document.toStdString();
    // A repeated token has to stop here, since going on would clear the listeners the document has
    // already registered.
    if (token.empty() || token == document_) return;
    new_document(std::move(token));
}

void PageBridge::started(const QString& document) {
    if (!document_.empty() && document.toStdString() == document_) Q_EMIT interface_started();
}

bool HeldAnswer::keep(bool ok, const std::string& json) {
    {
        std::lock_guard lock(mutex_);
        if (!open_ || answered_) return false;
        answered_ = true;
        ok_ = ok;
        json_ = json;
        // Set while the mutex is held, so a poller that sees the flag and then locks finds ok_ and
        // json_ complete.
        kept_flag_.store(true, std::memory_order_release);
    }
    kept_.notify_one();
    return true;
}

bool HeldAnswer::close(std::chrono::microseconds wait) {
    using Clock = std::chrono::steady_clock;
    // With a wait of 250 microseconds, up to 100 go to polling and the rest to sleeping. A wait of
    // zero does neither, yet an answer kept during dispatch is still reported.
    const auto until = Clock::now() + wait;
    // A quick body answers within a few wake-ups of its worker: polling for that long spares
    // this thread a wake-up of its own; a longer wait sleeps.
    const auto spin_until = Clock::now() + std::min(wait, kPoll);
    while (!kept_flag_.load(std::memory_order_acquire) && Clock::now() < spin_until) std::this_thread::yield();
    std::unique_lock lock(mutex_);
    if (!answered_ && Clock::now() < until) kept_.wait_until(lock, until, [this] { return answered_; });
    // Closed under the mutex that keep checks, so a late answer gets false from keep instead of
    // being lost in the slot.
    open_ = false;
    return answered_;
}

QJsonObject PageBridge::invoke(const QString& key, const QString& name, const QString& args_json, double call_id) {
    // Only recorded here: dispatch_ runs either way and can read the result through
    // last_key_matched().
    last_key_matched_ = key.toStdString() == invoke_key_;
    auto held = std::make_shared<HeldAnswer>();
    // The previous slot is put back after dispatch, so a call taken inside another one's dispatch
    // leaves the outer call its own slot.
    std::shared_ptr<HeldAnswer> outer = std::exchange(taking_, held);
    const std::string command = name.toStdString();
    dispatch_(*this, command, args_json.toStdString(), call_id);
    // Has to come before use_count is read: with taking_ no longer pointing at this slot, a count
    // above 1 means that a responder holds it.
    taking_ = std::move(outer);
    // A responder still holding the slot has the call's answer to give, most often from a
    // worker: a quick body's answer then still goes out with this return value.
    const bool wait = held.use_count() > 1 && !held->declined() && worth_waiting(command);
    const bool taken = held->close(wait ? kQuickAnswerWait : std::chrono::microseconds{0});
    // Calls that were not waited for say nothing about a command's speed, so they leave its record
    // alone.
    if (wait) note_wait(command, taken);
    if (!taken) return QJsonObject{{QStringLiteral("now"), false}};
    return QJsonObject{{QStringLiteral("now"), true},
                       {QStringLiteral("ok"), held->ok()},
                       {QStringLiteral("json"), QString::fromStdString(held->json())}};
}

bool PageBridge::worth_waiting(const std::string& command) {
    auto slow = slow_commands_.find(command);
    // The count starts at 0 after a miss, so 15 calls go without a wait and the 16th gets one. If
    // that misses too, the count stays at 16 and the next wait comes at 32.
    return slow == slow_commands_.end() || ++slow->second % kSlowRetryEvery == 0;
}

void PageBridge::note_wait(const std::string& command, bool answered) {
    if (answered) slow_commands_.erase(command);
    else slow_commands_.try_emplace(command, 0);
}

void PageBridge::send_reply(std::uint64_t generation, double call_id, bool ok, const std::string& json) {
    if (generation != generation_) return;
    Q_EMIT reply(call_id, ok, QString::fromStdString(json), QString::fromStdString(document_));
}

std::int64_t PageBridge::add_listener(const std::string& event, double handler) {
    // Numbering goes on across documents, so an id from an earlier document never matches a
    // listener of the current one.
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
                       QString::fromStdString(to_json_text(targets)), QString::fromStdString(document_));
    return true;
}

}  // namespace norvanta::framework
