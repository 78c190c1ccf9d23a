// The person's input to one top-level window, seen where no page can reach it: the window
// system's mouse, key and touch events for the window, before the engine hands them to the
// page. Input a page makes up (a script's click, a synthetic event) never passes here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "framework/key_presses.h"
#include "framework/user_actions.h"

class QEvent;
class QWidget;

namespace norvanta::framework {

class WindowInput : public QObject {
public:
    // Watches `window` (a top-level widget) from now on, also once it gets its platform window.
    explicit WindowInput(QWidget* window);
    // True, once per action, when the page may open an outside address now (see user_actions.h).
    bool take_outside_open();
    // Whether the opener command opens its address now (see user_actions.h).
    bool opener_may_open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_platform_window();
    // True for an event that is a person's action: a press of a mouse button, the end of a touch
    // or a key pressed (see key_presses.h), as the window system delivered it.
    bool is_user_action(const QEvent& event);
    // True for a key press (`event`) that repeats a held key without the window system's mark.
    bool is_unmarked_repeat(const QEvent& event) const;

    QWidget* window_;
    QPointer<QWindow> watched_;
    UserActions actions_;
    HeldKeys held_keys_;
};

}  // namespace norvanta::framework
