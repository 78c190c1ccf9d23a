#include "sign_in.h"

namespace e2e {

::testing::AssertionResult sign_in_with_form(Program& program, const std::string& email, const std::string& password,
                                             const std::string& locale) {
    program.evaluate("localStorage.setItem('kelvra-app-web:pre-auth-locale:v1', " + js_string(locale) + "); true");
    // A new document (not the one still showing, which may be a sign-in form on its way out).
    if (!open_page(program, "/login/"))
        return ::testing::AssertionFailure()
               << "the sign-in page did not load: " << program.evaluate("location.href").value_or(Json());
    // The exported page shows the form before the script runs; wait until the script owns it.
    if (!wait_for_react(program, "[data-testid=login-submit]", 30000))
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
    // A signed-in person lands on Today, or on onboarding while their account has not finished it.
    if (!page_true(program, "['/today', '/onboarding'].includes(location.pathname)", 30000))
        return ::testing::AssertionFailure() << "still at " << program.evaluate("location.href").value_or(Json());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult attach_and_sign_in(Program& program, const std::string& email, const std::string& password,
                                              const std::string& locale) {
    if (!program.attach())
        return ::testing::AssertionFailure() << "the window's page did not come up: " << program.error_output();
    auto signed_in = sign_in_with_form(program, email, password, locale);
    if (!signed_in) return signed_in << " " << program.error_output();
    return signed_in;
}

}  // namespace e2e
