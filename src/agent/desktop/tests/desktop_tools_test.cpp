// Clipboard and notifications against stand-ins: the toolkit's clipboard of this test
// application, and a notification service of our own on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <mutex>

#include "agent/desktop/notification.h"
#include "agent/desktop/commands.h"
#include "framework/modules.h"
#include "test_support/fake_host.h"

namespace norvanta {
namespace {

using testing_support::FakeHost;

TEST(Clipboard, TextGoesInAndComesBackUnchanged) {
    FakeHost host(register_desktop_commands);
    // The samples cover a trailing newline, empty text, and non-ASCII text with CRLF and trailing
    // spaces, so trimming or newline conversion on either side would show up.
    for (const std::string text : {"line\n", "", "\xC3\xA9t\xC3\xA9 \U0001F600\r\n  "}) {
        EXPECT_EQ(host.call("set_local_clipboard", {{"content", text}}).json, R"({"ok":true})");
        Reply read = host.call("get_local_clipboard", Json::object());
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.json, to_json_text(Json{{"content", text}, {"ok", true}}));
    }
    // A call without its required key is answered with a plain JSON string, not with an object
    // holding an ok member.
    EXPECT_EQ(host.call("set_local_clipboard", Json::object()).json,
              json_string_literal("invalid args `content` for command `set_local_clipboard`: command "
                                  "set_local_clipboard missing required key content"));
}

// The notification service's side: answers GetCapabilities and Notify, records calls.
class FakeNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt that the message is dealt with, so Qt sends no error reply of its
    // own. The lock is needed because calls arrive in service_thread while the tests set and read
    // the fields from theirs.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex);
        // With no reply sent, the caller waits until its own time limit. The call is not recorded
        // either, since this returns before calls is touched.
        if (silent) return true;
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities)));
        } else if (message.member() == QLatin1String("Notify")) {
            // Recorded before refuse is looked at, so a refused Notify still counts in calls.
            calls.push_back(message.arguments());
            if (refuse)
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                         QStringLiteral("notifications are off")));
            else connection.send(message.createReply(QVariant::fromValue(7u)));
        }
        return true;
    }

    // Guards the four fields below; a test must hold it to change or read them.
    std::mutex mutex;
    QStringList capabilities;
    std::vector<QVariantList> calls;
    bool refuse = false;
    bool silent = false;
};

// One bus and one service are shared by the whole suite, and SetUp puts the service back to its
// defaults before each test. When the bus or the service name cannot be had, ready stays false and
// the tests are skipped rather than failed.
class NotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A private bus, so that parallel suites never share the service name.
        bus = new QProcess;
        bus->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // The daemon prints its address as a line on standard output, so output to read means that
        // the bus has an address to connect to. An early return here leaves service and
        // service_thread null.
        if (!bus->waitForStarted(5000) || !bus->waitForReadyRead(5000)) return;
        QByteArray address = bus->readLine().trimmed();
        // Code in this process that opens the session bus from here on reaches the private one, so
        // this has to come before the first such use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        service_thread = new QThread;
        // The service needs an event loop of its own: a test thread that is blocked waiting for a
        // reply could not deliver the call to it.
        service_thread->start();
        service = new FakeNotificationService;
        // Moved before it is registered, so that no call can be delivered in the test's thread.
        service->moveToThread(service_thread);
        // A separately named connection keeps the service's side apart from the connection that
        // the code under test opens.
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake"));
        // The object goes up before the name is claimed, so a caller that finds the name also
        // finds something to answer it.
        connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), service);
        ready = connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    static void TearDownTestSuite() {
        // Stops the service's event loop before the bus goes away. The pointer is null when the
        // setup returned early, while bus may already be set.
        if (service_thread) {
            service_thread->quit();
            service_thread->wait();
        }
        if (bus) {
            bus->kill();
            bus->waitForFinished(5000);
        }
    }
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, which keeps the null service from being used below, and
        // the test body does not run.
        if (!ready) GTEST_SKIP() << "no private session bus (dbus-daemon)";
        std::lock_guard lock(service->mutex);
        service->calls.clear();
        // Without body-markup the service takes the body as plain text, so tests that keep this
        // default expect it unescaped.
        service->capabilities = {QStringLiteral("body")};
        service->refuse = false;
        service->silent = false;
    }

    static inline QProcess* bus = nullptr;
    static inline QThread* service_thread = nullptr;
    static inline FakeNotificationService* service = nullptr;
    static inline bool ready = false;
};

// Quotes, a backslash and script-like text must reach the service unchanged. In Notify's argument
// list, index 3 is the title and index 4 the body.
TEST_F(NotificationTest, TitleAndBodyTravelAsData) {
    FakeHost host(register_desktop_commands);
    const std::string title = "a\"b\\c";
    const std::string body = "-e do shell script \"x\" <b>&";
    EXPECT_EQ(host.call("show_local_notification", {{"title", title}, {"body", body}}).json, R"({"ok":true})");
    std::lock_guard lock(service->mutex);
    ASSERT_EQ(service->calls.size(), 1u);
    const QVariantList& args = service->calls[0];
    EXPECT_EQ(args.at(3).toString().toStdString(), title);
    EXPECT_EQ(args.at(4).toString().toStdString(), body);
}

TEST_F(NotificationTest, MarkupIsEscapedForServicesThatReadIt) {
    {
        // The lock ends with this block. Held across the call below, it would block handleMessage,
        // and the service could not answer.
        std::lock_guard lock(service->mutex);
        service->capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    ASSERT_TRUE(show_local_notification("<t>", "<b>bold</b> & co"));
    std::lock_guard lock(service->mutex);
    // Markup applies to the body alone, so the title keeps its angle brackets.
    EXPECT_EQ(service->calls.at(0).at(3).toString(), QStringLiteral("<t>"));
    EXPECT_EQ(service->calls.at(0).at(4).toString(), QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; co"));
}

// The page's notification module, as the page calls it: the answer once it has come.
std::optional<Reply> notify_from_page(const Json& options) {
    // Filled in by the callback, which may run during invoke or later from the event loop. It
    // stays empty when no answer comes, and the callers check for that before they read it.
    std::optional<Reply> answer;
    framework::Module module = framework::notification_module();
    const bool known = module.invoke(framework::ModuleCall{"notify", Json{{"options", options}}},
                                     [&answer](Reply reply) { answer = std::move(reply); });
    EXPECT_TRUE(known);
    // Events are processed in slices of up to 20 ms for at most 10 seconds, since an answer that
    // depends on this thread's event loop would not arrive if the thread merely slept.
    QElapsedTimer clock;
    clock.start();
    while (!answer && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer;
}

TEST_F(NotificationTest, BothPathsSendPlainTextToServicesThatReadMarkup) {
    {
        std::lock_guard lock(service->mutex);
        service->capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    const std::string body = "<a href=\"file:///etc/passwd\">x</a><img src=file:///tmp/p.png> & co";
    // Only <, > and & are replaced; the double quotes stay as they are.
    const QString shown =
        QStringLiteral("&lt;a href=\"file:///etc/passwd\"&gt;x&lt;/a&gt;&lt;img src=file:///tmp/p.png&gt; &amp; co");
    auto answer = notify_from_page({{"title", "Reminder"}, {"body", body}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->json;
    ASSERT_TRUE(show_local_notification("Reminder", body));
    std::lock_guard lock(service->mutex);
    // One call from the page's module and one from the direct function, held to the same expected
    // text so that the two paths cannot drift apart.
    ASSERT_EQ(service->calls.size(), 2u);
    for (const auto& call : service->calls) {
        EXPECT_EQ(call.at(3).toString(), QStringLiteral("Reminder"));
        EXPECT_EQ(call.at(4).toString(), shown);
    }
}

TEST_F(NotificationTest, ANulInTitleOrBodyIsRefusedAndNothingIsShown) {
    FakeHost host(register_desktop_commands);
    // The length is given because a constructor taking only the pointer would stop at the NUL and
    // yield "cut": 3 + 1 + 4 = 8 characters.
    const std::string nul("cut\0here", 8);
    const struct { std::string title, body; } cases[] = {{nul, "b"}, {"t", nul}};
    for (const auto& c : cases) {
        EXPECT_EQ(host.call("show_local_notification", {{"title", c.title}, {"body", c.body}}).json,
                  "\"notification_failed:the title or body holds a NUL character\"");
        // The same refusal is worded differently on this path: the prefix is "notification failed:
        // " with spaces, where the command uses "notification_failed:".
        auto answer = notify_from_page({{"title", c.title}, {"body", c.body}});
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->json, "\"notification failed: the title or body holds a NUL character\"");
    }
    std::lock_guard lock(service->mutex);
    // An empty list shows that the refusal comes before Notify is sent, not from the service.
    EXPECT_TRUE(service->calls.empty());
}

TEST_F(NotificationTest, FailuresKeepThePrefix) {
    FakeHost host(register_desktop_commands);
    {
        std::lock_guard lock(service->mutex);
        service->refuse = true;
    }
    EXPECT_EQ(host.call("show_local_notification", {{"title", "t"}, {"body", "b"}}).json,
              "\"notification_failed:notifications are off\"");
    EXPECT_EQ(host.call("show_local_notification", {{"body", "b"}}).json,
              json_string_literal("invalid args `title` for command `show_local_notification`: command "
                                  "show_local_notification missing required key title"));
    {
        std::lock_guard lock(service->mutex);
        // The one call is the refused Notify. The call without a title failed on its arguments and
        // did not reach the service.
        EXPECT_EQ(service->calls.size(), 1u);
        service->silent = true;
    }
    // A service that never answers: the call gives up after its time limit.
    auto shown = show_local_notification("t", "b");
    ASSERT_FALSE(shown);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the error begins with the prefix.
    EXPECT_EQ(shown.error().rfind("notification_failed:", 0), 0u);
    // The wording of the time-out is left open; some text just has to follow the prefix.
    EXPECT_GT(shown.error().size(), std::string("notification_failed:").size());
}

}  // namespace
}  // namespace norvanta

// The tests need a main of their own because Qt's clipboard requires a running QGuiApplication.
int main(int argc, char** argv) {
    // With no display the offscreen platform is chosen, which lets the tests run on a machine
    // without a desktop. It must be set before the application object is built, as Qt picks its
    // platform plugin there.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
