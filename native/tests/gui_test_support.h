// Runs blocking bridge calls on a worker thread while the test's GUI thread keeps its
// event loop going.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace norvanta::testing_support {

// Pumps events until `done` or the time is up; returns whether `done` happened.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The bridge call's text, taken on a worker thread; `while_waiting` runs on the GUI
// thread between event rounds.
inline std::string call_off_gui_thread(const std::function<char*()>& call, void (*free_text)(char*),
                                       const std::function<void()>& while_waiting = {}) {
    std::atomic<bool> finished{false};
    std::string result = "<null>";
    std::thread worker([&] {
        char* text = call();
        if (text != nullptr) result = text;
        free_text(text);
        finished = true;
    });
    bool done = pump_until([&] {
        if (while_waiting) while_waiting();
        return finished.load();
    });
    if (!done) {
        worker.detach();
        return "<timed out>";
    }
    worker.join();
    return result;
}

inline QWidget* find_window(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible()) return widget;
    return nullptr;
}

}  // namespace norvanta::testing_support
