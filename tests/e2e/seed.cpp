#include "seed.h"

#include "cloud_service.h"
#include "page_driver.h"

namespace e2e {

Json seed_account(const std::string& email, const std::string& locale, const std::string& today_view,
                  const Json& more_preferences) {
    Json preferences = {{"ui_locale", locale}, {"content_locale", locale}, {"today_entry_view_preference", today_view}};
    preferences.update(more_preferences);
    return {{"email", email}, {"password", kSeedPassword}, {"display_name", "Mia"}, {"preferences", preferences}};
}

std::optional<Json> seed(const Json& body, const std::string& kind) {
    auto seeded = control("POST", "/seed", body);
    if (!seeded) return std::nullopt;
    if (!kind.empty() && (!seeded->contains(kind) || (*seeded)[kind].empty())) return std::nullopt;
    return seeded;
}

std::string seeded_id(const Json& seeded, const std::string& kind, size_t index) {
    return seeded[kind][index]["id"].get<std::string>();
}

int seed_third_party(const std::string& provider, const std::string& email, const std::string& display_name) {
    Json body = {{"provider", provider}, {"email", email}};
    if (!display_name.empty()) body["display_name"] = display_name;
    return cloud_request("POST", "/__control/third-party", norvanta::to_json_text(body)).status;
}

int register_in_page(Program& program, const std::string& email, const std::string& display_name,
                     const std::string& locale) {
    const std::string locale_header = locale.empty() ? "" : ", \"x-zolmet-ui-locale\": " + js_string(locale);
    // The page's own start may fetch a new CSRF token between ours and the request (the cookie then
    // no longer matches): a refusal for that is tried again with a fresh token, as no account was made.
    auto status = program.evaluate(R"((async () => {
  const base = "http://127.0.0.1:5066/api/v1";
  for (let attempt = 0; ; attempt++) {
  const csrf = (await (await fetch(base + "/auth/csrf", { credentials: "include" })).json()).csrf_token;
  const res = await fetch(base + "/auth/register", {
    method: "POST",
    credentials: "include",
    headers: { "content-type": "application/json", "x-csrf-token": csrf)" +
                                   locale_header + R"( },
    body: JSON.stringify({ email: )" +
                                   js_string(email) + R"(, password: )" + js_string(kSeedPassword) +
                                   R"(, display_name: )" + js_string(display_name) + R"( }),
  });
  const refused = res.status === 403 && (await res.clone().json().catch(() => ({}))).detail === "csrf_failed";
  if (!refused || attempt >= 2) return res.status;
  await new Promise((resolve) => setTimeout(resolve, 300));
  }
})())");
    return status && status->is_number_integer() ? status->get<int>() : -1;
}

}  // namespace e2e
