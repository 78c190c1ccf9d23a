// Apple and Google sign-in through the system browser and a deep link, and a new account's first
// start through the onboarding, in the program's window against the development cloud service on
// 127.0.0.1:5066 (used as it is when already listening, else started from cloud/ for this run).
// The system browser is a stand-in on PATH that writes down the address it was asked to open.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include "cloud_service.h"
#include "harness.h"

using namespace e2e;

namespace {

const std::string kAppOrigin = "norvanta-app://localhost";

std::string js(const std::string& text) { return norvanta::to_json_text(Json(text)); }

// How often the service was asked to redeem the grant of a callback address.
int redemptions(const std::string& callback) {
    const QUrlQuery query(QUrl(QString::fromStdString(callback)).query());
    const std::string grant = query.queryItemValue("desktop_grant", QUrl::FullyDecoded).toStdString();
    auto reply = cloud_request("POST", "/__control/desktop-grant", norvanta::to_json_text(Json{{"grant", grant}}));
    auto value = norvanta::parse_json(reply.body);
    return value && value->contains("redeem_attempts") ? (*value)["redeem_attempts"].get<int>() : -1;
}

// A system browser stand-in: writes the address it is asked to open into a file.
struct FakeBrowser {
    explicit FakeBrowser(const Sandbox& sandbox) : dir(sandbox.root + "/bin"), log(sandbox.root + "/opened.txt") {
        QDir().mkpath(QString::fromStdString(dir));
        QFile script(QString::fromStdString(dir + "/xdg-open"));
        script.open(QIODevice::WriteOnly);
        script.write(QByteArray::fromStdString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n"));
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    std::string path_env() const { return dir + ":" + qEnvironmentVariable("PATH").toStdString(); }
    std::vector<std::string> opened() const {
        QFile file(QString::fromStdString(log));
        std::vector<std::string> lines;
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines.push_back(line.toStdString());
        return lines;
    }
    std::string dir;
    std::string log;
};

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
    // Loads the address as a new document and waits until that document (not the old one) is there.
    bool open(const std::string& path) {
        program_.evaluate("window.__previousDocument = true", 5000);
        if (!program_.devtools("Page.navigate", Json{{"url", kAppOrigin + path}})) return false;
        return wait_for("!window.__previousDocument && window.__NORVANTA__ && document.readyState === 'complete'");
    }
    // Waits until React has taken over the element, then clicks it.
    bool click(const std::string& selector) {
        if (!wait_for("(() => { const el = document.querySelector(" + js(selector) +
                      "); return el && !el.disabled && Object.keys(el).some(k => k.startsWith('__reactProps')); })()"))
            return false;
        auto done =
            program_.evaluate("(() => { document.querySelector(" + js(selector) + ").click(); return true; })()");
        return done && *done == Json(true);
    }
    // A click by the mouse at the element's centre, as a person makes it.
    bool mouse_click(const std::string& selector) {
        if (!wait_for("document.querySelector(" + js(selector) + ")")) return false;
        auto box = program_.evaluate("(() => { const r = document.querySelector(" + js(selector) +
                                     ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
        if (!box || !box->is_array()) return false;
        for (const char* type : {"mousePressed", "mouseReleased"}) {
            if (!program_.devtools(
                    "Input.dispatchMouseEvent",
                    Json{{"type", type}, {"x", (*box)[0]}, {"y", (*box)[1]}, {"button", "left"}, {"clickCount", 1}}))
                return false;
        }
        return true;
    }
    bool type(const std::string& selector, const std::string& text) {
        if (!wait_for("document.querySelector(" + js(selector) + ")")) return false;
        auto done = program_.evaluate("(() => { const el = document.querySelector(" + js(selector) +
                                      "); const set = Object.getOwnPropertyDescriptor("
                                      "HTMLInputElement.prototype, 'value').set; set.call(el, " +
                                      js(text) +
                                      "); el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()");
        return done && *done == Json(true);
    }

private:
    Program& program_;
};

// Starts a Google attempt from the onboarding's account step and answers the callback address
// the service sends the system browser back to.
std::string google_callback(Window& window, const FakeBrowser& browser) {
    const size_t before = browser.opened().size();
    if (!window.open("/onboarding?step=1")) {
        ADD_FAILURE() << "the onboarding did not open";
        return {};
    }
    if (!window.click("[data-testid=onboarding-google]")) {
        ADD_FAILURE() << "no Google button at " << window.path();
        return {};
    }
    if (!wait_until([&] { return browser.opened().size() > before; }, 20000)) {
        ADD_FAILURE() << "the system browser was not asked to open anything; the page is at " << window.path();
        return {};
    }
    const QUrl start(QString::fromStdString(browser.opened().back()));
    if (start.host() != "127.0.0.1" || start.path() != "/api/v1/auth/google/desktop/start") return {};
    HttpReply reply = cloud_request("GET", start.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    if (reply.status != 302) return {};
    return header_value(reply.headers, "Location");
}

// Hands links to the running program the way the desktop does: a second launch with the links.
bool second_launch(const Sandbox& sandbox, const std::string& link) {
    Finished second = run_to_end(sandbox, {link}, {}, 60000);
    return second.exited && second.code == 0;
}

}  // namespace

TEST(ThirdPartySignIn, DesktopFlowComesBackAsADeepLinkAndIsRedeemedOnce) {
    CloudService cloud;
    ASSERT_TRUE(cloud.start()) << "development cloud service unavailable";
    const std::string email = unique_email("google");
    ASSERT_EQ(cloud_request("POST", "/__control/third-party",
                            norvanta::to_json_text(Json{{"provider", "google"}, {"email", email}}))
                  .status,
              200);

    Sandbox sandbox;
    FakeBrowser browser(sandbox);
    Program program(sandbox, {{}, {{"PATH", browser.path_env()}}});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    // An expired flow is refused: its callback finds no flow and the visitor is asked to sign in.
    std::string expired = google_callback(window, browser);
    ASSERT_FALSE(expired.empty()) << program.error_output();
    EXPECT_EQ(expired.rfind("norvanta://auth/desktop/callback?", 0), 0u) << expired;
    const QUrlQuery expired_query(QUrl(QString::fromStdString(expired)).query());
    EXPECT_EQ(expired_query.queryItemValue("next", QUrl::FullyDecoded).toStdString(), "/onboarding?step=2");
    ASSERT_TRUE(program.evaluate(
        "(() => { const key = 'norvanta.desktop-auth.pending'; const store = JSON.parse(localStorage.getItem(key));"
        " for (const id in store) store[id].createdAt -= 600001; localStorage.setItem(key, JSON.stringify(store)); "
        "return true; })()"));
    ASSERT_TRUE(second_launch(sandbox, expired));
    EXPECT_TRUE(window.wait_for("location.pathname === '/login'")) << window.path();
    EXPECT_EQ(window.path(), "/login?next=%2Fonboarding%3Fstep%3D2");
    EXPECT_EQ(redemptions(expired), 0);

    // A live flow: redeemed once, then onward to the survey.
    std::string callback = google_callback(window, browser);
    ASSERT_FALSE(callback.empty()) << program.error_output();
    ASSERT_TRUE(second_launch(sandbox, callback));
    EXPECT_TRUE(window.wait_for(
        "location.pathname === '/onboarding' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
        30000))
        << window.path();
    EXPECT_EQ(window.path(), "/onboarding?step=2");
    EXPECT_EQ(redemptions(callback), 1);
    auto me = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/auth/me', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me).value("email", ""), email) << norvanta::to_json_text(*me);

    // The same callback again (a replayed link) is ignored.
    ASSERT_TRUE(second_launch(sandbox, callback));
    wait_until([] { return false; }, 1500);
    EXPECT_EQ(window.path(), "/onboarding?step=2");
    EXPECT_EQ(redemptions(callback), 1);
    EXPECT_TRUE(program.running()) << program.error_output();
}

TEST(ThirdPartySignIn, AppleRunsInTheDesktopSessionAndReturnsAtOnce) {
    CloudService cloud;
    ASSERT_TRUE(cloud.start()) << "development cloud service unavailable";
    const std::string email = unique_email("apple");
    ASSERT_EQ(cloud_request("POST", "/__control/third-party",
                            norvanta::to_json_text(Json{{"provider", "apple"}, {"email", email}}))
                  .status,
              200);

    Sandbox sandbox;
    FakeBrowser browser(sandbox);
    Program program(sandbox, {{}, {{"PATH", browser.path_env()}}});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);
    ASSERT_TRUE(window.open("/onboarding?step=1"));
    ASSERT_TRUE(window.click("[data-testid=onboarding-apple]"));
    // The service's start answers the callback at once, which ends the session window.
    EXPECT_TRUE(window.wait_for(
        "location.pathname === '/onboarding' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
        60000))
        << window.path();
    EXPECT_TRUE(browser.opened().empty());
    auto me = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/auth/me', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me).value("email", ""), email) << norvanta::to_json_text(*me);
}

TEST(Onboarding, ANewAccountsFirstStartGoesThroughTheSurveyToToday) {
    CloudService cloud;
    ASSERT_TRUE(cloud.start()) << "development cloud service unavailable";
    const std::string email = unique_email("first");
    ASSERT_EQ(cloud_request("POST", "/__control/third-party",
                            norvanta::to_json_text(Json{{"provider", "google"}, {"email", email}}))
                  .status,
              200);

    Sandbox sandbox;
    FakeBrowser browser(sandbox);
    Program program(sandbox, {{}, {{"PATH", browser.path_env()}}});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);

    std::string callback = google_callback(window, browser);
    ASSERT_FALSE(callback.empty()) << program.error_output();
    ASSERT_TRUE(second_launch(sandbox, callback));
    ASSERT_TRUE(
        window.wait_for("location.pathname === '/onboarding' && location.search === '?step=2' && "
                        "document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
                        30000))
        << window.path();

    // The next start of the interface opens "/", which sends the new account to the onboarding;
    // it resumes at the first question, where the sign-in left it.
    ASSERT_TRUE(window.open("/"));
    ASSERT_TRUE(window.wait_for("location.pathname === '/onboarding'", 30000)) << window.path();
    for (int question = 0; question < 5; ++question) {
        const std::string step = std::to_string(question + 2);
        ASSERT_TRUE(window.wait_for("document.querySelector('[data-testid=onboarding][data-step=\"" + step + "\"]')"))
            << window.path() << " shows step "
            << norvanta::to_json_text(
                   *program.evaluate("document.querySelector('[data-testid=onboarding]')?.dataset.step ?? null"));
        ASSERT_TRUE(window.click("[data-testid=onboarding-survey] button:nth-of-type(" +
                                 std::to_string(1 + question % 4) + ")"));
    }
    ASSERT_TRUE(window.type("[data-testid=demo-input]", "收拾房间"));
    ASSERT_TRUE(window.click("[data-testid=demo-submit]"));
    ASSERT_TRUE(window.click("[data-testid=demo-skip]"));
    ASSERT_TRUE(window.click("[data-testid=demo-enter-focus]"));
    ASSERT_TRUE(window.click("[data-testid=demo-done]"));
    ASSERT_TRUE(window.wait_for("document.querySelector('[data-testid=milestone-count]')", 15000));
    ASSERT_TRUE(window.click("[data-testid=demo-complete]"));
    EXPECT_TRUE(window.wait_for("location.pathname === '/today'", 30000)) << window.path();

    auto status = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/onboarding/status', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (Json{{"onboarding_completed", true}}));
    auto survey = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/onboarding/survey', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(survey);
    EXPECT_EQ((*survey)["answers"], (Json{{"q_start_difficulty", 0},
                                          {"q_next_step_unclear", 1},
                                          {"q_time_blindness", 2},
                                          {"q_easy_distraction", 3},
                                          {"q_forgetfulness", 0}}));

    // From now on "/" goes to Today.
    ASSERT_TRUE(window.open("/"));
    EXPECT_TRUE(window.wait_for("location.pathname === '/today'", 30000)) << window.path();
}

// Not a check: pictures of these pages in the window, at a desktop and a phone size, in every
// language, for a person to look at; set NORVANTA_E2E_SCREENSHOTS to a folder.
TEST(Onboarding, Screenshots) {
    const QString dir = qEnvironmentVariable("NORVANTA_E2E_SCREENSHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    QDir().mkpath(dir);
    CloudService cloud;
    ASSERT_TRUE(cloud.start());
    Sandbox sandbox;
    FakeBrowser browser(sandbox);
    Program program(sandbox, {{}, {{"PATH", browser.path_env()}}});
    ASSERT_TRUE(program.attach()) << program.error_output();
    Window window(program);
    ASSERT_TRUE(program.devtools("Page.enable", Json::object()));

    const std::vector<std::pair<std::string, std::string>> pages = {
        {"crisis", "/crisis"},
        {"onboarding-welcome", "/onboarding?step=0"},
        {"onboarding-account", "/onboarding?step=1"},
        {"auth-complete", "/auth/complete"},
    };
    const std::vector<std::pair<int, int>> sizes = {{1280, 800}, {390, 844}};
    for (const char* locale : {"en-US", "zh-CN", "fr-FR", "es-ES"}) {
        for (const auto& [name, path] : pages) {
            for (const auto& [w, h] : sizes) {
                ASSERT_TRUE(
                    program.devtools("Emulation.setDeviceMetricsOverride",
                                     Json{{"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", w < 500}}));
                ASSERT_TRUE(window.open(path));
                window.wait_for("document.documentElement.dataset.norvantaStarted === '1'");
                // The signed-out language buttons, in the order of the four languages (pages
                // without them keep their own texts). A click made while the page still settles its
                // first language may be lost, so it is repeated until the language shows.
                const std::string button = std::string(
                                               "[...document.querySelectorAll('button[aria-pressed]')].filter(b => "
                                               "b.closest('.fixed'))[['en-US', 'zh-CN', 'fr-FR', 'es-ES'].indexOf('") +
                                           locale + "')]";
                if (window.wait_for(button, 3000)) {
                    const std::string shown = "(" + button + ").getAttribute('aria-pressed') === 'true'";
                    bool chosen = false;
                    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
                        program.evaluate(
                            "(() => { const b = " + button +
                            "; if (b.getAttribute('aria-pressed') !== 'true') b.click(); return true; })()");
                        chosen = window.wait_for(shown, 5000);
                    }
                    ASSERT_TRUE(chosen) << name << " " << locale;
                }
                wait_until([] { return false; }, 1500);
                auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
                ASSERT_TRUE(shot && shot->contains("data"));
                QFile file(dir + QString("/window-%1-%2-%3x%4.png").arg(name.c_str(), locale).arg(w).arg(h));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
            }
        }
    }

    // Signed in: the settings page in each language (chosen on the page itself) and a survey step.
    const std::string email = unique_email("shots");
    cloud_request("POST", "/__control/third-party",
                  norvanta::to_json_text(Json{{"provider", "google"}, {"email", email}, {"display_name", "Pat Page"}}));
    ASSERT_TRUE(program.devtools("Emulation.setDeviceMetricsOverride",
                                 Json{{"width", 1280}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}));
    std::string callback = google_callback(window, browser);
    ASSERT_FALSE(callback.empty());
    ASSERT_TRUE(second_launch(sandbox, callback));
    ASSERT_TRUE(window.wait_for(
        "location.search === '?step=2' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')", 30000));
    for (const char* locale : {"en-US", "zh-CN", "fr-FR", "es-ES"}) {
        ASSERT_TRUE(
            program.devtools("Emulation.setDeviceMetricsOverride",
                             Json{{"width", 1280}, {"height", 800}, {"deviceScaleFactor", 1}, {"mobile", false}}));
        ASSERT_TRUE(window.open("/settings"));
        ASSERT_TRUE(window.wait_for("document.querySelector('[data-testid=language-select]')", 30000));
        const std::string option = std::string("[data-testid=language-option-") + locale + "]";
        bool listed = false;
        for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
            wait_until([] { return false; }, 1000);
            window.mouse_click("[data-testid=language-select]");
            listed = window.wait_for("document.querySelector(" + js(option) + ")", 3000);
        }
        ASSERT_TRUE(listed);
        ASSERT_TRUE(window.mouse_click(option));
        window.wait_for(std::string("document.documentElement.lang === '") + locale + "' || false", 5000);
        wait_until([] { return false; }, 2500);
        for (const auto& [w, h] : sizes) {
            ASSERT_TRUE(
                program.devtools("Emulation.setDeviceMetricsOverride",
                                 Json{{"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", w < 500}}));
            wait_until([] { return false; }, 800);
            auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
            ASSERT_TRUE(shot && shot->contains("data"));
            QFile file(dir + QString("/window-settings-%1-%2x%3.png").arg(locale).arg(w).arg(h));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
        }
    }
}
