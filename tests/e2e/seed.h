// Accounts and their data for in-window suites, put into the development cloud service through its
// control routes or, for a new account, through the page's own API. Use:
//   const std::string email = unique_email("window-today");
//   auto seeded = seed(Json{{"users", Json::array({seed_account(email, "fr-FR")})}, {"tasks", ...}}, "tasks");
//   const std::string first = seeded_id(*seeded, "tasks");
//   ASSERT_EQ(seed_third_party("google", email), 200);
//   ASSERT_EQ(register_in_page(program, email, "Ada"), 201);
#pragma once

#include <optional>
#include <string>

#include "harness.h"

namespace e2e {

// The password of every seeded account.
inline constexpr const char* kSeedPassword = "calm-pace-42";

// One account for the seed route: display name "Mia", `locale` for the interface and the content,
// `today_view` as its Today view; `more_preferences` adds to its preferences.
Json seed_account(const std::string& email, const std::string& locale, const std::string& today_view = "default",
                  const Json& more_preferences = Json::object());

// Seeds `body`; the service's answer, or nullopt when it failed or (with `kind`) holds no item of
// that kind.
std::optional<Json> seed(const Json& body, const std::string& kind = {});

// The id of item `index` of `kind` in a seed answer.
std::string seeded_id(const Json& seeded, const std::string& kind, size_t index = 0);

// Has the service's third-party provider ("google", "apple") answer for `email` next; the HTTP
// status (0 when no answer).
int seed_third_party(const std::string& provider, const std::string& email, const std::string& display_name = {});

// Registers a new account from inside the window's page, so its session belongs to the window
// (the HTTP module shares the engine's cookies); `locale`, when given, is sent as the interface
// language. The HTTP status, or -1 when the page did not answer.
int register_in_page(Program& program, const std::string& email, const std::string& display_name,
                     const std::string& locale = {});

}  // namespace e2e
