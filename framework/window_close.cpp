#include "framework/window_close.h"

#include <QCloseEvent>
#include <QWidget>

#include "framework/app.h"

namespace norvanta::framework {

namespace {

class QuitOnClose : public QObject {
public:
    QuitOnClose(App& app, QWidget& window) : QObject(&window), app_(app) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        // The window, and with it its page, stays until the wind-down has saved what waits.
        event->ignore();
        app_.exit(0);
        return true;
    }

private:
    App& app_;
};

}  // namespace

void quit_when_closed(App& app, QWidget& window) { window.installEventFilter(new QuitOnClose(app, window)); }

}  // namespace norvanta::framework
