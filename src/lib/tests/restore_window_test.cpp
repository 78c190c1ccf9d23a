// The tray's "Show Window": a minimised window comes back as it was and visible.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "lib/setup.h"

using namespace norvanta;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "lib_window_tests";
    static char* argv[] = {name, nullptr};
    // The window's own state is what is checked, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left for the process to end with: its teardown after the test's statics is not wanted.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace

TEST(RestoreWindow, AMinimisedOrHiddenWindowComesBackAsItWas) {
    app();
    const struct {
        const char* what;
        Qt::WindowStates before;
        bool visible;
        Qt::WindowStates kept;
    } cases[] = {
        {"minimised", Qt::WindowMinimized, true, Qt::WindowNoState},
        {"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, true, Qt::WindowMaximized},
        {"hidden", Qt::WindowNoState, false, Qt::WindowNoState},
        {"shown", Qt::WindowNoState, true, Qt::WindowNoState},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(320, 200);
        window.setWindowState(c.before);
        if (c.visible) window.show();
        QApplication::processEvents();
        restore_window(window);
        QApplication::processEvents();
        EXPECT_FALSE(window.windowState() & Qt::WindowMinimized) << c.what;
        EXPECT_EQ(window.windowState() & Qt::WindowMaximized, c.kept & Qt::WindowMaximized) << c.what;
        EXPECT_TRUE(window.isVisible()) << c.what;
    }
}
