// The shared set-up of an in-window test: Qt, a sandbox with the run's own home and runtime folders,
// the development cloud service when the suite needs it, and the program with its page. Everything
// ends with the test: the program first, then its sandbox. Use:
//   class TodayInWindow : public InWindow {};
//   TEST_F(TodayInWindow, SignIn) {
//       ASSERT_TRUE(start_cloud());                              // a DEVELOPMENT_API suite
//       ASSERT_TRUE(launch_signed_in(email, "fr-FR"));           // attached, on "/today"
//       ASSERT_TRUE(click_when_there(program(), "[data-testid=row-title]"));
//   }
//   use_own_agent_port(sandbox()); ASSERT_TRUE(launch({{}, {{"NORVANTA_LOG", "info"}}}));
//   for (auto locale : kLocales) { next_run(); ASSERT_TRUE(launch_signed_in(email, locale)); ... }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud_service.h"
#include "harness.h"
#include "page_driver.h"
#include "seed.h"
#include "sign_in.h"

namespace e2e {

class InWindow : public ::testing::Test {
protected:
    void SetUp() override;
    // Ends the program and removes the sandbox before the members of a derived fixture go.
    void TearDown() override;

    // Uses the development cloud service already listening, else starts one for this test.
    ::testing::AssertionResult start_cloud();

    // This run's sandbox, made on first use.
    Sandbox& sandbox();

    // Starts the program in the sandbox and waits for its page; a failure carries what the program
    // wrote to its error stream.
    ::testing::AssertionResult launch(Program::Options options = {});

    // Starts the program and signs in as `email` (the seeded password) with `locale` through the
    // sign-in page; lands on "/today".
    ::testing::AssertionResult launch_signed_in(const std::string& email, const std::string& locale = "en-US",
                                                Program::Options options = {});

    // The program of the last launch.
    Program& program();

    // Ends the program and removes its sandbox, for a test that needs a fresh run (one per language).
    void next_run();

private:
    Program& start(Program::Options options);

    CloudService cloud_;
    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<Program> program_;
};

}  // namespace e2e
