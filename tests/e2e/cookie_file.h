// The web engine's cookie file of a sandboxed run, as the http suites write it before a launch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// The folder of the engine's profile in the sandbox's home; its cookie file is "Cookies".
std::string profile_folder(const Sandbox& sandbox);

// A cookie file for 127.0.0.1 in `folder`, as none was there: the session cookie (value "good")
// and `more` cookies named c1, c2, ... (persistent, path "/").
::testing::AssertionResult write_cookie_file(const std::string& folder, int more);

struct CookieRow {
    std::string host, name, value;
};

// Copies of the row named `model` in the engine's cookie file, with host, name and value
// replaced (the engine's other columns as the model has them).
::testing::AssertionResult add_cookie_rows(const std::string& file, const std::string& model,
                                           const std::vector<CookieRow>& rows);

}  // namespace e2e
