/*
 * Fixture that runs one program at a time in a sandbox both made on demand: launch() starts the
 * program and waits on attach(), program() hands it out, and next_run() drops both.
 */
#include "in_window.h"

#include <stdexcept>

namespace e2e {

void InWindow::SetUp() { ensure_qt(); }

void InWindow::TearDown() { next_run(); }

::testing::AssertionResult InWindow::start_cloud() {
    if (cloud_.start()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the development cloud service did not come up on 127.0.0.1:" << kCloudPort;
}

Sandbox& InWindow::sandbox() {
    // Made on first use, so a test can put files under its root before launch() and the program
    // gets that same sandbox.
    if (!sandbox_) sandbox_ = std::make_unique<Sandbox>();
    return *sandbox_;
}

Program& InWindow::start(Program::Options options) {
    // Assignment alone would construct the new program while the old one still existed on the same
    // sandbox.
    program_.reset();
    program_ = std::make_unique<Program>(sandbox(), std::move(options));
    return *program_;
}

::testing::AssertionResult InWindow::launch(Program::Options options) {
    Program& started = start(std::move(options));
    if (started.attach()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window's page did not come up: " << started.error_output();
}

::testing::AssertionResult InWindow::launch_signed_in(const std::string& email, const std::string& locale,
                                                      Program::Options options) {
    return attach_and_sign_in(start(std::move(options)), email, kSeedPassword, locale);
}

Program& InWindow::program() {
    if (!program_) throw std::logic_error("no program: launch() first");
    return *program_;
}

void InWindow::next_run() {
    // Program first: it was started on this sandbox.
    program_.reset();
    sandbox_.reset();
}

}  // namespace e2e
