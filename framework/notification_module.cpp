// The notification module: system notifications over the freedesktop D-Bus service.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <map>
#include <memory>
#include <mutex>

#include "framework/modules.h"
#include "framework/page_scripts.h"
#include "native/text/markup.h"

namespace norvanta::framework {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

std::string text_of(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct NotificationState {
    std::string app_name;
    std::mutex mutex;
    std::map<std::int64_t, quint32> server_ids;  // the page's id -> the service's id
};

}  // namespace

Module notification_module() {
    auto state = std::make_shared<NotificationState>();
    Module m{"notification"};
    m.page_script = module_page_script("notification");
    m.invoke = [state](const ModuleCall& call, ModuleResponder respond) {
        const std::string& c = call.command;
        if (c == "is_permission_granted") {
            respond(Reply::resolve(Json(true)));  // the desktop asks no permission for notifications
            return true;
        }
        if (c == "request_permission") {
            respond(Reply::resolve(Json("granted")));
            return true;
        }
        if (c == "create_channel") {
            respond(Reply::resolve(Json(nullptr)));  // the desktop has no channels
            return true;
        }
        if (c == "notify") {
            Json options = call.args.contains("options") ? call.args["options"] : call.args;
            if (!options.is_object()) options = Json::object();
            std::optional<std::int64_t> page_id;
            if (auto id = options.find("id"); id != options.end() && id->is_number_integer())
                page_id = id->get<std::int64_t>();
            const std::string icon = text_of(options, "icon");
            const std::string title = text_of(options, "title");
            const std::string body = text_of(options, "body");
            // The bus carries no NUL: the service would show the text cut at it.
            if (title.find('\0') != std::string::npos || body.find('\0') != std::string::npos) {
                respond(Reply::reject("notification failed: the title or body holds a NUL character"));
                return true;
            }
            // The service's capabilities first: one that reads markup in bodies gets the body
            // escaped, so that it shows as typed.
            auto* asked = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities")));
            QObject::connect(
                asked, &QDBusPendingCallWatcher::finished, asked,
                [state, page_id, respond, icon, title, body](QDBusPendingCallWatcher* w) {
                    QDBusPendingReply<QStringList> capabilities = *w;
                    w->deleteLater();
                    const bool markup =
                        !capabilities.isError() && capabilities.value().contains(QStringLiteral("body-markup"));
                    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
                    message << QStringLiteral("Norvanta") << quint32(0) << QString::fromStdString(icon)
                            << QString::fromStdString(title)
                            << QString::fromStdString(markup ? text::escape_notification_markup(body) : body)
                            << QStringList() << QVariantMap() << qint32(-1);
                    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
                    QObject::connect(
                        watcher, &QDBusPendingCallWatcher::finished, watcher,
                        [state, page_id, respond](QDBusPendingCallWatcher* sent) {
                            QDBusPendingReply<quint32> reply = *sent;
                            sent->deleteLater();
                            if (reply.isError()) {
                                respond(Reply::reject("notification failed: " + reply.error().message().toStdString()));
                                return;
                            }
                            if (page_id) {
                                std::lock_guard guard(state->mutex);
                                state->server_ids[*page_id] = reply.value();
                            }
                            respond(Reply::resolve(Json(nullptr)));
                        });
                });
            return true;
        }
        if (c == "cancel") {
            auto ids = call.args.find("notifications");
            if (ids != call.args.end() && ids->is_array()) {
                for (const auto& id : *ids) {
                    if (!id.is_number_integer()) continue;
                    quint32 server_id = 0;
                    {
                        std::lock_guard guard(state->mutex);
                        auto it = state->server_ids.find(id.get<std::int64_t>());
                        if (it == state->server_ids.end()) continue;
                        server_id = it->second;
                        state->server_ids.erase(it);
                    }
                    QDBusMessage message =
                        QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
                    message << server_id;
                    QDBusConnection::sessionBus().asyncCall(message);
                }
            }
            respond(Reply::resolve(Json(nullptr)));
            return true;
        }
        return false;
    };
    return m;
}

}  // namespace norvanta::framework
