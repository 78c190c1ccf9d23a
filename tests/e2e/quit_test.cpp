// Quitting the real program while a command waits on a window of its own (the calendar consent
// prompt, the sign-in window): the program ends, the command has its cancel answer, and the next
// launch opens its window. Also: a second quit signal of the other kind, and a second launch that
// a running instance does not take.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "in_window.h"
#include "tray_watcher.h"

using namespace e2e;

class QuitInWindow : public InWindow {};

namespace {

// Whether a top-level window of this title is on the virtual display.
bool window_titled(const std::string& title) {
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(20000)) return false;
    return tree.readAllStandardOutput().toStdString().find("\"" + title + "\"") != std::string::npos;
}

// A command that waits on a window of the program's own, and the answer a quit gives it.
struct Pending {
    const char* what;
    std::string call;  // page script that starts the call
    std::string window_title;
    Json cancelled;  // as the page stores it: {"ok": bool, "value": ...}
};

// Starts the call in the page; its answer, whenever it comes, is kept in the page's storage.
std::string keep_answer_of(const std::string& call) {
    return "(() => { " + call +
           ".then(v => localStorage.setItem('quit-test-answer', JSON.stringify({ok: true, value: v})),"
           " e => localStorage.setItem('quit-test-answer', JSON.stringify({ok: false, value: e}))); return true; })()";
}

const Pending kPending[] = {
    {"consent prompt", "window.__NORVANTA__.core.invoke('plugin:calendar-mirror|request_permission', {})",
     "Calendar access", Json{{"ok", true}, {"value", {{"status", "denied"}}}}},
    {"sign-in window",
     "window.__NORVANTA__.core.invoke('desktop_auth_sign_in_with_apple', {payload: {startUrl: "
     "'https://127.0.0.1:9/authorize', callbackScheme: 'norvanta'}})",
     "Sign in", Json{{"ok", false}, {"value", "cancelled"}}},
};

constexpr int kQuitBoundMs = 30000;  // outer bound; a quit that waits for the window never ends

}  // namespace

// Opens the pending command's window, quits with `quit`, and checks the end, the answer and the
// next launch.
static void quit_while_pending(Program& program, const Pending& pending, const std::function<void()>& quit) {
    ASSERT_EQ(program.evaluate(keep_answer_of(pending.call)), Json(true)) << pending.what;
    ASSERT_TRUE(wait_until([&] { return window_titled(pending.window_title); }, 60000))
        << pending.what << ": no window \"" << pending.window_title << "\"\n"
        << program.error_output();
    quit();
    ASSERT_TRUE(program.wait_for_exit(kQuitBoundMs)) << pending.what << ": still running\n" << program.error_output();
    EXPECT_EQ(program.exit_code(), 0) << pending.what << "\n" << program.error_output();
}

class QuitWhilePending : public QuitInWindow {
protected:
    // The next launch in the same home opens its window and finds the answer the page kept.
    void expect_answer_on_next_launch(const Pending& pending) {
        ASSERT_TRUE(launch()) << pending.what;
        auto kept = program().evaluate("JSON.parse(localStorage.getItem('quit-test-answer'))");
        ASSERT_TRUE(kept) << pending.what;
        EXPECT_EQ(*kept, pending.cancelled) << pending.what;
        // A prompt the quit closed decided nothing: the next request asks again.
        EXPECT_FALSE(
            QFileInfo::exists(QString::fromStdString(sandbox().home() + "/.local/share/norvanta/calendars/permission")))
            << pending.what;
    }
};

TEST_F(QuitWhilePending, SigtermEndsTheProgramAndCancelsTheCommand) {
    for (const Pending& pending : kPending) {
        ASSERT_TRUE(launch()) << pending.what;
        Program& program = this->program();
        const qint64 pid = program.pid();
        quit_while_pending(program, pending, [pid] { ::kill(pid_t(pid), SIGTERM); });
        if (HasFatalFailure()) return;
        expect_answer_on_next_launch(pending);
        next_run();
    }
}

TEST_F(QuitWhilePending, TheTraysQuitEndsTheProgramAndCancelsTheCommand) {
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.start()) << "no session bus, or another watcher runs";
    for (const Pending& pending : kPending) {
        ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}})) << pending.what;
        Program& program = this->program();
        std::optional<std::string> item;
        ASSERT_TRUE(wait_until([&] { return (item = watcher.item_of(program.pid())).has_value(); }, 30000));
        // "quit" is the second item. The page may replace the items (its locale) while the menu is
        // read, so the click is made again until the program has taken it.
        auto click_quit = [&] {
            std::vector<MenuItem> menu = tray_menu_items(*item);
            if (menu.size() == 2) click_tray_item(*item, menu[1].id);
            return program.error_output().find("user requested quit") != std::string::npos;
        };
        quit_while_pending(program, pending, [&] { ASSERT_TRUE(wait_until(click_quit, 30000)); });
        if (HasFatalFailure()) return;
        expect_answer_on_next_launch(pending);
        next_run();
    }
}

// Two quit signals of different kinds: the second ends the process at once, by its own effect,
// whichever of the two is taken first.
TEST_F(QuitInWindow, ASecondQuitSignalOfTheOtherKindEndsAtOnce) {
    for (auto [first, second] : {std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGTERM}}) {
        ASSERT_TRUE(launch());
        Program& program = this->program();
        ASSERT_EQ(program.evaluate(keep_answer_of(kPending[0].call)), Json(true));
        ASSERT_TRUE(wait_until([&] { return window_titled(kPending[0].window_title); }, 60000));
        ::kill(pid_t(program.pid()), first);
        ::kill(pid_t(program.pid()), second);
        ASSERT_TRUE(program.wait_for_exit(kQuitBoundMs)) << program.error_output();
        const int code = program.exit_code();  // the signal's number when a signal ended it
        EXPECT_TRUE(code == SIGTERM || code == SIGINT) << "status " << code << "\n" << program.error_output();
        next_run();
    }
}

// A running instance that does not take a second launch (stopped here): the launch says so and
// ends with the start-up failure status instead of ending as if it had handed over.
TEST_F(QuitInWindow, ASecondLaunchThatIsNotTakenSaysSo) {
    ASSERT_TRUE(launch());
    Program& first = program();
    ASSERT_EQ(::kill(pid_t(first.pid()), SIGSTOP), 0);
    Finished second = run_to_end(sandbox(), {"norvanta://auth/desktop/callback?code=3"}, {}, 60000);
    ::kill(pid_t(first.pid()), SIGCONT);
    ASSERT_TRUE(second.exited) << second.error_output;
    EXPECT_EQ(second.code, 101) << second.error_output;
    EXPECT_NE(second.error_output.find("did not take this launch"), std::string::npos) << second.error_output;
    EXPECT_TRUE(first.running());
}
