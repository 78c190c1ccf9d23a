#include "page_driver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>

#include "cloud_service.h"

namespace e2e {

std::string js_string(const std::string& text) { return norvanta::to_json_text(Json(text)); }

bool page_true(Program& program, const std::string& expression, int timeout_ms) {
    return wait_until(
        [&] {
            auto value = program.evaluate(expression, 5000);
            return value && value->is_boolean() && value->get<bool>();
        },
        timeout_ms);
}

bool stream_open(Program& program, const std::string& email) {
    auto origin = program.evaluate("Math.floor(performance.timeOrigin)");
    return origin && origin->is_number() && stream_open(email, origin->get<long long>());
}

Json task_reminder(const std::string& title, const std::string& message, const std::string& task_id) {
    return Json{{"type", "task_reminder"}, {"title", title}, {"message", message}, {"payload", {{"task_id", task_id}}}};
}

bool push_notification(const std::string& email, Json notification) {
    notification["email"] = email;
    return control("POST", "/notify", notification).has_value();
}

bool notify_until_shown(Program& program, const std::string& email, Json notification, const std::string& shown,
                        int tries) {
    for (int i = 0; i < tries; ++i) {
        if (!stream_open(program, email) || !push_notification(email, notification)) return false;
        if (wait_for(program, shown, 5000)) return true;
    }
    return false;
}

bool wait_for(Program& program, const std::string& condition, int timeout_ms) {
    return page_true(program, "Boolean(" + condition + ")", timeout_ms);
}

void pause(int ms) {
    wait_until([] { return false; }, ms);
}

std::string page_path(Program& program) {
    auto value = program.evaluate("location.pathname + location.search", 5000);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string page_text(Program& program, const std::string& selector) {
    auto value = program.evaluate("document.querySelector(" + js_string(selector) + ")?.textContent ?? ''");
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool navigate(Program& program, const std::string& path) {
    return program.devtools("Page.navigate", Json{{"url", kAppOrigin + path}}).has_value();
}

bool open_page(Program& program, const std::string& path) {
    program.evaluate("window.__previousDocument = true", 5000);
    if (!navigate(program, path)) return false;
    return wait_for(program, "!window.__previousDocument && window.__NORVANTA__ && document.readyState === 'complete'");
}

bool go_inside(Program& program, const std::string& route) {
    program.evaluate("history.pushState({}, '', " + js_string(route) +
                     "); dispatchEvent(new PopStateEvent('popstate')); true");
    static const std::string idle = read_page_script("web/tests/e2e/reactIdle.js");
    return !idle.empty() && wait_for(program, idle, 30000);
}

bool wait_for_react(Program& program, const std::string& selector, int timeout_ms, bool enabled) {
    return wait_for(program,
                    "(() => { const el = document.querySelector(" + js_string(selector) + "); return el && " +
                        (enabled ? "!el.disabled && " : "") +
                        "Object.keys(el).some(k => k.startsWith('__reactProps')); })()",
                    timeout_ms);
}

namespace {
std::string click_script(const std::string& selector) {
    return "(() => { const el = document.querySelector(" + js_string(selector) +
           "); if (!el) return false; el.click(); return true; })()";
}
}  // namespace

std::optional<Json> evaluate_as_user(Program& program, const std::string& expression) {
    auto result = program.devtools(
        "Runtime.evaluate",
        Json{{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}, {"userGesture", true}});
    if (!result || result->contains("exceptionDetails")) return std::nullopt;
    const Json& value = (*result)["result"];
    return value.contains("value") ? value["value"] : Json(nullptr);
}

int page_targets(Program& program) {
    auto targets = program.devtools("Target.getTargets", Json::object());
    if (!targets) return -1;
    int pages = 0;
    for (const auto& target : (*targets)["targetInfos"])
        if (target["type"] == "page") ++pages;
    return pages;
}

bool click(Program& program, const std::string& selector) {
    auto done = program.evaluate(click_script(selector));
    return done && *done == Json(true);
}

bool click_when_there(Program& program, const std::string& selector, int timeout_ms) {
    return page_true(program, click_script(selector), timeout_ms);
}

bool click_when_ready(Program& program, const std::string& selector) {
    return wait_for_react(program, selector, 20000, true) && click(program, selector);
}

std::optional<Box> still_box(Program& program, const std::string& element) {
    // The box is read again two frames later (or 100 ms, in a window that draws no frames), as a
    // browser driver waits for a stable element before it clicks; a page that is still laying out
    // (its data arriving, a toast making room) would move the element between the reading of its
    // place and the press, which then lands beside it.
    const std::string still =
        "(async () => { const el = (" + element +
        "); if (!el) return null; "
        "const frame = () => new Promise(r => { requestAnimationFrame(() => r()); setTimeout(r, 100); }); "
        "const a = el.getBoundingClientRect(); await frame(); await frame(); "
        "const b = el.getBoundingClientRect(); "
        "if (!b.width || !b.height || a.x !== b.x || a.y !== b.y || a.width !== b.width || a.height !== b.height) "
        "return null; return [b.x, b.y, b.width, b.height]; })()";
    std::optional<Json> found;
    if (!wait_until(
            [&] {
                found = program.evaluate(still, 5000);
                return found && found->is_array() && found->size() == 4;
            },
            20000))
        return std::nullopt;
    return Box{(*found)[0].get<double>(), (*found)[1].get<double>(), (*found)[2].get<double>(),
               (*found)[3].get<double>()};
}

bool mouse_click(Program& program, const std::string& selector) {
    const std::string element = "document.querySelector(" + js_string(selector) + ")";
    // An exported page shows its elements before its interface has started; a click then lands
    // on an element with no handler yet and is lost.
    if (!wait_for(program, element +
                               " && (document.documentElement.dataset.norvantaStarted === '1' || "
                               "!location.href.startsWith('" +
                               kAppOrigin + "'))"))
        return false;
    auto box = still_box(program, element);
    if (!box) return false;
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        if (!program.devtools("Input.dispatchMouseEvent", Json{{"type", type},
                                                               {"x", box->centre_x()},
                                                               {"y", box->centre_y()},
                                                               {"button", "left"},
                                                               {"clickCount", 1}}))
            return false;
    }
    return true;
}

bool fill(Program& program, const std::string& selector, const std::string& value) {
    auto done = program.evaluate(
        "(() => { const el = document.querySelector(" + js_string(selector) +
        "); if (!el) return false; const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "
        "'value').set; set.call(el, " +
        js_string(value) + "); el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()");
    return done && *done == Json(true);
}

bool set_window_size(Program& program, int width, int height, int mobile_below) {
    return program
        .devtools(
            "Emulation.setDeviceMetricsOverride",
            Json{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < mobile_below}})
        .has_value();
}

std::string screenshot_folder() {
    const char* folder = std::getenv("NORVANTA_E2E_SCREENSHOTS");
    if (!folder || !*folder) return {};
    QDir().mkpath(QString::fromLocal8Bit(folder));
    return folder;
}

::testing::AssertionResult save_screenshot(Program& program, const std::string& path) {
    auto shot = program.devtools("Page.captureScreenshot", Json{{"format", "png"}});
    if (!shot || !shot->contains("data")) return ::testing::AssertionFailure() << "no screenshot for " << path;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot write " << path;
    file.write(QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())));
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shoot(Program& program, int width, int height, const std::string& path, int settle_ms,
                                 int mobile_below) {
    if (!set_window_size(program, width, height, mobile_below))
        return ::testing::AssertionFailure() << "the window was not sized to " << width << "x" << height;
    pause(settle_ms);
    return save_screenshot(program, path);
}

std::string shot_path(const std::string& folder, const std::string& name, const std::string& locale, int width,
                      int height) {
    return folder + "/window-" + name + "-" + locale + "-" + std::to_string(width) + "x" + std::to_string(height) +
           ".png";
}

bool choose_language(Program& program, const std::string& button) {
    const std::string shown = "(" + button + ").getAttribute('aria-pressed') === 'true'";
    for (int attempt = 0; attempt < 3; ++attempt) {
        program.evaluate("(() => { const b = " + button +
                         "; if (b.getAttribute('aria-pressed') !== 'true') b.click(); return true; })()");
        if (wait_for(program, shown, 5000)) return true;
    }
    return false;
}

}  // namespace e2e
