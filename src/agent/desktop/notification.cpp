/*
 * Shows a notification with up to two blocking calls on the session bus: GetCapabilities, to learn
 * whether the body must be escaped, then Notify. Each may wait up to kNotificationTimeoutMs, 5000
 * ms, so the calling thread can be held for about 10 seconds. Failures come back as
 * "notification_failed:" and a reason.
 */
#include "agent/desktop/notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "native/text/markup.h"

namespace norvanta {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Returns the answer or an error message of the bus in the same type, so callers must check type()
// before they read the arguments.
QDBusMessage call(QDBusConnection& bus, const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kNotificationTimeoutMs);
}

}  // namespace

Result<Json> show_local_notification(const std::string& title, const std::string& body) {
    // The bus carries no NUL: the service would show the text cut at it.
    if (title.find('\0') != std::string::npos || body.find('\0') != std::string::npos)
        return fail("notification_failed:the title or body holds a NUL character");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Checked before the first call, so a missing session bus is reported with the connection's
    // own error.
    if (!bus.isConnected()) return fail("notification_failed:" + bus.lastError().message().toStdString());

    // A service that reads markup in bodies gets the body escaped, so it shows as typed.
    bool markup = false;
    // An error other than NoReply is let pass: markup stays false, the body is sent as typed and
    // Notify is still tried. The arguments are tested for emptiness because first() needs an
    // element.
    QDBusMessage capabilities = call(bus, QStringLiteral("GetCapabilities"), {});
    if (capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty())
        markup = capabilities.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    // A service that does not answer in time is not asked twice.
    if (capabilities.type() == QDBusMessage::ErrorMessage &&
        capabilities.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return fail("notification_failed:" + capabilities.errorMessage().toStdString());

    // With markup on, a body "a < b" has to be escaped or the service could read "<" as the start
    // of a tag. The title is sent unescaped in both cases.
    const std::string shown_body = markup ? text::escape_notification_markup(body) : body;
    // The order and types of the arguments are fixed by the Notify method. 0u must stay unsigned
    // and means that no earlier notification is replaced; -1 must stay signed and leaves the
    // display time to the service.
    QDBusMessage reply =
        call(bus, QStringLiteral("Notify"),
             {QStringLiteral("Norvanta"), QVariant::fromValue(0u), QString(), QString::fromStdString(title),
              QString::fromStdString(shown_body), QStringList(), QVariantMap(), QVariant::fromValue(-1)});
    if (reply.type() == QDBusMessage::ErrorMessage)
        return fail("notification_failed:" + reply.errorMessage().toStdString());
    // Catches what is neither an error nor a reply, such as an invalid message, so that ok is
    // returned for a real reply alone.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail("notification_failed:no reply from the notification service");
    return Json{{"ok", true}};
}

}  // namespace norvanta
