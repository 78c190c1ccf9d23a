// Signing in through the window's own sign-in page. Use:
//   ASSERT_TRUE(sign_in_with_form(program, email, password, "en-US"));   // lands on "/today"
// The account must exist first (seed it with control("POST", "/seed", ...) from cloud_service.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace e2e {

// A page expression as a JavaScript string literal.
std::string js_string(const std::string& text);

// Pumps until the page expression is true (a boolean), or `timeout_ms` passed.
bool page_true(Program& program, const std::string& expression, int timeout_ms);

// Sets `locale` as the visitor's language, opens "/login/", fills and submits the form once the
// page's script owns it, and waits for "/today".
::testing::AssertionResult sign_in_with_form(Program& program, const std::string& email, const std::string& password,
                                             const std::string& locale = "en-US");

}  // namespace e2e
