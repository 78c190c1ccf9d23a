// The sign-in pages in the program's window, against the development cloud service on
// 127.0.0.1:5066 (the address the development build may reach). A service already listening
// there is used as it is; otherwise one is started from cloud/ for this run.
#include <gtest/gtest.h>

#include "in_window.h"

using namespace e2e;

namespace {

bool seed_user(const std::string& email, const std::string& password) {
    return seed(Json{{"users", Json::array({Json{
                                   {"email", email}, {"password", password}, {"display_name", "Window Person"}}})}})
        .has_value();
}

class AuthPages : public InWindow {
protected:
    void SetUp() override {
        InWindow::SetUp();
        ASSERT_TRUE(start_cloud());
    }
};

}  // namespace

TEST_F(AuthPages, SignInFromAGuardedPageLandsOnToday) {
    const std::string email = unique_email("window");
    const std::string password = "window-pass-3";
    ASSERT_TRUE(seed_user(email, password));

    ASSERT_TRUE(launch());
    Program& program = this->program();

    // Signed out: the guarded page gives way to the sign-in page, with no next.
    ASSERT_TRUE(open_page(program, "/today"));
    ASSERT_TRUE(wait_for(program, "location.pathname === '/login'")) << page_path(program);
    EXPECT_EQ(page_path(program), "/login");

    // A wrong password: one message, still on the sign-in page.
    ASSERT_TRUE(wait_for_react(program, "[data-testid=login-submit]"));
    ASSERT_TRUE(fill(program, "#login-email", email));
    ASSERT_TRUE(fill(program, "#login-password", "not-the-password-1"));
    ASSERT_TRUE(click(program, "[data-testid=login-submit]"));
    ASSERT_TRUE(wait_for(program, "document.querySelector('[data-variant=destructive]')"));
    EXPECT_NE(page_text(program, "[data-variant=destructive]").find("Please check your email and password."),
              std::string::npos)
        << page_text(program, "[data-variant=destructive]");
    EXPECT_EQ(page_path(program), "/login");

    ASSERT_TRUE(fill(program, "#login-password", password));
    ASSERT_TRUE(click(program, "[data-testid=login-submit]"));
    // Onboarding of a seeded account is done, so the sign-in ends on Today.
    EXPECT_TRUE(wait_for(program, "location.pathname === '/today'", 30000))
        << page_path(program) << " " << page_text(program, "[data-variant=destructive]") << program.error_output();

    // The root page asks the onboarding status and moves on to Today as well.
    ASSERT_TRUE(open_page(program, "/"));
    EXPECT_TRUE(wait_for(program, "location.pathname === '/today'", 30000)) << page_path(program);
}

TEST_F(AuthPages, RegistrationStartsOnboarding) {
    ASSERT_TRUE(launch());
    Program& program = this->program();

    ASSERT_TRUE(open_page(program, "/register"));
    ASSERT_TRUE(wait_for_react(program, "[data-testid=register-submit]"));
    ASSERT_TRUE(fill(program, "#register-name", "New Person"));
    ASSERT_TRUE(fill(program, "#register-email", unique_email("window-new")));
    ASSERT_TRUE(fill(program, "#register-password", "abcdefgh"));
    ASSERT_TRUE(fill(program, "#register-confirm", "abcdefgh"));
    ASSERT_TRUE(click(program, "[data-testid=register-submit]"));
    ASSERT_TRUE(wait_for(program, "document.querySelector('[data-testid=register-error]')"));
    EXPECT_EQ(page_text(program, "[data-testid=register-error]"), "The password needs at least one number.");

    ASSERT_TRUE(fill(program, "#register-password", "abcdefg1"));
    ASSERT_TRUE(fill(program, "#register-confirm", "abcdefg1"));
    ASSERT_TRUE(click(program, "[data-testid=register-submit]"));
    EXPECT_TRUE(wait_for(program, "location.pathname === '/onboarding'", 30000))
        << page_path(program) << " " << page_text(program, "[data-testid=register-error]") << program.error_output();

    // A reset link without its token never asks the service.
    ASSERT_TRUE(open_page(program, "/reset-password"));
    EXPECT_TRUE(wait_for(program,
                         "document.querySelector('[data-testid=reset-error-text]')?.textContent === "
                         "'This reset link is not valid'"));
    // The whole page speaks English: no Chinese character is left on it but the language picker's
    // name of Chinese.
    EXPECT_TRUE(page_true(program,
                          "!/[\\u3400-\\u9fff]/.test(document.body.innerText.replace("
                          "document.querySelector('[data-testid=pre-auth-languages]')?.innerText ?? '', ''))",
                          5000))
        << page_text(program, "body");
}

// Screenshots of the signed-out pages in every language at the two window sizes, written to the
// folder named by NORVANTA_E2E_SCREENSHOTS (for looking at them; nothing is compared).
TEST_F(AuthPages, Screenshots) {
    const std::string folder = screenshot_folder();
    if (folder.empty()) GTEST_SKIP() << "set NORVANTA_E2E_SCREENSHOTS to a folder to take the pictures";

    ASSERT_TRUE(launch());
    Program& program = this->program();

    const std::vector<std::string> locales = {"en-US", "zh-CN", "fr-FR", "es-ES"};
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"login", "/login?next=%2Ftasks"},       {"register", "/register"},
        {"forgot-password", "/forgot-password"}, {"reset-password", "/reset-password"},
        {"verify-email", "/verify-email"},
    };
    for (size_t l = 0; l < locales.size(); ++l) {
        for (const auto& [name, path] : pages) {
            ASSERT_TRUE(open_page(program, path));
            ASSERT_TRUE(wait_for_react(program, "#theme-toggle")) << name;
            // The language buttons, in the order of the locales.
            ASSERT_TRUE(choose_language(
                program,
                "document.querySelectorAll('[data-testid=pre-auth-languages] button')[" + std::to_string(l) + "]"))
                << name << " " << locales[l];
            pause(400);
            for (auto [w, h] : {std::pair{1280, 800}, std::pair{390, 844}}) {
                std::string file = folder + "/window-" + name + "-" + locales[l] + "-" + std::to_string(w) + ".png";
                EXPECT_TRUE(shoot(program, w, h, file, 600, 600));
                program.devtools("Emulation.clearDeviceMetricsOverride", Json::object());
            }
        }
    }
}
