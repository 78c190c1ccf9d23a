// A window waiting for its page shows at the first sign that the page is ready, once, and never
// after it was shown by other hands (the tray, a second launch), even if it was hidden again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "framework/show_when_ready.h"

using norvanta::framework::ShowOnce;

namespace {

void with_app() {
    static int argc = 1;
    static char name[] = "framework_tests";
    static char* argv[] = {name, nullptr};
    // The window's own state is what is checked, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left for the process to end with: its teardown after the test's statics is not wanted.
    static QApplication* instance = new QApplication(argc, argv);
    (void)instance;
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(ShowOnce, ShowsAtTheFirstReadyOnly) {
    with_app();
    QWidget window;
    QPointer<ShowOnce> once = new ShowOnce(window);
    EXPECT_FALSE(window.isVisible());
    once->ready();
    EXPECT_TRUE(window.isVisible());
    settle();
    EXPECT_TRUE(once.isNull());
}

TEST(ShowOnce, AWindowShownByOtherHandsIsLeftAsThePersonLeftIt) {
    with_app();
    QWidget window;
    QPointer<ShowOnce> once = new ShowOnce(window);
    window.show();  // the tray's "show window" before the page was ready
    window.hide();  // and hidden again
    if (once) once->ready();
    EXPECT_FALSE(window.isVisible());
    settle();
    EXPECT_TRUE(once.isNull());
}
