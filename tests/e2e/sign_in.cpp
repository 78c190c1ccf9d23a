#include "sign_in.h"

namespace e2e {

std::string js_string(const std::string& text) { return norvanta::to_json_text(Json(text)); }

bool page_true(Program& program, const std::string& expression, int timeout_ms) {
    return wait_until(
        [&] {
            auto value = program.evaluate(expression, 5000);
            return value && value->is_boolean() && value->get<bool>();
        },
        timeout_ms);
}

::testing::AssertionResult sign_in_with_form(Program& program, const std::string& email, const std::string& password,
                                             const std::string& locale) {
    program.evaluate("localStorage.setItem('kelvra-app-web:pre-auth-locale:v1', " + js_string(locale) + "); true");
    program.devtools("Page.navigate", Json{{"url", "norvanta-app://localhost/login/"}});
    // The exported page shows the form before the script runs; wait until the script owns it.
    if (!page_true(program,
                   "(() => { const el = document.querySelector('[data-testid=login-submit]');"
                   " return !!el && Object.keys(el).some(k => k.startsWith('__reactProps')); })()",
                   30000))
        return ::testing::AssertionFailure()
               << "no sign-in form at " << program.evaluate("location.href").value_or(Json()) << ": "
               << program.evaluate("document.body.innerHTML.slice(0, 1500)").value_or(Json());
    const std::string fill =
        "(() => { const set = (sel, v) => { const el = document.querySelector(sel);"
        " Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, v);"
        " el.dispatchEvent(new Event('input', { bubbles: true })); };"
        " set('#login-email', " +
        js_string(email) + "); set('#login-password', " + js_string(password) +
        ");"
        " document.querySelector('[data-testid=login-submit]').click(); return true; })()";
    program.evaluate(fill);
    if (!page_true(program, "location.pathname === '/today'", 30000))
        return ::testing::AssertionFailure() << "still at " << program.evaluate("location.href").value_or(Json());
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
