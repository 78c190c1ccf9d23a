// The pages as a person with assistive technology or a phone meets them, in the real program's
// window against the development cloud service: axe-core (from web/node_modules) runs inside the
// window's page on every route signed in and out and with each overlay open (the assistant modal
// on its tabs, its setup notice, the bell's drop-down and list, the avatar menu, a row menu, the
// arrange dialog, the achievement overlay, the inbox drawer), at 1280 and 390 px, in English and in
// Chinese, and no serious or critical violation may remain; every overlay of the overlay registry
// (web/components/layer/overlays.json) is opened from its trigger on each of its routes, after the
// event that brings it about where one does (a notification, a dropped picture, a kept draft), and
// scanned the same way; at each of those steps every overlay on the page, and every one that came
// and went since the last step, carries the layer's mark (unfencedOverlays.js); at 390x844 the
// inbox drawer saves with a tap and the last Today row's menu stays on screen.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <tuple>

#include "axe_check.h"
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

std::string seed_person(const std::string& tag, int today_tasks, const std::string& locale = "en-US") {
    const std::string email = unique_email(tag);
    Json tasks = Json::array();
    for (int i = 1; i <= today_tasks; ++i)
        tasks.push_back({{"user", email},
                         {"title", "Errand number " + std::to_string(i)},
                         {"must_do_today", true},
                         {"status", "active"},
                         {"steps", Json::array({{{"title", "First move " + std::to_string(i)}}})}});
    Json body = {
        {"users", Json::array({seed_account(email, locale)})},
        {"tasks", tasks},
        {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})},
        {"notifications", Json::array({{{"user", email},
                                        {"type", "task_reminder"},
                                        {"title", "Water the plants"},
                                        {"message", "Starts in 5 minutes"}}})},
    };
    return seed(body, "tasks") ? email : std::string();
}

// The overlay registry: each overlay's routes (with :parameters), the overlay it opens from inside,
// and the window widths it opens at.
Json overlay_registry() {
    QFile file(QStringLiteral(NORVANTA_SOURCE_DIR "/web/components/layer/overlays.json"));
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

std::string fill_route(std::string route, const std::map<std::string, std::string>& values) {
    // Longer names first, so that ":journey" does not eat the start of ":journeyTask".
    std::vector<std::pair<std::string, std::string>> ordered(values.begin(), values.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, value] : ordered)
        for (size_t at; (at = route.find(":" + name)) != std::string::npos;) route.replace(at, name.size() + 1, value);
    return route;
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

// The language and the index of its button beside the theme toggle: one case each, so that the
// two run side by side.
struct AxeLanguage {
    const char* locale;
    int button;
};

void PrintTo(const AxeLanguage& language, std::ostream* out) { *out << language.locale; }

class PagesAccessInLanguage : public PagesAccess, public ::testing::WithParamInterface<AxeLanguage> {};

TEST_P(PagesAccessInLanguage, NoSeriousAxeFindingOnAnyPageOrOverlayAtBothSizes) {
    const auto routes = route_addresses();
    ASSERT_GE(routes.size(), 20u) << "route table not read from " << NORVANTA_ROUTE_TABLE;
    ASSERT_TRUE(start_cloud());
    const std::string locale = GetParam().locale;
    const int button = GetParam().button;
    const std::string email = seed_person("window-access-" + locale, 3, locale);
    ASSERT_FALSE(email.empty());
    ASSERT_TRUE(launch());
    Program& program = this->program();
    int scans = 0;
    // The page as it is, at the desktop and the phone size.
    const auto scan = [&](const std::string& where) {
        for (auto [width, height] : kShotSizes) {
            ASSERT_TRUE(set_window_size(program, width, height));
            pause(400);
            EXPECT_EQ(axe_findings(program), Json::array()) << where << " at " << width;
            EXPECT_EQ(unfenced_overlays(program), Json::array()) << where << " at " << width;
            ++scans;
        }
        ASSERT_TRUE(set_window_size(program, 1280, 800));
    };
    ASSERT_TRUE(set_window_size(program, 1280, 800));

    // The pages a visitor reaches without an account.
    ASSERT_TRUE(open_page(program, "/login"));
    ASSERT_TRUE(wait_for_react(program, "#theme-toggle"));
    ASSERT_TRUE(choose_language(program, "document.querySelectorAll('[data-testid=pre-auth-languages] button')[" +
                                             std::to_string(button) + "]"));
    for (const auto& route : routes) {
        if (route.needs_auth) continue;
        ASSERT_TRUE(open_page(program, route.path)) << route.path;
        pause(1200);
        scan(route.path + " (signed out)");
    }

    ASSERT_TRUE(sign_in_with_form(program, email, kSeedPassword, locale)) << program.error_output();
    const std::string folder = screenshot_folder();
    for (const auto& route : routes) {
        if (!route.needs_auth) continue;
        ASSERT_TRUE(open_page(program, route.path)) << route.path;
        pause(2000);
        scan(route.path);
        if (!folder.empty() && route.path.find("42") == std::string::npos) {
            std::string name = route.path.substr(1);
            std::replace(name.begin(), name.end(), '/', '-');
            for (auto [width, height] : kShotSizes)
                EXPECT_TRUE(shoot(program, width, height, shot_path(folder, "access-" + name, locale, width, height)));
            ASSERT_TRUE(set_window_size(program, 1280, 800));
        }
    }

    // The assistant modal on each of its tabs, and its setup notice.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for_react(program, "#aiFabDesktop", 30000));
    ASSERT_TRUE(shown(program, "[data-testid=timeline-row]"));
    ASSERT_TRUE(mouse_click(program, "#aiFabDesktop"));
    ASSERT_TRUE(shown(program, "[data-testid=ai-helper-dialog]"));
    pause(800);
    scan("assistant modal, chat");
    ASSERT_TRUE(click_when_ready(program, "[data-testid=setup-notice-button]"));
    ASSERT_TRUE(shown(program, "[data-testid=setup-notice]"));
    scan("setup notice");
    ASSERT_TRUE(click(program, "[data-testid=setup-notice-button]"));
    for (const std::string tab : {"capture", "timer"}) {
        ASSERT_TRUE(click(program, "#tab-" + tab));
        pause(500);
        scan("assistant modal, " + tab);
    }
    ASSERT_TRUE(click(program, "[data-testid=ai-helper-close]"));

    // The bell's drop-down and its full list, the avatar menu and a row's menu.
    ASSERT_TRUE(mouse_click(program, "[data-testid=notification-bell]"));
    ASSERT_TRUE(shown(program, "[data-testid=notification-dropdown]"));
    pause(600);
    scan("bell drop-down");
    ASSERT_TRUE(mouse_click(program, "[data-testid=notification-view-all]"));
    ASSERT_TRUE(shown(program, "[data-testid=notification-list-modal]"));
    pause(1000);
    scan("bell list");
    ASSERT_TRUE(click(program, "[data-testid=notification-list-modal] [data-layer-action]"));
    ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=notification-list-modal]')"));
    ASSERT_TRUE(mouse_click(program, "[data-testid=topbar-avatar]"));
    ASSERT_TRUE(shown(program, "[data-testid=topbar-menu]"));
    scan("avatar menu");
    ASSERT_TRUE(mouse_click(program, "[data-testid=topbar-avatar]"));
    ASSERT_TRUE(wait_for(program, "!document.querySelector('[data-testid=topbar-menu]')"));
    ASSERT_TRUE(mouse_click(program, "[data-testid=row-menu-button]"));
    ASSERT_TRUE(shown(program, "[data-testid=row-menu]"));
    scan("row menu");

    // The arrange dialog.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=timeline-optimize]"));
    ASSERT_TRUE(shown(program, "[data-testid=arrange-backdrop]"));
    pause(1500);
    scan("arrange dialog");
    if (!folder.empty()) EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-arrange", locale, 1280, 800)));

    // The achievement overlay, from its toast.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=notification-bell]", 30000));
    Json achievement = {{"id", "first_win"},
                        {"type", "tasks_completed"},
                        {"title", "First win"},
                        {"icon", "*"},
                        {"progress", 1},
                        {"target", 1},
                        {"unit", "tasks"},
                        {"accent_color", "emerald"},
                        {"description", "Finish one task."},
                        {"celebration_message", "Well done!"}};
    ASSERT_TRUE(notify_until_shown(program, email,
                                   Json{{"type", "achievement_unlocked"},
                                        {"title", "First win"},
                                        {"message", "Unlocked: First win"},
                                        {"payload", Json{{"achievement", achievement}}}},
                                   "!!document.querySelector('[data-testid=toast-area] li button')", 8));
    ASSERT_TRUE(click(program, "[data-testid=toast-area] li button:not([data-testid=toast-close])"));
    ASSERT_TRUE(shown(program, "[data-testid=achievement-overlay]"));
    pause(800);
    scan("achievement overlay");
    if (!folder.empty())
        EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-achievement", locale, 1280, 800)));

    // The inbox drawer of a phone-sized window.
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    ASSERT_TRUE(shown(program, "[data-testid=inbox-drawer]"));
    pause(500);
    EXPECT_EQ(axe_findings(program), Json::array()) << "inbox drawer";
    EXPECT_EQ(unfenced_overlays(program), Json::array()) << "inbox drawer";
    if (!folder.empty()) EXPECT_TRUE(save_screenshot(program, shot_path(folder, "access-drawer", locale, 390, 844)));

    EXPECT_GE(scans, 2 * static_cast<int>(routes.size()) + 16);
    EXPECT_TRUE(program.running()) << program.error_output();
}

INSTANTIATE_TEST_SUITE_P(TwoLanguages, PagesAccessInLanguage,
                         ::testing::Values(AxeLanguage{"en-US", 0}, AxeLanguage{"zh-CN", 1}),
                         [](const ::testing::TestParamInfo<AxeLanguage>& info) {
                             std::string name = info.param.locale;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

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

namespace {

// Whether overlay `id` shows, or its trigger does inside `scope` (a page expression).
std::string overlay_or_trigger(const std::string& id, const std::string& scope) {
    return "(() => { const shown = (e) => !!e && e.getClientRects().length > 0; const root = " + scope +
           "; return shown(document.querySelector('[data-layer-id=" + id +
           "]')) || (!!root && [...root.querySelectorAll('[data-layer-trigger=" + id + "]')].some(shown)); })()";
}

// A one-pixel PNG, the picture a `drop` event carries.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Brings about the event of an overlay's `opensOn` (a notification sent to `email`, a picture
// dropped on a control inside `scope`, a draft kept in the tab's session storage); afterwards the
// overlay or its trigger shows.
bool bring_about(Program& program, const std::string& id, const Json& opens_on, const std::string& scope,
                 const std::string& email) {
    if (opens_on.contains("sessionStorage")) {
        std::string set;
        for (const auto& [key, value] : opens_on["sessionStorage"].items())
            set += "sessionStorage.setItem(" + js_string(key) + ", " + js_string(value.get<std::string>()) + ");";
        if (!program.evaluate("(() => { " + set + " setTimeout(() => location.reload(), 0); return true; })()"))
            return false;
        pause(1000);
    }
    if (opens_on.contains("drop")) {
        const std::string on = opens_on["drop"]["on"].get<std::string>();
        const std::string file = opens_on["drop"]["file"].get<std::string>();
        const std::string target = "(" + scope + ")?.querySelector(" + js_string(on) + ")";
        if (!wait_for(program, "!!" + target, 30000)) return false;
        program.evaluate(
            "(() => { const bytes = Uint8Array.from(atob(" + js_string(kPng) +
            "), (c) => c.charCodeAt(0)); const data = new DataTransfer(); data.items.add(new File([bytes], " +
            js_string(file) + ", { type: 'image/png' })); " + target +
            ".dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));"
            " return true; })()");
    }
    if (opens_on.contains("notify")) {
        return notify_until_shown(program, email, opens_on["notify"], overlay_or_trigger(id, scope));
    }
    return true;
}

// Opens overlay `id` of the registry (its parent first when it opens from inside one, its event
// brought about when it has one) by a click on its trigger; false when the trigger or the overlay
// did not show.
bool open_overlay(Program& program, const Json& registry, const std::string& id, const std::string& email) {
    const Json& entry = registry[id];
    std::string scope = "document";
    if (entry.contains("within")) {
        const std::string parent = entry["within"].get<std::string>();
        if (!open_overlay(program, registry, parent, email)) return false;
        scope = "document.querySelector('[data-layer-id=" + parent + "]')";
    }
    if (entry.contains("first") && !mouse_click(program, entry["first"].get<std::string>())) return false;
    if (entry.contains("opensOn") && !bring_about(program, id, entry["opensOn"], scope, email)) return false;
    if (!wait_for(program, overlay_or_trigger(id, scope), 30000)) return false;
    if (page_true(program, "!!document.querySelector('[data-layer-id=" + id + "]')", 300)) return true;
    const std::string mark =
        "(() => { const root = " + scope +
        "; if (!root) return false; const el = [...root.querySelectorAll('[data-layer-trigger=" + id +
        "]')].find((e) => e.getClientRects().length > 0); if (!el) return false;"
        " document.querySelectorAll('[data-open-me]').forEach((e) => e.removeAttribute("
        "'data-open-me')); el.setAttribute('data-open-me', '1');"
        " el.scrollIntoView({ block: 'center' }); return true; })()";
    if (!wait_for(program, mark, 30000)) return false;
    if (!mouse_click(program, "[data-open-me='1']")) return false;
    if (shown(program, "[data-layer-id=" + id + "]")) return true;
    // A pop-over that opens when the pointer rests on its button is closed again by the press.
    return click(program, "[data-open-me='1']") && shown(program, "[data-layer-id=" + id + "]");
}

}  // namespace

TEST_F(PagesAccess, NoSeriousAxeFindingWithAnyRegisteredOverlayOpen) {
    const Json registry = overlay_registry();
    ASSERT_TRUE(registry.is_object() && registry.size() >= 20u) << "overlay registry not read";
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-overlays");
    Json steps = Json::array({{{"title", "Lace up"}}, {{"title", "Warm up"}}});
    auto seeded =
        seed(Json{{"users", Json::array({seed_account(email, "en-US")})},
                  {"tasks", Json::array({{{"user", email},
                                          {"title", "Errand number 1"},
                                          {"must_do_today", true},
                                          {"status", "active"},
                                          {"steps", steps}},
                                         {{"user", email},
                                          {"title", "Errand number 2"},
                                          {"must_do_today", true},
                                          {"status", "active"},
                                          {"steps", steps}}})},
                  {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})},
                  {"notifications", Json::array({{{"user", email},
                                                  {"type", "task_reminder"},
                                                  {"title", "Water the plants"},
                                                  {"message", "Starts in 5 minutes"}}})},
                  {"journeys",
                   Json::array({{{"user", email},
                                 {"title", "Run a half marathon"},
                                 {"category", "fitness"},
                                 {"stages", Json::array({{{"title", "Build a base"},
                                                          {"tasks", Json::array({{{"title", "Easy run"},
                                                                                  {"task_type", "action"},
                                                                                  {"status", "active"}}})}}})}}})}},
             "tasks");
    ASSERT_TRUE(seeded);
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    // A task and its first step, and a spare pair for an overlay whose trigger completes the step.
    const auto first_step = [&](const std::string& task) {
        auto step = program.evaluate("window.__NORVANTA__.http.fetch('http://127.0.0.1:5066/api/v1/tasks/" + task +
                                     "').then((r) => r.json()).then((t) => t.steps[0].id)");
        return step && step->is_string() ? step->get<std::string>() : std::string();
    };
    const std::string task = seeded_id(*seeded, "tasks");
    const std::string spare = seeded_id(*seeded, "tasks", 1);
    const std::map<std::string, std::string> values = {
        {"journeyTask", (*seeded)["journeys"][0]["stages"][0]["task_ids"][0].get<std::string>()},
        {"journey", (*seeded)["journeys"][0]["id"].get<std::string>()},
        {"task", task},
        {"step", first_step(task)},
        {"spareTask", spare},
        {"spareStep", first_step(spare)},
    };

    // Each overlay once, on its first route: in the desktop window when it opens there, else in the
    // phone-sized one; those of one route one after the other on the same page, closed with Escape.
    struct Visit {
        int width, height;
        std::string address, id;
    };
    std::vector<Visit> visits;
    int with_routes = 0;
    for (const auto& [id, entry] : registry.items()) {
        if (!entry.contains("routes")) continue;
        ++with_routes;
        const bool wide = entry.value("maxWidth", 100000) >= 1280;
        visits.push_back(
            {wide ? 1280 : 390, wide ? 800 : 844, fill_route(entry["routes"][0].get<std::string>(), values), id});
    }
    std::sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) {
        return std::tie(a.width, a.address, a.id) < std::tie(b.width, b.address, b.id);
    });
    const std::string folder = screenshot_folder();
    const std::string none_open = "!document.querySelector('[data-layer-id]')";
    int opened = 0;
    int width_now = 0;
    std::string address_now;
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.id + " on " + visit.address + " at " + std::to_string(visit.width));
        if (visit.width != width_now) {
            ASSERT_TRUE(set_window_size(program, visit.width, visit.height));
            width_now = visit.width;
            address_now.clear();
        }
        for (int i = 0; i < 3 && !page_true(program, none_open, 300); ++i)
            program.devtools(
                "Input.dispatchKeyEvent",
                Json{{"type", "rawKeyDown"}, {"key", "Escape"}, {"code", "Escape"}, {"windowsVirtualKeyCode", 27}});
        // An overlay opened from inside another starts from a fresh page, as its parent does then.
        if (registry[visit.id].contains("within")) address_now.clear();
        if (visit.address != address_now || !page_true(program, none_open, 1000)) {
            ASSERT_TRUE(open_page(program, visit.address));
            address_now = visit.address;
        }
        if (!open_overlay(program, registry, visit.id, email)) {
            ADD_FAILURE() << "did not open: " << program.error_output();
            address_now.clear();
            continue;
        }
        pause(500);
        EXPECT_EQ(axe_findings(program), Json::array());
        EXPECT_EQ(unfenced_overlays(program), Json::array());
        if (!folder.empty())
            EXPECT_TRUE(
                save_screenshot(program, shot_path(folder, "overlay-" + visit.id, "en-US", visit.width, visit.height)));
        ++opened;
    }
    EXPECT_EQ(opened, with_routes);
    EXPECT_TRUE(program.running()) << program.error_output();
}
