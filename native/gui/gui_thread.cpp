/*
 * Looks up the running Qt application afresh on each call, then answers from its type, platform
 * and thread or queues work on it; without an application, all three functions return false.
 */
#include "native/gui/gui_thread.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

namespace norvanta::gui {

bool display_available() {
    // An application without widget support fails this cast too.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool on_gui_thread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

bool post_to_gui_thread(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    return QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace norvanta::gui
