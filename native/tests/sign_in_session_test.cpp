// The sign-in session window against a page served on the loopback interface.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "native/desktop_auth_bridge.h"
#include "native/gui/gui_thread.h"
#include "native/tests/gui_test_support.h"

namespace norvanta {
namespace {

using testing_support::call_off_gui_thread;
using testing_support::find_window;

// Answers every request with the given HTTP response.
class LoopbackPage {
public:
    explicit LoopbackPage(QByteArray response) : response_(std::move(response)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write(response_);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/start"; }

private:
    QTcpServer server_;
    QByteArray response_;
};

char* sign_in(const std::string& start, const char* scheme = "norvanta") {
    return desktop_auth_macos_sign_in_with_apple(start.c_str(), scheme);
}

class SignInSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gui::display_available()) GTEST_SKIP() << "needs a display";
        char pattern[] = "/tmp/norvanta-auth-XXXXXX";
        qputenv("XDG_DATA_HOME", mkdtemp(pattern));
    }
};

TEST_F(SignInSessionTest, ARedirectToTheCallbackSchemeEndsTheSession) {
    LoopbackPage page(
        "HTTP/1.1 302 Found\r\nLocation: norvanta://auth/desktop/callback?code=x\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n");
    std::string reply =
        call_off_gui_thread([&] { return sign_in(page.url(), "Norvanta"); }, desktop_auth_macos_free_string);
    EXPECT_EQ(reply, "ok:norvanta://auth/desktop/callback?code=x");
    EXPECT_TRUE(testing_support::pump_until([] { return find_window("norvanta-desktop-auth") == nullptr; }, 10000));
}

TEST_F(SignInSessionTest, ClosingTheWindowCancelsAndASecondSessionIsRefused) {
    LoopbackPage page(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 23\r\nConnection: close\r\n\r\n"
        "<html><p>Sign in</html>");
    std::string second;
    bool closed = false;
    std::string reply = call_off_gui_thread([&] { return sign_in(page.url()); }, desktop_auth_macos_free_string,
                                            [&] {
                                                QWidget* window = find_window("norvanta-desktop-auth");
                                                if (window == nullptr || closed) return;
                                                // While the window is open, another sign-in is refused at once.
                                                second = call_off_gui_thread([&] { return sign_in(page.url()); },
                                                                             desktop_auth_macos_free_string);
                                                closed = true;
                                                window->close();
                                            });
    EXPECT_EQ(second, "err:failed");
    EXPECT_EQ(reply, "err:cancelled");
}

TEST_F(SignInSessionTest, BadInputAndTheGuiThreadAreRefusedWithoutAWindow) {
    struct Case {
        const char* start;
        const char* scheme;
    };
    const Case cases[] = {
        {nullptr, "norvanta"},
        {"https://example.invalid/", nullptr},
        {"", "norvanta"},
        {"https://example.invalid/", ""},
        {"file:///etc/passwd", "norvanta"},
        {"javascript:alert(1)", "norvanta"},
        {"not a url", "norvanta"},
        {"https://example.invalid/\xff", "norvanta"},
        {"https://example.invalid/", "nor vanta"},
        {"https://example.invalid/", "HTTPS"},
    };
    for (const auto& c : cases) {
        std::string reply = call_off_gui_thread(
            [&] { return desktop_auth_macos_sign_in_with_apple(c.start, c.scheme); }, desktop_auth_macos_free_string);
        EXPECT_EQ(reply, "err:failed") << (c.start ? c.start : "null");
    }
    // Called on the GUI thread it would wait on itself.
    char* direct = desktop_auth_macos_sign_in_with_apple("https://example.invalid/", "norvanta");
    EXPECT_STREQ(direct, "err:failed");
    desktop_auth_macos_free_string(direct);
    desktop_auth_macos_free_string(nullptr);
    EXPECT_EQ(find_window("norvanta-desktop-auth"), nullptr);
}

}  // namespace
}  // namespace norvanta
