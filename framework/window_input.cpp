#include "framework/window_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace norvanta::framework {

WindowInput::WindowInput(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
    watch_platform_window();
}

bool WindowInput::take_outside_open() { return framework::take_outside_open(actions_, ActionClock::now()); }

bool WindowInput::opener_may_open() { return framework::opener_may_open(actions_, ActionClock::now()); }

bool WindowInput::is_user_action(const QEvent& event) {
    switch (event.type()) {
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate: forget_held_keys(held_keys_); return false;
    default: break;
    }
    if (!event.spontaneous()) return false;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchEnd: return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        return key_is_action(held_keys_, {event.type() == QEvent::KeyPress, key.key(), key.nativeVirtualKey(),
                                          key.nativeScanCode(), key.timestamp(), key.isAutoRepeat()});
    }
    default: return false;
    }
}

void WindowInput::watch_platform_window() {
    QWindow* handle = window_->windowHandle();
    if (handle == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = handle;
    if (handle) handle->installEventFilter(this);
}

bool WindowInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The platform window is made when the widget is first shown, and may be made anew.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) watch_platform_window();
        return false;
    }
    if (watched != watched_) return false;
    const bool unmarked = event->type() == QEvent::KeyPress && event->spontaneous() && is_unmarked_repeat(*event);
    if (is_user_action(*event)) note_user_action(actions_, ActionClock::now());
    if (!unmarked) return false;
    // A held key's repeat goes on to the page marked as one (its KeyboardEvent.repeat), so that the
    // page can tell a key held down from a key pressed again.
    const auto& key = static_cast<const QKeyEvent&>(*event);
    QKeyEvent marked(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                     key.nativeModifiers(), key.text(), true, key.count(), key.device());
    marked.setTimestamp(key.timestamp());
    QCoreApplication::sendEvent(watched, &marked);
    return true;
}

bool WindowInput::is_unmarked_repeat(const QEvent& event) const {
    const auto& key = static_cast<const QKeyEvent&>(event);
    return framework::is_unmarked_repeat(held_keys_, {true, key.key(), key.nativeVirtualKey(), key.nativeScanCode(),
                                                      key.timestamp(), key.isAutoRepeat()});
}

}  // namespace norvanta::framework
