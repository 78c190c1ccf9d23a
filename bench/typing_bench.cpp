// Typing into a Today text view of 10,000 lines in the program's window, with the journal writing
// the draft (as the program runs) and without it (the page's journal commands answered at once,
// unsent: no draft turned into the command's text, nothing for the program to take in or write),
// in alternating rounds. Keys come through the engine's input at a person's pace, in words with a
// pause after each, so that the journal's write (100 ms after the last key) falls between keys as
// it does for a person. Printed per side, over every key: the delay from the key sent to the page's
// key handler, and from the event's own time stamp to the handler; and the page's Event Timing
// entries (PerformanceObserver, type "event", durationThreshold 16): how many events took 16 ms or
// more, and their input delay (processingStart - startTime) and duration. Nothing is asserted.
#include "bench/typing_bench.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "cloud_service.h"
#include "harness.h"
#include "own_display.h"
#include "page_driver.h"
#include "seed.h"
#include "sign_in.h"
#include "text_editor.h"

namespace norvanta::bench {

namespace {

using e2e::Json;

// Each with three steps: 10,000 lines (BENCH_TYPING_TASKS gives another number).
const int kTasks = std::getenv("BENCH_TYPING_TASKS") ? std::atoi(std::getenv("BENCH_TYPING_TASKS")) : 2500;
constexpr int kRounds = 4;  // per side, alternating
constexpr int kWords = 12;  // per round
constexpr const char* kWord = "garden";
constexpr int kKeyGapMs = 70;      // between the keys of a word
constexpr int kWordPauseMs = 180;  // after each word (the journal writes 100 ms after the last key)

double epoch_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double at(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

struct Side {
    std::vector<double> sent_to_handler;   // ms, every key
    std::vector<double> stamp_to_handler;  // ms, every key
    std::vector<double> slow_input_delay;  // ms, Event Timing entries of 16 ms or more
    std::vector<double> slow_duration;
    int keys = 0;
};

// What the page records: each key's handler time and the event's time stamp (both on the epoch's
// clock), and the Event Timing entries of 16 ms or more.
const char* const kRecorder = R"((() => {
  window.__typing = { keys: [], slow: [] };
  addEventListener('keydown', (e) => {
    if (e.key.length !== 1) return;
    window.__typing.keys.push({ handler: performance.timeOrigin + performance.now(),
                                stamp: performance.timeOrigin + e.timeStamp });
  }, true);
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      window.__typing.slow.push({ name: e.name, delay: e.processingStart - e.startTime, duration: e.duration });
  }).observe({ type: 'event', durationThreshold: 16 });
  return typeof PerformanceEventTiming === 'function';
})())";

// The journal's commands answered at once and unsent, or sent again as the program does.
std::string journal_switch(bool on) {
    return on ? "(() => { const core = window.__NORVANTA__.core; if (core.__real) core.invoke = core.__real; return "
                "true; "
                "})()"
              : "(() => { const core = window.__NORVANTA__.core; core.__real = core.__real || core.invoke; "
                "core.invoke = (cmd, args) => cmd === 'journal_put' || cmd === 'journal_confirm' ? "
                "Promise.resolve(null) : core.__real(cmd, args); return true; })()";
}

// A key pressed and released through the engine's input (as the window's own key events reach
// the page: from the browser's side, on the program's GUI thread). Keys sent to the X server of a
// display of the bench's own did not reach this window's page (keys typed the same way in the
// in-window cases do); the engine's input goes the same way from the browser's side onward.
void key(e2e::Program& program, char c) {
    const std::string text(1, c);
    const bool space = c == ' ';
    const int code = space ? 32 : std::toupper(static_cast<unsigned char>(c));
    program.devtools("Input.dispatchKeyEvent", Json{{"type", "keyDown"},
                                                    {"key", text},
                                                    {"code", space ? "Space" : "Key" + std::string(1, char(code))},
                                                    {"text", text},
                                                    {"unmodifiedText", text},
                                                    {"windowsVirtualKeyCode", code}});
    program.devtools("Input.dispatchKeyEvent", Json{{"type", "keyUp"}, {"key", text}, {"windowsVirtualKeyCode", code}});
}

}  // namespace

int typing_bench_child() {
    using namespace e2e;
    CloudService cloud;
    if (!cloud.start()) {
        std::printf("typing: the development cloud service did not come up on port %d\n", kCloudPort);
        return 1;
    }
    const std::string email = unique_email("bench-typing");
    Json tasks = Json::array();
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back({{"user", email},
                         {"title", "Task " + std::to_string(i) + " of the long list"},
                         {"status", "active"},
                         {"steps", Json::array({{{"title", "First step of " + std::to_string(i)}},
                                                {{"title", "Second step of " + std::to_string(i)}},
                                                {{"title", "Third step of " + std::to_string(i)}}})}});
    auto seeded = seed(Json{{"users", Json::array({seed_account(email, "en-US")})}, {"tasks", tasks}}, "tasks");
    if (!seeded) {
        std::printf("typing: the account could not be seeded\n");
        return 1;
    }
    OwnDisplay display;  // the window apart from any other on the machine's display
    if (!display.ok()) {
        std::printf("typing: no display of its own\n");
        return 1;
    }
    Sandbox sandbox;
    Program program(sandbox, {{}, {display.env_entry()}});
    if (!attach_and_sign_in(program, email, kSeedPassword) || !set_window_size(program, 1280, 800) ||
        !open_page(program, "/today/?taskView=text") ||
        !page_true(program,
                   "!!document.querySelector('.cm-content') && "
                   "document.querySelector('[data-testid=checklist-text-mode]')?.dataset.saveState === 'idle'",
                   120000)) {
        std::printf("typing: the text view did not open: %s\n", program.error_output().c_str());
        return 1;
    }
    if (!program.evaluate(kRecorder).value_or(Json(false)).get<bool>()) {
        std::printf("typing: the page has no Event Timing\n");
        return 1;
    }
    // The caret at the end of the first task's last step: each round types a new step under it.
    if (!click_line_end(program, "Third step of 0")) {
        std::printf("typing: no line to type after\n");
        return 1;
    }
    Side sides[2];  // 0: without the journal, 1: with it
    for (int round = 0; round < 2 * kRounds; ++round) {
        const bool journal = round % 2 == 0;
        program.evaluate(journal_switch(journal));
        program.evaluate("window.__typing.keys = []; window.__typing.slow = []; true");
        std::vector<double> sent;
        press_enter(program);
        for (int w = 0; w < kWords; ++w) {
            for (const char* c = kWord; *c; ++c) {
                sent.push_back(epoch_ms());
                key(program, *c);
                ::usleep(kKeyGapMs * 1000);
            }
            sent.push_back(epoch_ms());
            key(program, ' ');
            ::usleep(kWordPauseMs * 1000);
        }
        // Every key handled, and the text view's save done, before the next round.
        const std::size_t expected = sent.size();
        page_true(program, "window.__typing.keys.length >= " + std::to_string(expected), 30000);
        page_true(program,
                  "['idle', 'saved'].includes(document.querySelector('[data-testid=checklist-text-mode]')?.dataset."
                  "saveState)",
                  60000);
        const Json got = program.evaluate("window.__typing").value_or(Json());
        Side& side = sides[journal ? 1 : 0];
        const Json keys = got.value("keys", Json::array());
        for (std::size_t i = 0; i < keys.size() && i < sent.size(); ++i) {
            side.sent_to_handler.push_back(keys[i].value("handler", 0.0) - sent[i]);
            side.stamp_to_handler.push_back(keys[i].value("handler", 0.0) - keys[i].value("stamp", 0.0));
        }
        side.keys += int(keys.size());
        if (keys.empty()) {
            std::printf(
                "typing: no key reached the page (focus: %s)\n",
                program
                    .evaluate("document.hasFocus() + ' ' + document.activeElement?.outerHTML.slice(0, 80) + "
                              "' ' + location.href + ' typed: ' + [...document.querySelectorAll('.cm-line')].map(l => "
                              "l.textContent).join('|').includes('garden') + ' ' + JSON.stringify(window.__typing)"
                              ".slice(0, 300))")
                    .value_or(Json())
                    .dump()
                    .c_str());
            return 1;
        }
        for (const Json& e : got.value("slow", Json::array())) {
            side.slow_input_delay.push_back(e.value("delay", 0.0));
            side.slow_duration.push_back(e.value("duration", 0.0));
        }
    }
    std::printf(
        "typing into the Today text view (%d task and step lines), %d rounds per side of %d words at %d ms a "
        "key and %d ms after each word:\n",
        4 * kTasks, kRounds, kWords, kKeyGapMs, kWordPauseMs);
    for (int s = 0; s < 2; ++s) {
        const Side& side = sides[s];
        std::printf(
            "  %s: %d keys; key sent to handler p50 %.1f p99 %.1f max %.1f ms; event stamp to handler p50 %.1f p99 "
            "%.1f max %.1f ms; events of 16 ms or more: %zu, input delay max %.1f ms, duration p50 %.0f max %.0f ms\n",
            s ? "with the journal   " : "without the journal", side.keys, at(side.sent_to_handler, 0.5),
            at(side.sent_to_handler, 0.99), at(side.sent_to_handler, 1), at(side.stamp_to_handler, 0.5),
            at(side.stamp_to_handler, 0.99), at(side.stamp_to_handler, 1), side.slow_input_delay.size(),
            at(side.slow_input_delay, 1), at(side.slow_duration, 0.5), at(side.slow_duration, 1));
    }
    return 0;
}

}  // namespace norvanta::bench
