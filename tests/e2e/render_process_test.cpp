// The page's render process: when it ends (a crash, a kill) the window starts the page again, and a
// page that keeps ending it gets a plain error page instead; a page that asks for new windows in a
// loop neither ends it nor reaches the system's opener more than once for one click, and never
// without one. The system's opener is a stand-in `xdg-open` first on PATH that writes down what it
// is given.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "in_window.h"
#include "own_display.h"
#include "processes.h"
#include "stand_in_opener.h"

using namespace e2e;

namespace {

// The render processes the program started (they run under the engine's zygote, below the program).
std::set<long long> render_processes(long long program) {
    std::set<long long> renderers;
    for (const ProcessEntry& entry : descendants_of(pid_t(program), list_processes()))
        if (entry.command.find("--type=renderer") != std::string::npos) renderers.insert(entry.pid);
    return renderers;
}

// Marks the document the window shows now, so that a new one is told from it.
void mark_document(Program& program) { program.evaluate("window.__markedDocument = true", 5000); }

// What the window shows, for a failure's message.
std::string shown(Program& program) {
    auto value = program.evaluate(
        "[location.href, document.readyState, String(window.__markedDocument), typeof window.__NORVANTA__].join(' ')",
        5000);
    return value ? value->dump() : "(no answer)";
}

// Waits until the window shows a new document of the app, with its page API, at `path` (in the new
// page the window got).
bool page_started_again(Program& program, const std::string& path) {
    if (!program.reattach()) return false;
    return wait_for(program,
                    "!window.__markedDocument && window.__NORVANTA__ && document.readyState === 'complete' && "
                    "location.pathname + location.search === " +
                        js_string(path),
                    60000);
}

// Ends the page's render process the way `how` names: "crash" (the engine's own crash of the
// renderer) or "kill" (SIGKILL to every render process of the program).
bool end_renderer(Program& program, const std::string& how) {
    if (how == "crash") {
        // The renderer ends before it can answer, so no answer is expected here.
        program.devtools("Page.crash", Json::object(), 3000);
        return true;
    }
    const std::set<long long> renderers = render_processes(program.pid());
    for (long long pid : renderers) ::kill(pid_t(pid), SIGKILL);
    return !renderers.empty();
}

}  // namespace

class RenderProcess : public InWindow {};

TEST_F(RenderProcess, AnEndedRendererStartsThePageAgainInTheWindow) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    const std::string path = page_path(program);
    for (const std::string how : {"crash", "kill"}) {
        mark_document(program);
        ASSERT_TRUE(end_renderer(program, how)) << how;
        ASSERT_TRUE(page_started_again(program, path)) << how << ": " << shown(program) << "\n"
                                                       << program.error_output();
        // The new document has the bridge again.
        EXPECT_EQ(program.invoke("greet", {{"name", "Ada"}}),
                  (Json{{"ok", true}, {"value", "Hello, Ada! Welcome to Norvanta!"}}))
            << how;
        EXPECT_EQ(page_targets(program), 1) << how;
    }
    EXPECT_TRUE(program.running());
}

TEST_F(RenderProcess, APageThatKeepsEndingItsRendererGetsAPlainErrorPage) {
    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    const std::string path = page_path(program);
    const std::string error_page = "document.body && document.body.innerText.includes('stopped working')";
    // Each end in a row brings back the page with its page API, until the window gives up on it:
    // at the fourth end at the latest (sooner only when a restart came back without the API).
    bool gave_up = false;
    for (int end = 1; end <= 4 && !gave_up; ++end) {
        mark_document(program);
        end_renderer(program, "crash");
        // A new page in the window, or the error page in the old one.
        ASSERT_TRUE(wait_until(
            [&] {
                if (program.reattach_if_new()) return true;
                auto shown = program.evaluate("!window.__markedDocument && (" + error_page + ")", 2000);
                return shown && *shown == Json(true);
            },
            60000))
            << "end " << end << ": " << shown(program) << "\n"
            << program.error_output();
        ASSERT_TRUE(wait_for(
            program,
            "!window.__markedDocument && document.readyState === 'complete' && ((" + error_page +
                ") || (window.__NORVANTA__ && location.pathname + location.search === " + js_string(path) + "))",
            60000))
            << "end " << end << ": " << shown(program) << "\n"
            << program.error_output();
        gave_up = program.evaluate("Boolean(" + error_page + ")") == Json(true);
        if (gave_up) EXPECT_NE(program.error_output().find("showing an error page"), std::string::npos);
    }
    ASSERT_TRUE(gave_up) << program.error_output();
    EXPECT_EQ(program.evaluate("typeof window.__NORVANTA__"), Json("undefined"));
    EXPECT_EQ(program.evaluate("location.protocol === 'norvanta-app:'"), Json(false));
    // It stays there.
    pause(2000);
    EXPECT_EQ(program.evaluate("Boolean(" + error_page + ")"), Json(true));
    EXPECT_TRUE(program.running());
}

class NewWindowGestures : public InWindow {
protected:
    OwnDisplay display_;  // the person's clicks come through its X server
};

TEST_F(NewWindowGestures, TwoHundredOpensFromOneClickReachTheOpenerOnceAndTheRendererLives) {
    StandInOpener opener(sandbox());
    ASSERT_TRUE(display_.ok());
    ASSERT_TRUE(launch({{}, {opener.path_entry(), display_.env_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    const std::string path = page_path(program);
    mark_document(program);
    ASSERT_TRUE(program.evaluate(R"JS((() => {
      const b = document.createElement('button');
      b.id = 'open-many';
      b.textContent = 'open';
      b.style = 'position:fixed;left:20px;top:20px;width:120px;height:48px;z-index:2147483647';
      window.__clicks = 0;
      window.__opened = [];
      b.addEventListener('click', () => {
        window.__clicks++;
        for (let i = 0; i < 200; i++) window.__opened.push(window.open('https://example.org/many?' + i) !== null);
      });
      document.body.appendChild(b);
      return true;
    })())JS"));
    // Two clicks as a person makes them: one opener call for each.
    for (int click = 1; click <= 2; ++click) {
        ASSERT_TRUE(display_.click(program, "#open-many")) << click << ": " << program.error_output();
        ASSERT_TRUE(wait_for(program, "window.__clicks === " + std::to_string(click), 20000))
            << click << ": " << program.error_output();
        ASSERT_TRUE(wait_until([&] { return opener.opened() >= click; }, 15000))
            << click << ": " << opener.log() << program.error_output();
    }
    // Late openings would show up here.
    pause(3000);
    EXPECT_EQ(opener.log(), "https://example.org/many?0\nhttps://example.org/many?0\n");
    // The same document still runs: its renderer never ended.
    EXPECT_EQ(program.evaluate("window.__markedDocument === true && window.__opened.filter(Boolean).length"), Json(2))
        << program.error_output();
    EXPECT_EQ(page_path(program), path);
    EXPECT_EQ(page_targets(program), 1);
}

TEST_F(NewWindowGestures, OpensWithoutAGestureReachNoOpener) {
    StandInOpener opener(sandbox());
    ForeignSite foreign;
    ASSERT_TRUE(launch({{}, {opener.path_entry()}}));
    Program& program = this->program();
    ASSERT_TRUE(open_page(program, "/welcome"));
    const std::string link =
        "(() => { const a = document.createElement('a'); a.target = '_blank'; a.href = "
        "'https://example.org/link'; document.body.appendChild(a); a.click(); a.remove(); })()";
    const std::string loop = "for (let i = 0; i < 60; i++) window.open('https://example.org/loop?' + i)";
    struct Case {
        std::string page;  // "" for the app's page
        std::string how;
    };
    for (const Case& c : {
             Case{"", "window.open('https://example.org/one')"},
             Case{"", loop},
             Case{"", link},
             Case{"", "window.open('/privacy')"},
             Case{foreign.url(), loop},
             Case{foreign.url(), link},
         }) {
        if (!c.page.empty()) {
            ASSERT_TRUE(program.devtools("Page.navigate", Json{{"url", c.page}}));
            ASSERT_TRUE(wait_for(program, "document.body && document.body.innerText.includes('elsewhere')"))
                << program.error_output();
        }
        mark_document(program);
        ASSERT_TRUE(program.evaluate(c.how + "; true")) << c.how;
        pause(1500);
        EXPECT_EQ(opener.log(), "") << c.page << " " << c.how;
        EXPECT_EQ(program.evaluate("window.__markedDocument === true"), Json(true)) << c.page << " " << c.how;
        EXPECT_EQ(page_targets(program), 1) << c.page << " " << c.how;
    }
}
