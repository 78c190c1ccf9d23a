// The local-runtime section of the settings page ("/settings/local-runtime/", en-US), driven as a
// person does on a busy machine. The section reads the agent service within fixed time limits, so
// a read that ran out of time shows the section as unavailable until "Check again" is pressed; an
// action that failed says so in a toast for a few seconds and is pressed again. A press only
// proves the button was there: these helpers wait for what the press should bring and press
// again while it has not come. Use:
//   ASSERT_TRUE(start_service_in_page(program));             // or stop_service_in_page
//   ASSERT_TRUE(pair_in_page(program, "Approval desk"));   // the badge reads "Paired"
#pragma once

#include <gtest/gtest.h>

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

}  // namespace e2e
