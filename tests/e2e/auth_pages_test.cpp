// The sign-in pages in the program's window, against the development cloud service on
// 127.0.0.1:5066 (the address the development build may reach). A service already listening
// there is used as it is; otherwise one is started from cloud/ for this run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QUuid>

#include "harness.h"

using namespace e2e;

namespace {

constexpr int kCloudPort = 5066;
const std::string kAppOrigin = "norvanta-app://localhost";

// One request to the service's control or API routes; {status, body}.
struct Reply {
    int status = 0;
    std::string body;
};

Reply http_request(const std::string& method, const std::string& path, const std::string& body = {}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(kCloudPort));
    if (!socket.waitForConnected(1000)) return {};
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(kCloudPort) +
                          "\r\nX-Norvanta-Control: 1\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket.write(QByteArray::fromStdString(request));
    socket.flush();
    QByteArray data;
    wait_until(
        [&] {
            socket.waitForReadyRead(5);
            data.append(socket.readAll());
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        15000);
    data.append(socket.readAll());
    Reply reply;
    auto line_end = data.indexOf("\r\n");
    auto split = data.indexOf("\r\n\r\n");
    if (line_end < 0 || split < 0) return reply;
    auto status_line = data.left(line_end).split(' ');
    if (status_line.size() >= 2) reply.status = status_line[1].toInt();
    reply.body = data.mid(split + 4).toStdString();
    return reply;
}

bool cloud_up() { return http_request("GET", "/__control/health").status == 200; }

// The development cloud service for the test run.
class Cloud {
public:
    bool ensure() {
        ensure_qt();
        if (cloud_up()) return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVANTA_CLOUD_PORT", QString::number(kCloudPort));
        env.insert("NORVANTA_CLOUD_DB", QStringLiteral(":memory:"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QStringLiteral(NORVANTA_SOURCE_DIR "/cloud"));
        process_.setProgram("node");
        process_.setArguments({QStringLiteral(NORVANTA_SOURCE_DIR "/cloud/src/main.mjs")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) return false;
        return wait_until([] { return cloud_up(); }, 20000);
    }
    ~Cloud() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
};

std::string unique_email(const std::string& tag) {
    return tag + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString() + "@example.test";
}

std::string js(const std::string& text) { return norvanta::to_json_text(Json(text)); }

// Drives the window's page.
class Window {
public:
    explicit Window(Program& program) : program_(program) {}

    bool wait_for(const std::string& condition, int timeout_ms = 20000) {
        return wait_until(
            [&] {
                auto value = program_.evaluate("Boolean(" + condition + ")", 5000);
                return value && value->is_boolean() && value->get<bool>();
            },
            timeout_ms);
    }

    std::string path() {
        auto value = program_.evaluate("location.pathname + location.search", 5000);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }

    bool open(const std::string& path) {
        if (!program_.devtools("Page.navigate", Json{{"url", kAppOrigin + path}})) return false;
        return wait_for("window.__NORVANTA__ && document.readyState === 'complete'");
    }

    // True once React has taken over the element (the exported page is hydrated).
    bool ready(const std::string& selector) {
        return wait_for("(() => { const el = document.querySelector(" + js(selector) +
                        "); return el && Object.keys(el).some(k => k.startsWith('__reactProps')); })()");
    }

    bool fill(const std::string& selector, const std::string& value) {
        auto done = program_.evaluate(
            "(() => { const el = document.querySelector(" + js(selector) +
            "); if (!el) return false; const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "
            "'value').set; set.call(el, " +
            js(value) + "); el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()");
        return done && done->is_boolean() && done->get<bool>();
    }

    bool click(const std::string& selector) {
        auto done = program_.evaluate("(() => { const el = document.querySelector(" + js(selector) +
                                      "); if (!el) return false; el.click(); return true; })()");
        return done && done->is_boolean() && done->get<bool>();
    }

    std::string text(const std::string& selector) {
        auto value = program_.evaluate("document.querySelector(" + js(selector) + ")?.textContent ?? ''");
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }

    bool screenshot(int width, int height, const std::string& file) {
        if (!program_.devtools("Emulation.setDeviceMetricsOverride",
                               Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}}))
            return false;
        wait_until([] { return false; }, 600);
        auto shot = program_.devtools("Page.captureScreenshot", Json{{"format", "png"}});
        program_.devtools("Emulation.clearDeviceMetricsOverride", Json::object());
        if (!shot || !shot->contains("data")) return false;
        QFile out(QString::fromStdString(file));
        if (!out.open(QIODevice::WriteOnly)) return false;
        out.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
        return true;
    }

private:
    Program& program_;
};

bool seed_user(const std::string& email, const std::string& password) {
    Json body{{"users", Json::array({Json{{"email", email}, {"password", password}, {"display_name", "Window Person"}}})}};
    return http_request("POST", "/__control/seed", norvanta::to_json_text(body)).status == 200;
}

class AuthPages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud_.ensure()) << "the development cloud service did not come up"; }
    Cloud cloud_;
};

}  // namespace

TEST_F(AuthPages, SignInFromAGuardedPageLandsOnToday) {
    const std::string email = unique_email("window");
    const std::string password = "window-pass-3";
    ASSERT_TRUE(seed_user(email, password));

    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    // Signed out: the guarded page gives way to the sign-in page, with no next.
    ASSERT_TRUE(window.open("/today"));
    ASSERT_TRUE(window.wait_for("location.pathname === '/login'")) << window.path();
    EXPECT_EQ(window.path(), "/login");

    // A wrong password: one message, still on the sign-in page.
    ASSERT_TRUE(window.ready("[data-testid=login-submit]"));
    ASSERT_TRUE(window.fill("#login-email", email));
    ASSERT_TRUE(window.fill("#login-password", "not-the-password-1"));
    ASSERT_TRUE(window.click("[data-testid=login-submit]"));
    ASSERT_TRUE(window.wait_for("document.querySelector('[data-variant=destructive]')"));
    EXPECT_NE(window.text("[data-variant=destructive]").find("Please check your email and password."), std::string::npos)
        << window.text("[data-variant=destructive]");
    EXPECT_EQ(window.path(), "/login");

    ASSERT_TRUE(window.fill("#login-password", password));
    ASSERT_TRUE(window.click("[data-testid=login-submit]"));
    // Onboarding of a seeded account is done, so the sign-in ends on Today.
    EXPECT_TRUE(window.wait_for("location.pathname === '/today'", 30000))
        << window.path() << " " << window.text("[data-variant=destructive]") << program.error_output();

    // The root page asks the onboarding status and moves on to Today as well.
    ASSERT_TRUE(window.open("/"));
    EXPECT_TRUE(window.wait_for("location.pathname === '/today'", 30000)) << window.path();
}

TEST_F(AuthPages, RegistrationStartsOnboarding) {
    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    ASSERT_TRUE(window.open("/register"));
    ASSERT_TRUE(window.ready("[data-testid=register-submit]"));
    ASSERT_TRUE(window.fill("#register-name", "New Person"));
    ASSERT_TRUE(window.fill("#register-email", unique_email("window-new")));
    ASSERT_TRUE(window.fill("#register-password", "abcdefgh"));
    ASSERT_TRUE(window.fill("#register-confirm", "abcdefgh"));
    ASSERT_TRUE(window.click("[data-testid=register-submit]"));
    ASSERT_TRUE(window.wait_for("document.querySelector('[data-testid=register-error]')"));
    EXPECT_EQ(window.text("[data-testid=register-error]"), "The password needs at least one number.");

    ASSERT_TRUE(window.fill("#register-password", "abcdefg1"));
    ASSERT_TRUE(window.fill("#register-confirm", "abcdefg1"));
    ASSERT_TRUE(window.click("[data-testid=register-submit]"));
    EXPECT_TRUE(window.wait_for("location.pathname === '/onboarding'", 30000))
        << window.path() << " " << window.text("[data-testid=register-error]") << program.error_output();

    // A reset link without its token never asks the service.
    ASSERT_TRUE(window.open("/reset-password"));
    EXPECT_TRUE(window.wait_for("document.querySelector('[data-testid=reset-error-text]')?.textContent === '重置链接无效'"));
}

// Screenshots of the signed-out pages in every language at the two window sizes, written to the
// folder named by NORVANTA_E2E_SHOTS (for looking at them; nothing is compared).
TEST_F(AuthPages, Screenshots) {
    const char* folder = std::getenv("NORVANTA_E2E_SHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "NORVANTA_E2E_SHOTS is not set";
    QDir().mkpath(folder);

    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    const std::vector<std::string> locales = {"en-US", "zh-CN", "fr-FR", "es-ES"};
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"login", "/login?next=%2Ftasks"},      {"register", "/register"},
        {"forgot-password", "/forgot-password"}, {"reset-password", "/reset-password"},
        {"verify-email", "/verify-email"},
    };
    for (size_t l = 0; l < locales.size(); ++l) {
        for (const auto& [name, path] : pages) {
            ASSERT_TRUE(window.open(path));
            ASSERT_TRUE(window.ready("#theme-toggle")) << name;
            // The language buttons stand next to the theme toggle, in the order of the locales.
            std::string pick = "(() => { const b = document.getElementById('theme-toggle').parentElement"
                               ".querySelectorAll('button')[" + std::to_string(l) + "]; b.click(); return true; })()";
            program.evaluate(pick);
            ASSERT_TRUE(window.wait_for("document.getElementById('theme-toggle').parentElement.querySelectorAll('button')[" +
                                        std::to_string(l) + "].getAttribute('aria-pressed') === 'true'"))
                << name << " " << locales[l];
            wait_until([] { return false; }, 400);
            for (auto [w, h] : {std::pair{1280, 800}, std::pair{390, 844}}) {
                std::string file = std::string(folder) + "/window-" + name + "-" + locales[l] + "-" + std::to_string(w) + ".png";
                EXPECT_TRUE(window.screenshot(w, h, file)) << file;
            }
        }
    }
}
