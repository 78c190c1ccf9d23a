// The program quits while a worker waits on a window: the window is closed and the worker ends
// with its cancel answer; a wait begun after the quit ends at once, showing nothing. Each test
// quits for its whole process (the test runner runs each one apart).
#include <gtest/gtest.h>

#include <QFileInfo>

#include "native/calendar_mirror_bridge.h"
#include "native/desktop_auth_bridge.h"
#include "native/gui/gui_thread.h"
#include "native/gui/gui_wait.h"
#include "native/tests/gui_test_support.h"

namespace norvanta {
namespace {

using testing_support::call_off_gui_thread;
using testing_support::find_window;

constexpr const char* kDenied = R"({"ok":true,"payload":{"status":"denied"}})";

class QuitWhileWaiting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gui::display_available()) << "needs a display";
        char pattern[] = "/tmp/norvanta-quit-XXXXXX";
        data_home_ = mkdtemp(pattern);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_home_));
    }

    // The call's text, ending the waits once `window` is shown.
    static std::string quit_once_shown(const std::function<char*()>& call, void (*free_text)(char*),
                                       const QString& window) {
        return call_off_gui_thread(call, free_text, [window] {
            if (!gui::gui_waits_ended() && find_window(window) != nullptr) gui::end_gui_waits();
        });
    }

    std::string data_home_;
};

TEST_F(QuitWhileWaiting, AnOpenConsentPromptIsDeniedForTheCallAndDecidesNothing) {
    EXPECT_EQ(quit_once_shown(calendar_mirror_macos_request_permission_json, calendar_mirror_macos_free_string,
                              "norvanta-calendar-consent"),
              kDenied);
    EXPECT_TRUE(testing_support::pump_until([] { return find_window("norvanta-calendar-consent") == nullptr; }, 20000));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data_home_ + "/norvanta/calendars/permission")));

    // After the quit nothing is shown: the request answers at once.
    EXPECT_EQ(call_off_gui_thread(calendar_mirror_macos_request_permission_json, calendar_mirror_macos_free_string,
                                  [] { EXPECT_EQ(find_window("norvanta-calendar-consent"), nullptr); }),
              kDenied);
}

TEST_F(QuitWhileWaiting, AnOpenSignInWindowEndsTheSessionAsCancelled) {
    auto sign_in = [] { return desktop_auth_macos_sign_in_with_apple("https://127.0.0.1:9/authorize", "norvanta"); };
    EXPECT_EQ(quit_once_shown(sign_in, desktop_auth_macos_free_string, "norvanta-desktop-auth"), "err:cancelled");
    EXPECT_TRUE(testing_support::pump_until([] { return find_window("norvanta-desktop-auth") == nullptr; }, 20000));

    // A later session neither opens nor waits; the one-session guard was let go.
    EXPECT_EQ(call_off_gui_thread(sign_in, desktop_auth_macos_free_string,
                                  [] { EXPECT_EQ(find_window("norvanta-desktop-auth"), nullptr); }),
              "err:cancelled");
}

}  // namespace
}  // namespace norvanta
