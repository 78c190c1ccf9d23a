// Journeys and the weekly review in the real program's window, against the development cloud
// service: a seeded journey opens with its stages and check-ins, and the weekly review shows its
// cards and the journey tab. With NORVANTA_E2E_SCREENSHOTS set to a folder, both pages are
// photographed at 1280x800 and 390x844 in every language.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

constexpr int kCloudPort = 5066;  // the address the web build talks to

// One HTTP/1.1 request on loopback with a JSON body; {status, body} or nullopt.
std::optional<std::pair<int, std::string>> http_request(int port, const std::string& method, const std::string& path,
                                                        const std::string& body, const std::string& extra_headers) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(1000)) return std::nullopt;
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body;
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
    auto split = data.indexOf("\r\n\r\n");
    if (split < 0 || !data.startsWith("HTTP/1.1 ")) return std::nullopt;
    int status = data.mid(9, 3).toInt();
    QByteArray payload = data.mid(split + 4);
    // The control API answers small bodies; undo chunked transfer when it is used.
    if (data.left(split).toLower().contains("transfer-encoding: chunked")) {
        QByteArray joined;
        int pos = 0;
        while (pos < payload.size()) {
            int eol = payload.indexOf("\r\n", pos);
            if (eol < 0) break;
            bool ok = false;
            int size = payload.mid(pos, eol - pos).toInt(&ok, 16);
            if (!ok || size == 0) break;
            joined.append(payload.mid(eol + 2, size));
            pos = eol + 2 + size + 2;
        }
        payload = joined;
    }
    return std::make_pair(status, payload.toStdString());
}

std::optional<Json> control(const std::string& method, const std::string& path, const Json& body) {
    auto reply = http_request(kCloudPort, method, "/__control" + path, norvanta::to_json_text(body), "X-Norvanta-Control: 1\r\n");
    if (!reply || reply->first >= 300) return std::nullopt;
    if (reply->second.empty()) return Json(nullptr);
    return norvanta::parse_json(reply->second);
}

bool cloud_up() {
    auto body = http_get(kCloudPort, "/__control/health", 1000);
    return body && body->find("\"ok\":true") != std::string::npos;
}

// The development cloud service: the one already listening, else one started here.
class Cloud {
public:
    bool start() {
        if (cloud_up()) return true;
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVANTA_CLOUD_PORT", QString::number(kCloudPort));
        // The test's own data, never the user's file.
        env.insert(QStringLiteral("NORVANTA_CLOUD_DB"), QStringLiteral(":memory:"));
        process_->setProcessEnvironment(env);
        process_->setProgram("node");
        process_->setArguments({QStringLiteral(NORVANTA_CLOUD_MAIN)});
        process_->start();
        if (!process_->waitForStarted(10000)) return false;
        return wait_until([] { return cloud_up(); }, 20000);
    }
    ~Cloud() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(5000)) process_->kill();
        }
    }

private:
    std::unique_ptr<QProcess> process_;
};

std::string unique_email(const std::string& prefix) {
    return prefix + "-" + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "-" + std::to_string(std::rand() % 100000) +
           "@example.test";
}

const char* kPassword = "calm-pace-42";

std::string js(const std::string& text) { return norvanta::to_json_text(Json(text)); }

bool page_true(Program& program, const std::string& expression, int timeout_ms) {
    return wait_until(
        [&] {
            auto value = program.evaluate(expression, 5000);
            return value && value->is_boolean() && value->get<bool>();
        },
        timeout_ms);
}

// Opens the sign-in page with `locale` as the visitor's choice, signs in and waits for "/today".
::testing::AssertionResult sign_in(Program& program, const std::string& email, const std::string& locale) {
    program.evaluate("localStorage.setItem('kelvra-app-web:pre-auth-locale:v1', " + js(locale) + "); true");
    program.devtools("Page.navigate", Json{{"url", "norvanta-app://localhost/login/"}});
    // The exported page shows the form before the script runs; wait until the script owns it.
    if (!page_true(program,
                   "(() => { const el = document.querySelector('[data-testid=login-submit]');"
                   " return !!el && Object.keys(el).some(k => k.startsWith('__reactProps')); })()",
                   30000))
        return ::testing::AssertionFailure() << "no sign-in form at " << program.evaluate("location.href").value_or(Json())
                                             << ": " << program.evaluate("document.body.innerHTML.slice(0, 1500)").value_or(Json());
    const std::string fill =
        "(() => { const set = (sel, v) => { const el = document.querySelector(sel);"
        " Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, v);"
        " el.dispatchEvent(new Event('input', { bubbles: true })); };"
        " set('#login-email', " + js(email) + "); set('#login-password', " + js(kPassword) + ");"
        " document.querySelector('[data-testid=login-submit]').click(); return true; })()";
    program.evaluate(fill);
    if (!page_true(program, "location.pathname === '/today'", 30000))
        return ::testing::AssertionFailure() << "still at " << program.evaluate("location.href").value_or(Json());
    return ::testing::AssertionSuccess();
}

struct SeededJourney {
    std::string email;
    std::string journey_id;
};

std::optional<SeededJourney> seed_journey(const std::string& locale) {
    SeededJourney person{unique_email("window-journey"), ""};
    Json body = {
        {"users",
         Json::array({{{"email", person.email},
                       {"password", kPassword},
                       {"display_name", "Mia"},
                       {"preferences",
                        {{"ui_locale", locale}, {"content_locale", locale}, {"today_entry_view_preference", "default"}}}}})},
        {"journeys",
         Json::array({{{"user", person.email},
                       {"title", "Run a half marathon"},
                       {"target_outcome", "Finish the autumn race comfortably"},
                       {"category", "fitness"},
                       {"stages",
                        Json::array({{{"title", "Build a base"},
                                      {"target_outcome", "Three easy runs a week"},
                                      {"tasks",
                                       Json::array({{{"title", "20-minute easy run"}, {"task_type", "action"}, {"status", "active"}},
                                                    {{"title", "Weekly long-run check-in"}, {"task_type", "checkin"}, {"status", "active"}}})}},
                                     {{"title", "Add distance"}}})}}})},
    };
    auto seeded = control("POST", "/seed", body);
    if (!seeded || !(*seeded).contains("journeys") || (*seeded)["journeys"].empty()) return std::nullopt;
    person.journey_id = (*seeded)["journeys"][0]["id"].get<std::string>();
    return person;
}

void open_page(Program& program, const std::string& path) {
    program.devtools("Page.navigate", Json{{"url", "norvanta-app://localhost" + path}});
}

}  // namespace

TEST(JourneysInWindow, SeededJourneyShowsItsStagesAndCheckins) {
    ensure_qt();
    Cloud cloud;
    ASSERT_TRUE(cloud.start()) << "the development cloud service did not come up on port " << kCloudPort;
    auto person = seed_journey("en-US");
    ASSERT_TRUE(person);
    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    ASSERT_TRUE(sign_in(program, person->email, "en-US")) << program.error_output();

    open_page(program, "/journeys/" + person->journey_id);
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-detail]')", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json()) << program.error_output();
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=page-title]')?.textContent"), Json("Run a half marathon"));
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=journey-theme]')?.dataset.theme"), Json("fitness"));
    EXPECT_EQ(program.evaluate("document.querySelectorAll('[data-testid=stage-item]').length"), Json(2));
    EXPECT_TRUE(page_true(program,
                          "document.querySelector('[data-testid=checkin-tasks]')?.textContent.includes('Weekly long-run check-in')",
                          5000));
    EXPECT_EQ(program.evaluate("!!document.getElementById('journeyAiFabDesktop')"), Json(true));

    // Pausing reaches the service and the badge follows.
    program.evaluate("document.querySelector('[data-testid=journey-toggle]').click(); true");
    EXPECT_TRUE(page_true(program, "document.querySelector('[data-testid=journey-status]')?.textContent === 'Paused'", 15000))
        << program.error_output();
}

TEST(JourneysInWindow, WeeklyReviewShowsItsCardsAndTheJourneyTab) {
    ensure_qt();
    Cloud cloud;
    ASSERT_TRUE(cloud.start());
    auto person = seed_journey("en-US");
    ASSERT_TRUE(person);
    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    ASSERT_TRUE(sign_in(program, person->email, "en-US")) << program.error_output();

    open_page(program, "/review/");
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=review-overview]')", 30000))
        << program.evaluate("document.body.innerText.slice(0, 800)").value_or(Json()) << program.error_output();
    for (const char* id : {"focus-trend", "strategy-card", "trait-radar", "stuck-reasons", "highlights", "companion-sessions", "achievements"})
        EXPECT_EQ(program.evaluate(std::string("!!document.querySelector('[data-testid=") + id + "]')"), Json(true)) << id;
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=tab-journeys]')", 10000));
    program.evaluate("document.querySelector('[data-testid=tab-journeys]').click(); true");
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-review]')", 10000));
    EXPECT_TRUE(page_true(program,
                          "[...document.querySelectorAll('[data-testid=journey-select] option')].map(o => o.textContent)"
                          ".includes('Run a half marathon')",
                          5000));
}

TEST(JourneysInWindow, LooksFinishedInEveryLanguage) {
    const char* folder = std::getenv("NORVANTA_E2E_SCREENSHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ensure_qt();
    Cloud cloud;
    ASSERT_TRUE(cloud.start());
    const std::vector<std::pair<std::string, std::string>> locales = {
        {"en-US", "Next step"}, {"zh-CN", "下一步"}, {"fr-FR", "Prochaine étape"}, {"es-ES", "Siguiente paso"}};
    for (const auto& [locale, next_step] : locales) {
        auto person = seed_journey(locale);
        ASSERT_TRUE(person);
        Sandbox sandbox;
        Program program(sandbox, {});
        ASSERT_TRUE(program.attach()) << program.error_output();
        ASSERT_TRUE(sign_in(program, person->email, locale)) << locale;
        // Today adopts the stored language first; the pages opened after it keep it.
        ASSERT_TRUE(page_true(program, "document.querySelector('[data-testid=mode-default]')?.textContent === " + js(next_step), 30000))
            << locale;
        const std::vector<std::pair<std::string, std::string>> pages = {
            {"journey", "/journeys/" + person->journey_id},
            {"review", "/review/"},
            {"review-journeys", "/review/"},
        };
        for (const auto& [name, path] : pages) {
            open_page(program, path);
            const std::string ready = name == "journey" ? "journey-detail" : "review-overview";
            ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=" + ready + "]')", 30000)) << name << " " << locale;
            if (name == "review-journeys") {
                // The journeys tab shows only when the service reports journey data.
                if (!page_true(program, "!!document.querySelector('[data-testid=tab-journeys]')", 10000)) continue;
                program.evaluate("document.querySelector('[data-testid=tab-journeys]').click(); true");
                ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=journey-review]')", 10000));
            }
            for (auto [width, height] : {std::pair{1280, 800}, std::pair{390, 844}}) {
                program.devtools("Emulation.setDeviceMetricsOverride",
                                 Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 768}});
                wait_until([] { return false; }, 800);
                auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
                ASSERT_TRUE(shot && shot->contains("data"));
                QFile file(QString("%1/window-%2-%3-%4x%5.png")
                               .arg(folder, QString::fromStdString(name), QString::fromStdString(locale))
                               .arg(width)
                               .arg(height));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
            }
            program.devtools("Emulation.clearDeviceMetricsOverride", Json::object());
        }
    }
}
