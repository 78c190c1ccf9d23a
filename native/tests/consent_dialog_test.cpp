// The calendar consent dialog: shown once on the GUI thread while the caller waits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "native/calendar_mirror_bridge.h"
#include "native/gui/gui_thread.h"
#include "native/tests/gui_test_support.h"

namespace norvanta {
namespace {

using testing_support::call_off_gui_thread;
using testing_support::find_window;

// Runs the permission request on a worker and clicks the named button from the GUI thread. `shown`
// rises once per event round in which the dialog is visible, so a count of 1 means it appeared
// once and the click closed it.
std::string request_answering(const QString& button_text, int* shown) {
    return call_off_gui_thread(calendar_mirror_macos_request_permission_json, calendar_mirror_macos_free_string, [=] {
        auto* box = qobject_cast<QMessageBox*>(find_window("norvanta-calendar-consent"));
        if (box == nullptr) return;
        ++*shown;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == button_text) button->click();
    });
}

TEST(CalendarConsent, TheAnswerIsAskedOnceAndKept) {
    if (!gui::display_available()) GTEST_SKIP() << "needs a display";
    char pattern[] = "/tmp/norvanta-consent-XXXXXX";
    // mkdtemp puts the new folder's name into `pattern`, which is used again below. A new folder
    // holds no earlier answer, hence the "default" status.
    qputenv("XDG_DATA_HOME", mkdtemp(pattern));

    std::string status =
        call_off_gui_thread(calendar_mirror_macos_get_permission_status_json, calendar_mirror_macos_free_string);
    EXPECT_EQ(status, R"({"ok":true,"payload":{"status":"default"}})");

    int shown = 0;
    EXPECT_EQ(request_answering("Allow", &shown), R"({"ok":true,"payload":{"status":"granted"}})");
    EXPECT_EQ(shown, 1);
    // The other button is named on purpose: a second dialog would turn the status to denied.
    EXPECT_EQ(request_answering("Don't Allow", &shown), R"({"ok":true,"payload":{"status":"granted"}})");
    EXPECT_EQ(shown, 1);

    // On the GUI thread nobody is asked: the status is answered as it stands.
    qputenv("XDG_DATA_HOME", QByteArray(pattern) + "/other");
    char* direct = calendar_mirror_macos_request_permission_json();
    EXPECT_STREQ(direct, R"({"ok":true,"payload":{"status":"default"}})");
    calendar_mirror_macos_free_string(direct);
}

TEST(CalendarConsent, RefusingDeniesAndSyncsAreRefused) {
    if (!gui::display_available()) GTEST_SKIP() << "needs a display";
    char pattern[] = "/tmp/norvanta-consent-XXXXXX";
    qputenv("XDG_DATA_HOME", mkdtemp(pattern));
    int shown = 0;
    EXPECT_EQ(request_answering("Don't Allow", &shown), R"({"ok":true,"payload":{"status":"denied"}})");
    // Even an empty snapshot is refused after a denial, so the answer is checked before the events
    // matter.
    std::string sync = call_off_gui_thread([] { return calendar_mirror_macos_sync_snapshot_json(R"({"events":[]})"); },
                                           calendar_mirror_macos_free_string);
    EXPECT_EQ(sync, R"({"error":{"code":"denied","message":"Calendar access has not been granted"},"ok":false})");
}

}  // namespace
}  // namespace norvanta
