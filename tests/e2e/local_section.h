// The local-runtime section of the settings page ("/settings/local-runtime/", en-US), driven as a
// person does on a busy machine. The section reads the agent service within fixed time limits, so
// a read that ran out of time shows the section as unavailable until "Check again" is pressed; an
// action that failed says so in a toast for a few seconds and is pressed again. A press only
// proves the button was there: these helpers wait for what the press should bring and press
// again while it has not come. Use:
//   ASSERT_TRUE(start_service_in_page(program));             // or stop_service_in_page
//   ASSERT_TRUE(pair_in_page(program, "Approval desk"));   // the badge reads "Paired"
// A run with the agent service, its home of its own, signed up on the section:
//   LocalAgentHome home(sandbox());
//   ASSERT_TRUE(launch(home.options()));
//   ASSERT_TRUE(sign_up_on_section(program(), "approvals", "Approval Tester"));
//   ...
//   stop_local_agent(program());                             // what every such test ends with
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>

#include "harness.h"
#include "page_driver.h"

namespace e2e {

// Presses "Start" until the service label reads "Running".
::testing::AssertionResult start_service_in_page(Program& program, int timeout_ms = 120000);

// Presses "Stop" until the service label reads "Stopped".
::testing::AssertionResult stop_service_in_page(Program& program, int timeout_ms = 120000);

// Types `name` as the device name and presses the pair button until the badge reads "Paired"; a
// failure names the toasts seen and what the page shows.
::testing::AssertionResult pair_in_page(Program& program, const std::string& name, int timeout_ms = 120000);

// The agent service's home of one run (<sandbox>/agent-home) with a port of its own, so that the
// agent services of other runs on this machine do not answer for this one. At its end the service
// this home started (the one its runtime.json names) is ended, so that a failed test leaves none.
class LocalAgentHome {
public:
    explicit LocalAgentHome(const Sandbox& sandbox);
    ~LocalAgentHome();
    LocalAgentHome(const LocalAgentHome&) = delete;
    LocalAgentHome& operator=(const LocalAgentHome&) = delete;

    const std::string& path() const { return path_; }
    // The pid of the service this home started, as its runtime.json names it; 0 while none runs.
    pid_t service_pid() const;
    // The program's options: this home, `lang` as its language, the service's test hooks when asked.
    Program::Options options(const std::string& lang = "en_US.UTF-8", bool test_hooks = false) const;

private:
    std::string path_;
};

// Signs up a new account (an address tagged `tag`, `display_name`) from the window's page with
// `locale` as its language, and opens the section.
::testing::AssertionResult sign_up_on_section(Program& program, const std::string& tag, const std::string& display_name,
                                              const std::string& locale = "en-US");

// Asks the program to stop the agent service.
void stop_local_agent(Program& program);

}  // namespace e2e
