// The in-window harness itself: a process the program started and did not end fails the test that
// left it running, even when everything else in that test passed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "harness.h"
#include "own_display.h"
#include "stand_in_opener.h"

using namespace e2e;

namespace {

// A run whose system opener (started by the program for an outside address a person's click
// opens) leaves a process of its own running; the sandbox ends with it.
void run_that_leaves_a_process() {
    OwnDisplay display;
    Sandbox sandbox;
    StandInOpener opener(sandbox, "sleep 600 </dev/null >/dev/null 2>&1 &");
    Program program(sandbox, {{}, {opener.path_entry(), display.env_entry()}});
    // Whatever keeps the run from leaving its process fails the test in its own words, not as a
    // leak that went unseen.
    if (!display.ok() || !program.attach()) {
        ADD_FAILURE() << "the program did not start on its display: " << program.error_output();
        return;
    }
    // The button is drawn (two frames) before the X server's click comes, which a busy machine
    // could otherwise deliver to the page as it was; a click that still reached nothing is given
    // once more.
    program.evaluate(
        "new Promise((done) => { const b = document.createElement('button'); b.id = 'leave';"
        " b.style = 'position:fixed;left:20px;top:20px;width:120px;height:48px;z-index:2147483647';"
        " b.onclick = () => window.open('https://example.org/'); document.body.appendChild(b);"
        " requestAnimationFrame(() => requestAnimationFrame(() => done(true))); })");
    for (int press = 0; press < 2 && opener.opened() == 0; ++press) {
        display.click(program, "#leave");
        wait_until([&] { return opener.opened() >= 1; }, 15000);
    }
    if (opener.opened() == 0) ADD_FAILURE() << "the click never reached the system opener: nothing was left running";
}

}  // namespace

TEST(SandboxLeaks, AProcessTheProgramLeftRunningFailsTheTest) {
    ensure_qt();
    EXPECT_NONFATAL_FAILURE(run_that_leaves_a_process(), "left running from");
}
