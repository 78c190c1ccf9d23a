// The Today page in the real program's window, against the development cloud service: sign in,
// land on "/today" with the seeded tasks, complete one from its row menu. With
// NORVANTA_E2E_SCREENSHOTS set to a folder, the page is also photographed at 1280x800 and 390x844
// in every language.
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

struct Seeded {
    std::string email;
    std::string report_id;
};

const char* kPassword = "calm-pace-42";

std::optional<Seeded> seed_person(const std::string& locale, const Json& titles) {
    Seeded person{unique_email("window-today"), ""};
    Json body = {
        {"users",
         Json::array({{{"email", person.email},
                       {"password", kPassword},
                       {"display_name", "Mia"},
                       {"preferences",
                        {{"ui_locale", locale}, {"content_locale", locale}, {"today_entry_view_preference", "default"}}}}})},
        {"tasks",
         Json::array({
             {{"user", person.email},
              {"title", titles["report"]},
              {"must_do_today", true},
              {"status", "active"},
              {"steps", Json::array({{{"title", titles["outline"]}, {"estimated_minutes", 10}}, {{"title", titles["draft"]}}})}},
             {{"user", person.email}, {"title", titles["dentist"]}, {"status", "draft"}},
         })},
    };
    auto seeded = control("POST", "/seed", body);
    if (!seeded || !(*seeded).contains("tasks") || (*seeded)["tasks"].empty()) return std::nullopt;
    person.report_id = (*seeded)["tasks"][0]["id"].get<std::string>();
    return person;
}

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

std::string row_selector(const std::string& id) { return "[data-testid=timeline-row][data-task-id=" + js(id) + "]"; }

const Json kEnglish = {{"report", "Write the weekly report"},
                       {"outline", "Outline three highlights"},
                       {"draft", "Draft the summary"},
                       {"dentist", "Call the dentist"}};

}  // namespace

TEST(TodayInWindow, SignInShowsTheSeededDayAndCompletesATask) {
    ensure_qt();
    Cloud cloud;
    ASSERT_TRUE(cloud.start()) << "the development cloud service did not come up on port " << kCloudPort;
    auto person = seed_person("en-US", kEnglish);
    ASSERT_TRUE(person);

    Sandbox sandbox;
    Program program(sandbox, {});
    ASSERT_TRUE(program.attach()) << program.error_output();
    ASSERT_TRUE(sign_in(program, person->email, "en-US")) << program.error_output();

    // The seeded tasks are shown, the hero proposes the must-do task's first step.
    const std::string report = row_selector(person->report_id);
    ASSERT_TRUE(page_true(program, "!!document.querySelector(" + js(report) + ")", 30000)) << program.error_output();
    EXPECT_TRUE(page_true(program,
                          "[...document.querySelectorAll('[data-testid=row-title]')].map(e => e.textContent).join('|')"
                          " === 'Write the weekly report|Call the dentist'",
                          10000));
    EXPECT_EQ(program.evaluate("document.querySelector('[data-testid=hero-title]')?.textContent"), Json("Outline three highlights"));

    // Complete it from the row menu: the row turns completed after the service answered.
    ASSERT_EQ(program.evaluate("document.querySelector(" + js(report + " [data-testid=row-menu-button]") + ").click(); true"), Json(true));
    ASSERT_TRUE(page_true(program, "!!document.querySelector('[data-testid=row-complete]')", 10000));
    program.evaluate("document.querySelector('[data-testid=row-complete]').click(); true");
    EXPECT_TRUE(page_true(program, "document.querySelector(" + js(report) + ")?.dataset.kind === 'completed'", 30000))
        << program.error_output();
    // The hero moved on to the next open task.
    EXPECT_TRUE(page_true(program, "document.querySelector('[data-testid=hero-title]')?.textContent === 'Call the dentist'", 30000));
}

TEST(TodayInWindow, LooksFinishedInEveryLanguage) {
    const char* folder = std::getenv("NORVANTA_E2E_SCREENSHOTS");
    if (!folder || !*folder) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";
    ensure_qt();
    Cloud cloud;
    ASSERT_TRUE(cloud.start());
    const std::vector<std::pair<std::string, Json>> locales = {
        {"en-US", kEnglish},
        {"zh-CN", {{"report", "写周报"}, {"outline", "列出三个亮点"}, {"draft", "起草总结"}, {"dentist", "给牙医打电话"}}},
        {"fr-FR",
         {{"report", "Rédiger le rapport hebdomadaire"},
          {"outline", "Lister trois points forts"},
          {"draft", "Écrire le résumé"},
          {"dentist", "Appeler le dentiste"}}},
        {"es-ES",
         {{"report", "Escribir el informe semanal"},
          {"outline", "Anotar tres logros"},
          {"draft", "Redactar el resumen"},
          {"dentist", "Llamar al dentista"}}},
    };
    for (const auto& [locale, titles] : locales) {
        auto person = seed_person(locale, titles);
        ASSERT_TRUE(person);
        Sandbox sandbox;
        Program program(sandbox, {});
        ASSERT_TRUE(program.attach()) << program.error_output();
        ASSERT_TRUE(sign_in(program, person->email, locale)) << locale;
        ASSERT_TRUE(page_true(program,
                              "document.querySelector('[data-testid=hero-title]')?.textContent === " +
                                  js(titles["outline"].get<std::string>()),
                              30000))
            << locale;
        for (auto [width, height] : {std::pair{1280, 800}, std::pair{390, 844}}) {
            program.devtools("Emulation.setDeviceMetricsOverride",
                             Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 768}});
            wait_until([] { return false; }, 800);
            auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
            ASSERT_TRUE(shot && shot->contains("data"));
            QFile file(QString("%1/window-today-%2-%3x%4.png").arg(folder, QString::fromStdString(locale)).arg(width).arg(height));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
        }
    }
}
