// Signing in through the window's own sign-in page. Use:
//   ASSERT_TRUE(sign_in_with_form(program, email, password, "en-US"));   // lands on "/today" (or "/onboarding")
//   ASSERT_TRUE(attach_and_sign_in(program, email, kSeedPassword, locale));  // a fresh program: attach first
// The account must exist first (seed it with seed() and seed_account() from seed.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "page_driver.h"
#include "seed.h"

namespace e2e {

// Sets `locale` as the visitor's language, opens "/login/", fills and submits the form once the
// page's script owns it, and waits for "/today" (or "/onboarding" for an account that has not
// finished it).
::testing::AssertionResult sign_in_with_form(Program& program, const std::string& email, const std::string& password,
                                             const std::string& locale = "en-US");

// Waits for the window's page of a program just started, then signs in as sign_in_with_form does;
// a failure carries what the program wrote to its error stream.
::testing::AssertionResult attach_and_sign_in(Program& program, const std::string& email, const std::string& password,
                                              const std::string& locale = "en-US");

}  // namespace e2e
