// The pages as a person with assistive technology or a phone meets them, in the real program's
// window against the development cloud service: axe-core (from web/node_modules) runs inside the
// window's page on every route and on the assistant modal, the bell's list, the arrange dialog and
// the inbox drawer, and no critical violation may remain (the serious ones are printed); at
// 390x844 the inbox drawer saves with a tap and the last Today row's menu stays on screen.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <iostream>

#include "in_window.h"

using namespace e2e;

class PagesAccess : public InWindow {};

namespace {

struct RouteAddress {
    std::string path;
    bool needs_auth = false;
};

// The addresses of the route table (web/app/routeTable.ts), dynamic segments given a sample id.
std::vector<RouteAddress> route_addresses() {
    QFile file(QStringLiteral(NORVANTA_ROUTE_TABLE));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<RouteAddress> addresses;
    static const QRegularExpression entry(QStringLiteral(R"re(route\("\w+",\s*"([^"]+)",\s*(true|false))re"));
    static const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QString path = match.captured(1);
        path.replace(parameter, QStringLiteral("42"));
        addresses.push_back({path.toStdString(), match.captured(2) == QStringLiteral("true")});
    }
    return addresses;
}

std::string axe_source() {
    QFile file(QStringLiteral(NORVANTA_SOURCE_DIR "/web/node_modules/axe-core/axe.min.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Runs axe-core on the whole document: {"critical": [...], "serious": [...]}, each entry
// "rule: element" for one failing element.
constexpr const char* kAxeRun = R"JS(
window.axe.run(document, { resultTypes: ["violations"] }).then((result) => {
  const of = (impact) => result.violations.filter((v) => v.impact === impact)
    .flatMap((v) => v.nodes.map((n) => v.id + ": " + n.target.join(" ")));
  return { critical: of("critical"), serious: of("serious") };
})
)JS";

class Axe {
public:
    explicit Axe(Program& program) : program_(program), source_(axe_source()) {}
    bool available() const { return !source_.empty(); }

    // Scans the page as it is now; adds failures for critical violations and prints serious ones.
    void check(const std::string& where) {
        SCOPED_TRACE(where);
        auto loaded = program_.evaluate("!!window.axe");
        if (!loaded || *loaded != Json(true)) program_.evaluate(source_ + "\n;true", 60000);
        auto found = program_.evaluate(kAxeRun, 60000);
        ASSERT_TRUE(found && found->is_object()) << "axe did not run at " << where;
        EXPECT_EQ((*found)["critical"], Json::array()) << where;
        for (const auto& serious : (*found)["serious"]) std::cout << "serious at " << where << ": " << serious << "\n";
        ++scans_;
    }
    int scans() const { return scans_; }

private:
    Program& program_;
    std::string source_;
    int scans_ = 0;
};

std::string seed_person(const std::string& tag, int today_tasks) {
    const std::string email = unique_email(tag);
    Json tasks = Json::array();
    for (int i = 1; i <= today_tasks; ++i)
        tasks.push_back({{"user", email},
                         {"title", "Errand number " + std::to_string(i)},
                         {"must_do_today", true},
                         {"status", "active"},
                         {"steps", Json::array({{{"title", "First move " + std::to_string(i)}}})}});
    Json body = {
        {"users", Json::array({seed_account(email, "en-US")})},
        {"tasks", tasks},
        {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})},
        {"notifications", Json::array({{{"user", email},
                                        {"type", "task_reminder"},
                                        {"title", "Water the plants"},
                                        {"message", "Starts in 5 minutes"}}})},
    };
    return seed(body, "tasks") ? email : std::string();
}

bool shown(Program& program, const std::string& selector) {
    return wait_for(program, "(() => { const el = document.querySelector(" + js_string(selector) +
                                 "); return !!el && el.getClientRects().length > 0; })()");
}

// Sets a text area's value as typing does.
bool type_into_text_area(Program& program, const std::string& selector, const std::string& value) {
    auto done = program.evaluate(
        "(() => { const el = document.querySelector(" + js_string(selector) +
        "); if (!el) return false; Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set"
        ".call(el, " +
        js_string(value) + "); el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()");
    return done && *done == Json(true);
}

}  // namespace

TEST_F(PagesAccess, NoCriticalAxeViolationOnAnyPageOrDialog) {
    const auto routes = route_addresses();
    ASSERT_GE(routes.size(), 20u) << "route table not read from " << NORVANTA_ROUTE_TABLE;
    ASSERT_TRUE(start_cloud());
    const std::string email = seed_person("window-access", 3);
    ASSERT_FALSE(email.empty());

    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    Axe axe(program);
    ASSERT_TRUE(axe.available()) << "axe-core is missing: run npm ci in web/";

    // The pages a visitor reaches without an account.
    for (const auto& route : routes) {
        if (route.needs_auth) continue;
        ASSERT_TRUE(open_page(program, route.path)) << route.path;
        pause(1200);
        axe.check(route.path + " (signed out)");
    }

    ASSERT_TRUE(sign_in_with_form(program, email, kSeedPassword, "en-US")) << program.error_output();
    const std::string folder = screenshot_folder();
    for (const auto& route : routes) {
        if (!route.needs_auth) continue;
        ASSERT_TRUE(open_page(program, route.path)) << route.path;
        pause(2000);
        axe.check(route.path);
        if (!folder.empty() && route.path.find("42") == std::string::npos) {
            std::string name = route.path.substr(1);
            std::replace(name.begin(), name.end(), '/', '-');
            for (auto [width, height] : kShotSizes)
                EXPECT_TRUE(shoot(program, width, height, shot_path(folder, "access-" + name, "en-US", width, height)));
            ASSERT_TRUE(set_window_size(program, 1280, 800));
        }
    }

    // The assistant modal on each of its tabs.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for_react(program, "#aiFabDesktop", 30000));
    ASSERT_TRUE(shown(program, "[data-testid=timeline-row]"));
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    ASSERT_TRUE(shown(program, "[data-testid=ai-helper-modal] [role=dialog]"));
    pause(800);
    axe.check("assistant modal, chat");
    if (!folder.empty())
        EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-assistant", "en-US", 1280, 800)));
    for (const std::string tab : {"capture", "timer"}) {
        ASSERT_TRUE(click(program, "#tab-" + tab));
        pause(500);
        axe.check("assistant modal, " + tab);
    }
    ASSERT_TRUE(click(program, "[data-testid=ai-helper-close]"));

    // The bell's drop-down and its full list.
    ASSERT_TRUE(click_when_ready(program, "[data-testid=notification-bell]"));
    ASSERT_TRUE(shown(program, "[data-testid=notification-dropdown]"));
    pause(600);
    axe.check("bell drop-down");
    ASSERT_TRUE(click(program, "[data-testid=notification-view-all]"));
    ASSERT_TRUE(shown(program, "[data-testid=notification-list-modal]"));
    pause(1000);
    axe.check("bell list");

    // The arrange dialog.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=timeline-optimize]"));
    ASSERT_TRUE(shown(program, "[data-testid=arrange-backdrop]"));
    pause(1500);
    axe.check("arrange dialog");
    if (!folder.empty()) EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-arrange", "en-US", 1280, 800)));

    // The inbox drawer of a phone-sized window.
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    ASSERT_TRUE(shown(program, "[data-testid=inbox-drawer]"));
    pause(500);
    axe.check("inbox drawer");
    if (!folder.empty()) EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-drawer", "en-US", 390, 844)));

    EXPECT_GE(axe.scans(), static_cast<int>(routes.size()) + 6);
    EXPECT_TRUE(program.running()) << program.error_output();
}

TEST_F(PagesAccess, OnAPhoneTheInboxDrawerSavesWithATap) {
    ASSERT_TRUE(start_cloud());
    const std::string email = seed_person("window-drawer", 1);
    ASSERT_FALSE(email.empty());
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    ASSERT_TRUE(shown(program, "[data-testid=inbox-drawer-content]"));
    ASSERT_TRUE(type_into_text_area(program, "[data-testid=inbox-drawer-content]", "Buy a card and a stamp"));

    // A tap where "Save changes" shows lands on it, not on the bottom bar or the assistant button.
    const std::string save = "[data-testid=inbox-drawer] [data-testid=inbox-detail-save]";
    ASSERT_TRUE(shown(program, save));
    EXPECT_EQ(program.evaluate("(() => { const r = document.querySelector(" + js_string(save) +
                               ").getBoundingClientRect(); const hit = document.elementFromPoint(r.x + r.width / 2,"
                               " r.y + r.height / 2); return !!hit && !!hit.closest(" +
                               js_string(save) + "); })()"),
              Json(true));
    ASSERT_TRUE(mouse_click(program, save));
    EXPECT_TRUE(page_true(program, "!document.querySelector('[data-testid=inbox-drawer]')", 15000));
    EXPECT_TRUE(page_true(program,
                          "!document.querySelector('[data-testid=ai-helper-modal]') || "
                          "document.querySelector('[data-testid=ai-helper-modal]').getAttribute('aria-hidden') === "
                          "'true'",
                          2000));

    // The service kept the edit: a fresh load shows it.
    ASSERT_TRUE(open_page(program, "/inbox"));
    EXPECT_TRUE(page_true(program,
                          "document.querySelector('[data-testid=inbox-card-content]')?.textContent === "
                          "'Buy a card and a stamp'",
                          20000))
        << program.error_output();
}

TEST_F(PagesAccess, OnAPhoneTheLastTodayRowMenuStaysOnScreen) {
    ASSERT_TRUE(start_cloud());
    const std::string email = seed_person("window-rowmenu", 8);
    ASSERT_FALSE(email.empty());
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(page_true(program, "document.querySelectorAll('[data-testid=timeline-row]').length === 8", 30000))
        << program.error_output();

    // Scroll to the foot of the page: the last row sits just above the bottom bar.
    program.evaluate("document.scrollingElement.scrollTop = document.scrollingElement.scrollHeight; true");
    pause(500);
    ASSERT_TRUE(program.evaluate(
        "(() => { const rows = document.querySelectorAll('[data-testid=timeline-row]');"
        " rows[rows.length - 1].querySelector('[data-testid=row-menu-button]').setAttribute('data-last', '1');"
        " return true; })()"));
    ASSERT_TRUE(mouse_click(program, "[data-last='1']"));
    ASSERT_TRUE(shown(program, "[data-testid=row-menu]"));
    pause(300);
    auto placed = program.evaluate(R"JS((() => {
  const menu = document.querySelector("[data-testid=row-menu]").getBoundingClientRect();
  const bar = document.querySelector("[data-testid=mobile-bottom-nav]")?.getBoundingClientRect();
  const floor = bar && bar.height > 0 ? bar.top : window.innerHeight;
  const complete = document.querySelector("[data-testid=row-menu] [data-testid=row-complete]");
  const r = complete ? complete.getBoundingClientRect() : null;
  const hit = r ? document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) : null;
  return { top: menu.top, bottom: menu.bottom, floor, reachable: !!hit && hit === complete };
})())JS");
    ASSERT_TRUE(placed) << program.error_output();
    if (const std::string folder = screenshot_folder(); !folder.empty())
        EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-row-menu", "en-US", 390, 844)));
    EXPECT_GE((*placed)["top"].get<double>(), 0.0) << norvanta::to_json_text(*placed);
    EXPECT_LE((*placed)["bottom"].get<double>(), (*placed)["floor"].get<double>()) << norvanta::to_json_text(*placed);
    EXPECT_EQ((*placed)["reachable"], Json(true)) << norvanta::to_json_text(*placed);
}
