// Apple and Google sign-in through the system browser and a deep link, and a new account's first
// start through the onboarding, in the program's window against the development cloud service on
// 127.0.0.1:5066 (used as it is when already listening, else started from cloud/ for this run).
// The system browser is a stand-in on PATH that writes down the address it was asked to open.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include "in_window.h"

using namespace e2e;

class ThirdPartySignIn : public InWindow {};
class Onboarding : public InWindow {};

namespace {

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

// Starts a Google attempt from the onboarding's account step and answers the callback address
// the service sends the system browser back to.
std::string google_callback(Program& program, const FakeBrowser& browser) {
    const size_t before = browser.opened().size();
    if (!open_page(program, "/onboarding?step=1")) {
        ADD_FAILURE() << "the onboarding did not open";
        return {};
    }
    if (!click_when_ready(program, "[data-testid=onboarding-google]")) {
        ADD_FAILURE() << "no Google button at " << page_path(program);
        return {};
    }
    if (!wait_until([&] { return browser.opened().size() > before; }, 20000)) {
        ADD_FAILURE() << "the system browser was not asked to open anything; the page is at " << page_path(program);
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

TEST_F(ThirdPartySignIn, DesktopFlowComesBackAsADeepLinkAndIsRedeemedOnce) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("google");
    ASSERT_EQ(seed_third_party("google", email), 200);

    Sandbox& sandbox = this->sandbox();
    FakeBrowser browser(sandbox);
    ASSERT_TRUE(launch({{}, {{"PATH", browser.path_env()}}}));
    Program& program = this->program();

    // An expired flow is refused: its callback finds no flow and the visitor is asked to sign in.
    std::string expired = google_callback(program, browser);
    ASSERT_FALSE(expired.empty()) << program.error_output();
    EXPECT_EQ(expired.rfind("norvanta://auth/desktop/callback?", 0), 0u) << expired;
    const QUrlQuery expired_query(QUrl(QString::fromStdString(expired)).query());
    EXPECT_EQ(expired_query.queryItemValue("next", QUrl::FullyDecoded).toStdString(), "/onboarding?step=2");
    ASSERT_TRUE(program.evaluate(
        "(() => { const key = 'norvanta.desktop-auth.pending'; const store = JSON.parse(localStorage.getItem(key));"
        " for (const id in store) store[id].createdAt -= 600001; localStorage.setItem(key, JSON.stringify(store)); "
        "return true; })()"));
    ASSERT_TRUE(second_launch(sandbox, expired));
    EXPECT_TRUE(wait_for(program, "location.pathname === '/login'")) << page_path(program);
    EXPECT_EQ(page_path(program), "/login?next=%2Fonboarding%3Fstep%3D2");
    EXPECT_EQ(redemptions(expired), 0);

    // A live flow: redeemed once, then onward to the survey.
    std::string callback = google_callback(program, browser);
    ASSERT_FALSE(callback.empty()) << program.error_output();
    ASSERT_TRUE(second_launch(sandbox, callback));
    EXPECT_TRUE(wait_for(
        program,
        "location.pathname === '/onboarding' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
        30000))
        << page_path(program);
    EXPECT_EQ(page_path(program), "/onboarding?step=2");
    EXPECT_EQ(redemptions(callback), 1);
    auto me = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/auth/me', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me).value("email", ""), email) << norvanta::to_json_text(*me);

    // The same callback again (a replayed link) is ignored.
    ASSERT_TRUE(second_launch(sandbox, callback));
    pause(1500);
    EXPECT_EQ(page_path(program), "/onboarding?step=2");
    EXPECT_EQ(redemptions(callback), 1);
    EXPECT_TRUE(program.running()) << program.error_output();
}

TEST_F(ThirdPartySignIn, AppleRunsInTheDesktopSessionAndReturnsAtOnce) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("apple");
    ASSERT_EQ(seed_third_party("apple", email), 200);

    Sandbox& sandbox = this->sandbox();
    FakeBrowser browser(sandbox);
    ASSERT_TRUE(launch({{}, {{"PATH", browser.path_env()}}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/onboarding?step=1"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=onboarding-apple]"));
    // The service's start answers the callback at once, which ends the session window.
    EXPECT_TRUE(wait_for(
        program,
        "location.pathname === '/onboarding' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
        60000))
        << page_path(program);
    EXPECT_TRUE(browser.opened().empty());
    auto me = program.evaluate(
        "fetch('http://127.0.0.1:5066/api/v1/auth/me', { credentials: 'include' }).then(r => r.json())");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me).value("email", ""), email) << norvanta::to_json_text(*me);
}

TEST_F(Onboarding, ANewAccountsFirstStartGoesThroughTheSurveyToToday) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("first");
    ASSERT_EQ(seed_third_party("google", email), 200);

    Sandbox& sandbox = this->sandbox();
    FakeBrowser browser(sandbox);
    ASSERT_TRUE(launch({{}, {{"PATH", browser.path_env()}}}));
    Program& program = this->program();

    std::string callback = google_callback(program, browser);
    ASSERT_FALSE(callback.empty()) << program.error_output();
    ASSERT_TRUE(second_launch(sandbox, callback));
    ASSERT_TRUE(wait_for(program,
                         "location.pathname === '/onboarding' && location.search === '?step=2' && "
                         "document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
                         30000))
        << page_path(program);

    // The next start of the interface opens "/", which sends the new account to the onboarding;
    // it resumes at the first question, where the sign-in left it.
    ASSERT_TRUE(open_page(program, "/"));
    ASSERT_TRUE(wait_for(program, "location.pathname === '/onboarding'", 30000)) << page_path(program);
    for (int question = 0; question < 5; ++question) {
        const std::string step = std::to_string(question + 2);
        ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=onboarding][data-step=\"" + step + "\"]')"))
            << page_path(program) << " shows step "
            << norvanta::to_json_text(
                   *program.evaluate("document.querySelector('[data-testid=onboarding]')?.dataset.step ?? null"));
        ASSERT_TRUE(click_when_ready(
            program, "[data-testid=onboarding-survey] button:nth-of-type(" + std::to_string(1 + question % 4) + ")"));
    }
    ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=demo-input]')"));
    ASSERT_TRUE(fill(program, "[data-testid=demo-input]", "收拾房间"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=demo-submit]"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=demo-skip]"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=demo-enter-focus]"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=demo-done]"));
    ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=milestone-count]')", 15000));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=demo-complete]"));
    EXPECT_TRUE(wait_for(program, "location.pathname === '/today'", 30000)) << page_path(program);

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
    ASSERT_TRUE(open_page(program, "/"));
    EXPECT_TRUE(wait_for(program, "location.pathname === '/today'", 30000)) << page_path(program);
}

// Not a check: pictures of these pages in the window, at a desktop and a phone size, in every
// language, for a person to look at; set NORVANTA_E2E_SCREENSHOTS to a folder.
TEST_F(Onboarding, Screenshots) {
    const std::string dir = screenshot_folder();
    if (dir.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ASSERT_TRUE(start_cloud());
    Sandbox& sandbox = this->sandbox();
    FakeBrowser browser(sandbox);
    ASSERT_TRUE(launch({{}, {{"PATH", browser.path_env()}}}));
    Program& program = this->program();
    ASSERT_TRUE(program.devtools("Page.enable", Json::object()));

    const std::vector<std::pair<std::string, std::string>> pages = {
        {"crisis", "/crisis"},
        {"onboarding-welcome", "/onboarding?step=0"},
        {"onboarding-account", "/onboarding?step=1"},
        {"auth-complete", "/auth/complete"},
    };
    for (const char* locale : kLocales) {
        for (const auto& [name, path] : pages) {
            for (const auto& [w, h] : kShotSizes) {
                ASSERT_TRUE(set_window_size(program, w, h, 500));
                ASSERT_TRUE(open_page(program, path));
                wait_for(program, "document.documentElement.dataset.norvantaStarted === '1'");
                // The signed-out language buttons, in the order of the four languages (pages
                // without them keep their own texts). A click made while the page still settles its
                // first language may be lost, so it is repeated until the language shows.
                const std::string button = std::string(
                                               "[...document.querySelectorAll('button[aria-pressed]')].filter(b => "
                                               "b.closest('.fixed'))[['en-US', 'zh-CN', 'fr-FR', 'es-ES'].indexOf('") +
                                           locale + "')]";
                if (wait_for(program, button, 3000))
                    ASSERT_TRUE(choose_language(program, button)) << name << " " << locale;
                pause(1500);
                ASSERT_TRUE(save_screenshot(program, shot_path(dir, name, locale, w, h)));
            }
        }
    }

    // Signed in: the settings page in each language (chosen on the page itself) and a survey step.
    const std::string email = unique_email("shots");
    seed_third_party("google", email, "Pat Page");
    ASSERT_TRUE(set_window_size(program, 1280, 800, 500));
    std::string callback = google_callback(program, browser);
    ASSERT_FALSE(callback.empty());
    ASSERT_TRUE(second_launch(sandbox, callback));
    ASSERT_TRUE(wait_for(
        program, "location.search === '?step=2' && document.querySelector('[data-testid=onboarding][data-step=\"2\"]')",
        30000));
    for (const char* locale : kLocales) {
        ASSERT_TRUE(set_window_size(program, 1280, 800, 500));
        ASSERT_TRUE(open_page(program, "/settings"));
        ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=language-select]')", 30000));
        const std::string option = std::string("[data-testid=language-option-") + locale + "]";
        bool listed = false;
        for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
            pause(1000);
            mouse_click(program, "[data-testid=language-select]");
            listed = wait_for(program, "document.querySelector(" + js_string(option) + ")", 3000);
        }
        ASSERT_TRUE(listed);
        ASSERT_TRUE(mouse_click(program, option));
        wait_for(program, std::string("document.documentElement.lang === '") + locale + "' || false", 5000);
        pause(2500);
        for (const auto& [w, h] : kShotSizes)
            ASSERT_TRUE(shoot(program, w, h, shot_path(dir, "settings", locale, w, h), 800, 500));
    }
}
