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

#include "cloud_service.h"
#include "harness.h"

using namespace e2e;

namespace {

const std::string kAppOrigin = "norvanta-app://localhost";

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
        if (!program_.devtools(
                "Emulation.setDeviceMetricsOverride",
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
    Json body{
        {"users", Json::array({Json{{"email", email}, {"password", password}, {"display_name", "Window Person"}}})}};
    return cloud_request("POST", "/__control/seed", norvanta::to_json_text(body)).status == 200;
}

class AuthPages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud_.start()) << "the development cloud service did not come up"; }
    CloudService cloud_;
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
    EXPECT_NE(window.text("[data-variant=destructive]").find("Please check your email and password."),
              std::string::npos)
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
    EXPECT_TRUE(
        window.wait_for("document.querySelector('[data-testid=reset-error-text]')?.textContent === '重置链接无效'"));
}

// Screenshots of the signed-out pages in every language at the two window sizes, written to the
// folder named by NORVANTA_E2E_SCREENSHOTS (for looking at them; nothing is compared).
TEST_F(AuthPages, Screenshots) {
    const char* folder = std::getenv("NORVANTA_E2E_SCREENSHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    QDir().mkpath(folder);

    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    const std::vector<std::string> locales = {"en-US", "zh-CN", "fr-FR", "es-ES"};
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"login", "/login?next=%2Ftasks"},       {"register", "/register"},
        {"forgot-password", "/forgot-password"}, {"reset-password", "/reset-password"},
        {"verify-email", "/verify-email"},
    };
    for (size_t l = 0; l < locales.size(); ++l) {
        for (const auto& [name, path] : pages) {
            ASSERT_TRUE(window.open(path));
            ASSERT_TRUE(window.ready("#theme-toggle")) << name;
            // The language buttons stand next to the theme toggle, in the order of the locales.
            std::string pick =
                "(() => { const b = document.getElementById('theme-toggle').parentElement"
                ".querySelectorAll('button')[" +
                std::to_string(l) + "]; b.click(); return true; })()";
            program.evaluate(pick);
            ASSERT_TRUE(
                window.wait_for("document.getElementById('theme-toggle').parentElement.querySelectorAll('button')[" +
                                std::to_string(l) + "].getAttribute('aria-pressed') === 'true'"))
                << name << " " << locales[l];
            wait_until([] { return false; }, 400);
            for (auto [w, h] : {std::pair{1280, 800}, std::pair{390, 844}}) {
                std::string file =
                    std::string(folder) + "/window-" + name + "-" + locales[l] + "-" + std::to_string(w) + ".png";
                EXPECT_TRUE(window.screenshot(w, h, file)) << file;
            }
        }
    }
}
