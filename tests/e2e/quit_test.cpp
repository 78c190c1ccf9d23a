// Quitting the real program while a command waits on a window of its own (the calendar consent
// prompt, the sign-in window): the program ends, the command has its cancel answer, and the next
// launch opens its window. Also: quit requests after the first (signals, the tray's "quit") wait
// for the wind-down of the first; a launch while the program quits (a sync still waiting on the
// calendar folder) becomes the next instance and gets its link; and a second launch that a running
// instance does not take says so, and is not acted on later.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "desktop_windows.h"
#include "in_window.h"
#include "tray_watcher.h"

using namespace e2e;

class QuitInWindow : public InWindow {};

namespace {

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

constexpr const char* kRecordLinks =
    "window.__NORVANTA__.event.listen('deep-link://new-url', e => { (window.__links = window.__links || [])"
    ".push(e.payload[0]); }).then(() => true)";

// The calendar folder of the sandbox, with access granted and its lock held by the test the way
// another sync holds it: a sync of the program waits for it (and keeps the quit's wind-down busy).
class HeldCalendarFolder {
public:
    explicit HeldCalendarFolder(const Sandbox& sandbox) {
        const std::string folder = sandbox.home() + "/.local/share/norvanta/calendars";
        QDir().mkpath(QString::fromStdString(folder));
        ::chmod(folder.c_str(), 0700);
        QFile permission(QString::fromStdString(folder + "/permission"));
        if (permission.open(QIODevice::WriteOnly)) permission.write("3\n");
        fd_ = ::open((folder + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldCalendarFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Whether process `pid` waits for a file lock ("->" lines of /proc/locks are waiters).
bool waits_for_a_file_lock(qint64 pid) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "->" && fields[2] == "FLOCK" && fields[5].toLongLong() == pid)
            return true;
    }
    return false;
}

// Starts a calendar sync in the page; true once it waits on the held calendar folder.
bool start_sync_that_waits(Program& program) {
    const auto started = program.evaluate(
        "(() => { window.__NORVANTA__.core.invoke('plugin:calendar-mirror|sync_snapshot', "
        "{payload: {events: []}}).catch(() => {}); return true; })()");
    if (started != Json(true)) return false;
    return wait_until([&] { return waits_for_a_file_lock(program.pid()); }, 30000);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Handles events for `ms` as given: the time a person takes before the next launch.
void pause_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The links the interface's own sign-in listener acted on (it records every callback).
std::optional<Json> handled_callbacks(Program& program) {
    return program.evaluate(
        "Object.keys(JSON.parse(sessionStorage.getItem('norvanta.desktop-auth.handled-callbacks') || '{}'))");
}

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
        quit_while_pending(program, pending, [&] { ASSERT_TRUE(quit_from_tray(watcher, program)); });
        if (HasFatalFailure()) return;
        expect_answer_on_next_launch(pending);
        next_run();
    }
}

// Two quit signals of different kinds: the second waits for the wind-down of the first, which runs
// once, and the program ends as a quit ends, whichever of the two is taken first.
TEST_F(QuitInWindow, ASecondQuitSignalWaitsForTheWindDown) {
    for (auto [first, second] : {std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGHUP}, std::pair{SIGHUP, SIGTERM}}) {
        ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
        Program& program = this->program();
        ASSERT_EQ(program.evaluate(keep_answer_of(kPending[0].call)), Json(true));
        ASSERT_TRUE(wait_until([&] { return window_titled(kPending[0].window_title); }, 60000));
        ::kill(pid_t(program.pid()), first);
        ::kill(pid_t(program.pid()), second);
        ASSERT_TRUE(program.wait_for_exit(kQuitBoundMs)) << program.error_output();
        const std::string log = program.error_output();
        EXPECT_EQ(program.exit_code(), 0) << log;
        EXPECT_EQ(occurrences(log, "winding down"), 1u) << log;
        EXPECT_EQ(occurrences(log, "wound down in"), 1u) << log;
        next_run();
    }
}

// A running instance that does not take a second launch (stopped here): the launch says so and
// ends with the start-up failure status instead of ending as if it had handed over; the instance,
// once it goes on, does not act on the launch that gave up.
TEST_F(QuitInWindow, ASecondLaunchThatIsNotTakenSaysSo) {
    ASSERT_TRUE(launch());
    Program& first = program();
    ASSERT_EQ(first.evaluate(kRecordLinks), Json(true));
    ASSERT_EQ(::kill(pid_t(first.pid()), SIGSTOP), 0);
    Finished second = run_to_end(sandbox(), {"norvanta://auth/desktop/callback?code=3"}, {}, 60000);
    ::kill(pid_t(first.pid()), SIGCONT);
    ASSERT_TRUE(second.exited) << second.error_output;
    EXPECT_EQ(second.code, 101) << second.error_output;
    EXPECT_NE(second.error_output.find("did not take this launch"), std::string::npos) << second.error_output;
    EXPECT_TRUE(first.running());

    // The message of the launch that gave up was there to read when the instance went on; only
    // the link of a later launch, which waits for its answer, arrives.
    const std::string later = "norvanta://auth/desktop/callback?code=4";
    Finished third = run_to_end(sandbox(), {later}, {}, 60000);
    EXPECT_EQ(third.code, 0) << third.error_output;
    EXPECT_TRUE(wait_until([&] { return first.evaluate("window.__links || null") == Json::array({later}); }, 20000))
        << first.evaluate("window.__links || null").value_or(Json()).dump();
}

// A quit request after the first (here a signal after the tray's "quit") waits for the wind-down
// of the first, which still waits for a sync, and the program ends as a quit ends.
TEST_F(QuitInWindow, ASignalAfterTheTraysQuitWaitsForTheWindDown) {
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.start()) << "no session bus, or another watcher runs";
    HeldCalendarFolder held(sandbox());
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
    Program& program = this->program();
    ASSERT_TRUE(start_sync_that_waits(program)) << program.error_output();
    ASSERT_TRUE(quit_from_tray(watcher, program)) << program.error_output();
    ::kill(pid_t(program.pid()), SIGTERM);
    ASSERT_TRUE(program.wait_for_exit(kQuitBoundMs)) << program.error_output();
    const std::string log = program.error_output();
    EXPECT_EQ(program.exit_code(), 0) << log;
    EXPECT_NE(log.find("SIGTERM received while quitting"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "wound down in"), 1u) << log;
}

// A launch made while the program quits (its wind-down waits on a sync) is not taken by the
// instance that goes away: it waits for that process to end, opens its own window, and its link
// reaches the page.
TEST_F(QuitInWindow, ALaunchWhileTheProgramQuitsBecomesTheNextInstance) {
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.start()) << "no session bus, or another watcher runs";
    struct Case {
        const char* quit_by;
        int launch_after_ms;
    };
    const Case cases[] = {{"SIGTERM", 200}, {"SIGTERM", 1000}, {"SIGTERM", 2500}, {"tray", 1000}};
    for (const Case& c : cases) {
        next_run();
        const std::string what = std::string(c.quit_by) + ", launch after " + std::to_string(c.launch_after_ms) + " ms";
        HeldCalendarFolder held(sandbox());
        ASSERT_TRUE(held.held()) << what;
        ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}})) << what;
        Program& first = program();
        ASSERT_TRUE(start_sync_that_waits(first)) << what << "\n" << first.error_output();
        if (std::string(c.quit_by) == "tray") ASSERT_TRUE(quit_from_tray(watcher, first)) << what;
        else ::kill(pid_t(first.pid()), SIGTERM);
        pause_for(c.launch_after_ms);
        const bool still_quitting = first.running();

        const std::string link = "norvanta://auth/desktop/callback?state=" + std::to_string(c.launch_after_ms);
        Program next(sandbox(), {{link}, {{"NORVANTA_LOG", "info"}}});
        ASSERT_TRUE(next.attach()) << what << "\n" << next.error_output() << "\nfirst: " << first.error_output();
        EXPECT_TRUE(wait_until([&] { return handled_callbacks(next) == Json::array({link}); }, 20000))
            << what << ": " << handled_callbacks(next).value_or(Json()).dump();
        ASSERT_TRUE(first.wait_for_exit(kQuitBoundMs)) << what;
        EXPECT_EQ(first.exit_code(), 0) << what << "\n" << first.error_output();
        EXPECT_EQ(first.error_output().find("forwarded"), std::string::npos) << what << "\n" << first.error_output();
        EXPECT_TRUE(still_quitting) << what << ": the first instance had ended before the launch";
    }
}
