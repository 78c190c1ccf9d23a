#include "framework/window_close.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "framework/app.h"

namespace norvanta::framework {

namespace {

// Whether closing `window` ends the program by the toolkit's rule: the last visible window that
// quits on close, other than a popup or a window kept above another.
bool last_window(const QWidget& window) {
    if (!QGuiApplication::quitOnLastWindowClosed() || !window.testAttribute(Qt::WA_QuitOnClose)) return false;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || !other->testAttribute(Qt::WA_QuitOnClose)) continue;
        const Qt::WindowType type = other->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) continue;
        if (other->windowHandle() && other->windowHandle()->transientParent()) continue;
        return false;
    }
    return true;
}

class QuitOnClose : public QObject {
public:
    QuitOnClose(App& app, QWidget& window) : QObject(&window), app_(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!last_window(*window)) return false;
        // The window, and with it its page, stays until the wind-down has saved what waits.
        event->ignore();
        app_.exit(0);
        return true;
    }

private:
    App& app_;
};

}  // namespace

void quit_when_last_window_closes(App& app, QWidget& window) {
    window.installEventFilter(new QuitOnClose(app, window));
}

}  // namespace norvanta::framework
