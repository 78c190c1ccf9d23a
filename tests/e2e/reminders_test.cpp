// Reminders and the calendar mirror in the real program's window, against the development cloud
// service: after sign-in the Today page mirrors the scheduled tasks into the calendar file of the
// sandbox's data folder, completing one removes it at the next sync, and a reminder pushed over
// the notification stream reaches the desktop's notification service (a stand-in on a private
// session bus).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "in_window.h"

using namespace e2e;

class RemindersInWindow : public InWindow {};

namespace {

// The desktop notification service's side: records Notify calls and answers them.
class FakeNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Runs on the thread the object was moved to, while the test thread may be reading the record,
    // hence the lock. Returning true tells Qt the call was handled, so it sends no error reply of
    // its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex);
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{QStringLiteral("body")})));
        } else if (message.member() == QLatin1String("Notify")) {
            calls.push_back(message.arguments());
            // The counter is raised before use, so the first notification gets id 1 and zero is
            // not handed out. The quint32 inside the variant makes the reply a D-Bus unsigned
            // integer, the type a Notify caller expects.
            connection.send(message.createReply(QVariant::fromValue(++next_id)));
        } else {
            // Other methods get an empty reply, so a caller does not sit waiting for its timeout.
            connection.send(message.createReply());
        }
        return true;
    }
    // Summary and body of each notification so far.
    std::vector<std::pair<std::string, std::string>> notified() {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::string, std::string>> out;
        // Notify's arguments are application name, replaced id, icon, summary, body and more, so
        // summary and body sit at 3 and 4. A call with fewer than five arguments is left out.
        for (const auto& args : calls)
            if (args.size() >= 5) out.emplace_back(args[3].toString().toStdString(), args[4].toString().toStdString());
        return out;
    }

    // Guards the two fields below: the service's thread writes them, the test thread reads through
    // notified().
    std::mutex mutex;
    std::vector<QVariantList> calls;
    quint32 next_id = 0;
};

// A private session bus with the stand-in service on it, for the program under test.
class PrivateBus {
public:
    // Returns false when the daemon does not start, prints nothing in time, or the service name
    // cannot be taken. The destructor copes with a start that stopped halfway.
    bool start() {
        // Without forking, the daemon stays this QProcess's own child, so the destructor's kill
        // ends it. Its address is printed to standard output, where the code below reads it.
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!bus_.waitForStarted(scaled_ms(5000)) || !bus_.waitForReadyRead(scaled_ms(5000))) return false;
        address = bus_.readLine().trimmed().toStdString();
        thread_.start();
        service = new FakeNotificationService;
        // The move comes before registration, so that calls are delivered on the running thread
        // and get answered even while the test thread is blocked in a wait.
        service->moveToThread(&thread_);
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("reminders-fake"));
        // The object is in place before the name is claimed; a program that sees the name on the
        // bus therefore also finds something at the path.
        connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), service);
        return connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // The order matters: the connection closes first so no further calls arrive, then the thread
    // stops, and only then is the service deleted, since no event loop can be using it any more.
    // If start() failed early, the service is still null and deleting it does nothing.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("reminders-fake"));
        thread_.quit();
        thread_.wait();
        delete service;
        bus_.kill();
        bus_.waitForFinished(5000);
    }
    std::string address;
    // Owned by this class; null until start() has got the daemon's address.
    FakeNotificationService* service = nullptr;

private:
    QProcess bus_;
    QThread thread_;
};

std::string iso_in(qint64 ms) {
    // A negative offset gives a past moment: -48 * 3600 * 1000 is two days ago.
    return QDateTime::currentDateTimeUtc().addMSecs(ms).toString(Qt::ISODateWithMs).toStdString();
}

// A moment still ahead and still today in the local zone (the page's Today): `hours` from now
// when that is before midnight, else the `nth` of three points spread between now and midnight.
std::string iso_later_today(int hours, int nth) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight = QDateTime(now.date().addDays(1), QTime(0, 0));
    const qint64 left = now.msecsTo(midnight);
    // The extra 60000 ms keeps the plain offset at least a minute short of midnight. At 20:00, two
    // hours fit and give 22:00. At 23:00, left is 3600000 ms and two hours do not fit, so nth 1
    // gives 1200000 ms, 23:20, and nth 2 gives 23:40. An nth of 3 would land on midnight itself,
    // which is already tomorrow; callers pass 1 or 2.
    const qint64 ahead = qint64(hours) * 3600 * 1000 < left - 60000 ? qint64(hours) * 3600 * 1000 : left * nth / 3;
    return iso_in(ahead);
}

// Every calendar file of the folder, joined.
std::string calendar_text(const std::string& folder) {
    std::string text;
    QDir dir(QString::fromStdString(folder));
    // A folder that is missing or has no such files yields an empty text, so callers can poll
    // before the program has written anything. Sorting by name keeps the joined order stable
    // between polls.
    for (const QString& name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) text += file.readAll().toStdString();
    }
    return text;
}

}  // namespace

// The stages build on each other: the task that is not completed must survive the second sync, and
// its id is then used for the reminder.
TEST_F(RemindersInWindow, CalendarMirrorsScheduledTasksAndReminderReachesTheDesktop) {
    ASSERT_TRUE(start_cloud());
    PrivateBus bus;
    ASSERT_TRUE(bus.start()) << "no private session bus (dbus-daemon)";

    const std::string email = unique_email("window-reminders");
    auto seeded =
        seed(Json{{"users", Json::array({seed_account(email, "en-US", "default", {{"notification_enabled", true}})})},
                  {"tasks", Json::array({
                                {{"user", email},
                                 {"title", "Water the plants"},
                                 {"status", "active"},
                                 {"estimated_minutes", 45},
                                 {"scheduled_at", iso_later_today(2, 1)}},
                                {{"user", email},
                                 {"title", "Call the bank"},
                                 {"status", "active"},
                                 {"scheduled_at", iso_later_today(3, 2)}},
                                {{"user", email}, {"title", "Someday idea"}, {"status", "draft"}},
                            })}});
    // The size is checked first because the ids below are taken by position, in the order the
    // tasks were seeded.
    ASSERT_TRUE(seeded && (*seeded)["tasks"].size() == 3);
    const std::string water = (*seeded)["tasks"][0]["id"].get<std::string>();
    const std::string bank = (*seeded)["tasks"][1]["id"].get<std::string>();

    Sandbox& sandbox = this->sandbox();
    // Calendar access was given earlier (the consent prompt is a dialog of its own).
    const std::string calendars = sandbox.home() + "/.local/share/norvanta/calendars";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(calendars)));
    chmod(calendars.c_str(), 0700);
    {
        // The inner block closes the file, which flushes it to disk before the program is
        // launched.
        QFile permission(QString::fromStdString(calendars + "/permission"));
        ASSERT_TRUE(permission.open(QIODevice::WriteOnly));
        permission.write("3\n");
    }

    ASSERT_TRUE(launch_signed_in(email, "en-US", {{}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address}}}));
    Program& program = this->program();

    // The scheduled tasks land in the calendar file; the draft does not.
    ASSERT_TRUE(wait_until(
        [&] {
            // The files are read afresh on each poll. Both ids have to be there before the wait
            // ends, which makes the later check that the draft is absent meaningful.
            const std::string text = calendar_text(calendars);
            return text.find("norvanta://task/" + water) != std::string::npos &&
                   text.find("norvanta://task/" + bank) != std::string::npos;
        },
        60000))
        << "calendar folder holds: " << calendar_text(calendars) << "\n"
        << program.error_output();
    {
        const std::string text = calendar_text(calendars);
        EXPECT_NE(text.find("SUMMARY:Water the plants"), std::string::npos) << text;
        // The 45 comes from the seeded estimated_minutes.
        EXPECT_NE(text.find("Estimated duration: 45 minutes"), std::string::npos) << text;
        EXPECT_EQ(text.find("Someday idea"), std::string::npos) << text;
    }

    // Completing one removes its event at the next sync.
    const std::string row = "[data-testid=timeline-row][data-task-id=" + js_string(water) + "]";
    // The id is quoted twice: once as the attribute value inside the selector, then the whole
    // selector as a script string. The wait matters because a click on a missing row would throw
    // in the page.
    ASSERT_TRUE(page_true(program, "!!document.querySelector(" + js_string(row) + ")", 30000));
    // The trailing true gives the evaluation a plain value to return, as click() itself returns
    // nothing.
    program.evaluate("document.querySelector(" + js_string(row + " [data-testid=row-menu-button]") + ").click(); true");
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=row-complete]')", 10000));
    program.evaluate("document.querySelector('[data-testid=row-complete]').click(); true");
    EXPECT_TRUE(wait_until(
        [&] {
            // The other task must still be present, so an empty or half-written folder does not
            // pass for a removed event.
            const std::string text = calendar_text(calendars);
            return text.find("norvanta://task/" + water) == std::string::npos &&
                   text.find("norvanta://task/" + bank) != std::string::npos;
        },
        60000))
        << "calendar folder holds: " << calendar_text(calendars);

    // A reminder pushed over the notification stream reaches the desktop's notification service.
    ASSERT_TRUE(stream_open(program, email));
    // Pushed only once the stream is reported open, so that the reminder travels over the live
    // stream.
    ASSERT_TRUE(push_notification(email, task_reminder("Call the bank", "Starts in 10 minutes", bank)));
    EXPECT_TRUE(wait_until(
        [&] {
            for (const auto& [summary, body] : bus.service->notified())
                if (summary == "Call the bank" && body == "Starts in 10 minutes") return true;
            return false;
        },
        30000))
        << program.error_output();
}

TEST_F(RemindersInWindow, LooksFinishedInEveryLanguage) {
    const std::string folder = screenshot_folder();
    // Decided before the cloud service is started, so an ordinary run spends no time here.
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    for (const std::string locale : {"en-US", "zh-CN", "fr-FR", "es-ES"}) {
        const std::string email = unique_email("window-bell-" + locale);
        // One task lies ahead today and one is two days overdue; two notifications are not marked
        // read and one is. The steps below rely on a badge and a reschedule alert being on the
        // page.
        auto seeded = seed(Json{
            {"users", Json::array({seed_account(email, locale, "default", {{"notification_enabled", true}})})},
            {"tasks", Json::array({
                          {{"user", email},
                           {"title", "Water the plants"},
                           {"status", "active"},
                           {"scheduled_at", iso_later_today(2, 1)}},
                          {{"user", email},
                           {"title", "Pay the electricity bill"},
                           {"status", "active"},
                           {"scheduled_at", iso_in(-48 * 3600 * 1000)}},
                      })},
            {"notifications",
             Json::array({
                 {{"user", email},
                  {"type", "message"},
                  {"title", "Welcome to Norvanta"},
                  {"message", "Start with one small step."}},
                 {{"user", email},
                  {"type", "task_reminder"},
                  {"title", "Water the plants"},
                  {"message", "Starts in 5 minutes"}},
                 {{"user", email}, {"type", "task_completed"}, {"title", "Finished: Morning walk"}, {"is_read", true}},
             })}});
        ASSERT_TRUE(seeded) << locale;
        next_run();
        ASSERT_TRUE(launch_signed_in(email, locale)) << locale;
        // Taken anew in each pass, because each language launches the program again.
        Program& program = this->program();
        ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=notification-badge]')", 30000))
            << locale;
        // The page is not reloaded between sizes, so each pass has to close what it opened before
        // the next one begins.
        for (auto [width, height] : kShotSizes) {
            set_window_size(program, width, height);
            pause(800);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "topbar", locale, width, height)));
            click(program, "[data-testid=notification-bell]");
            // Above 767 pixels the bell opens a dropdown first, and its last button leads to the
            // full list. At 767 or less the bell is expected to open the list directly, and both
            // ways meet at the wait below.
            if (width > 767) {
                ASSERT_TRUE(
                    page_true(program, "!!document.querySelector('[data-testid=notification-dropdown]')", 10000));
                pause(300);
                ASSERT_TRUE(save_screenshot(program, shot_path(folder, "bell", locale, width, height)));
                program.evaluate(
                    "[...document.querySelectorAll('[data-testid=notification-dropdown] button')].pop().click(); true");
            }
            ASSERT_TRUE(page_true(
                program,
                "!!document.querySelector('[data-testid=notification-list-modal] [data-testid=notification-item]')",
                10000));
            pause(300);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "list", locale, width, height)));
            program.evaluate(
                "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })), true");
            // Waits for the list to be gone, so it does not cover the avatar clicked next.
            ASSERT_TRUE(page_true(program, "!document.querySelector('[data-testid=notification-list-modal]')", 10000));
            click(program, "[data-testid=topbar-avatar]");
            pause(300);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "avatar-menu", locale, width, height)));
            // The second click on the avatar closes the menu that the first one opened.
            click(program, "[data-testid=topbar-avatar]");
            click(program, "[data-testid=reschedule-alert] button");
            ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=arrange-confirm]')", 15000))
                << locale;
            pause(300);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "arrange", locale, width, height)));
            program.evaluate(
                "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })), true");
            ASSERT_TRUE(push_notification(email, Json{{"type", "achievement_unlocked"},
                                                      {"title", "Deep hour"},
                                                      {"message", "Unlocked: Deep hour!"},
                                                      {"payload",
                                                       {{"achievement",
                                                         {{"id", "focus_hour"},
                                                          {"type", "focus_minutes"},
                                                          {"title", "Deep hour"},
                                                          {"icon", "⏱️"},
                                                          {"description", "Focus for sixty minutes in total."},
                                                          {"progress", 60},
                                                          {"target", 60},
                                                          {"unit", "minutes"},
                                                          {"accent_color", "sky"},
                                                          {"unlocked_at", iso_in(0)}}}}}}));
            // The toast is recognised by a list item holding a button without an aria-label, so
            // the check does not depend on the language. The click below takes the last such
            // button.
            ASSERT_TRUE(page_true(
                program,
                "[...document.querySelectorAll('ol > li')].some(li => li.querySelector('button:not([aria-label])'))",
                15000))
                << locale;
            pause(300);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "achievement-toast", locale, width, height)));
            program.evaluate("[...document.querySelectorAll('ol > li button:not([aria-label])')].pop().click(); true");
            ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=achievement-overlay]')", 10000))
                << locale;
            pause(800);
            ASSERT_TRUE(save_screenshot(program, shot_path(folder, "achievement", locale, width, height)));
            click(program, "[data-testid=achievement-main-button]");
            // The overlay has to be gone before the next size starts with the top bar picture.
            ASSERT_TRUE(page_true(program, "!document.querySelector('[data-testid=achievement-overlay]')", 10000));
        }
    }
}
