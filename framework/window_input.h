// The person's input to one top-level window, seen where no page can reach it: the window
// system's mouse, key and touch events for the window, before the engine hands them to the
// page. Input a page makes up (a script's click, a synthetic event) never passes here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "framework/user_actions.h"

class QEvent;
class QWidget;

namespace norvanta::framework {

// True for an event that is a person's action: a press of a mouse button, a key pressed (not
// held down, not Escape) or the end of a touch, as the window system delivered it.
bool is_user_action(const QEvent& event);

class WindowInput : public QObject {
public:
    // Watches `window` (a top-level widget) from now on, also once it gets its platform window.
    explicit WindowInput(QWidget* window);
    // True, once per action, when the page may open an outside address now (see user_actions.h).
    bool take_outside_open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_platform_window();

    QWidget* window_;
    QPointer<QWindow> watched_;
    UserActions actions_;
};

}  // namespace norvanta::framework
