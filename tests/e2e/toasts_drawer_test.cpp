// On a phone a failed save in the inbox drawer keeps the typed text (its failure shows as a toast).
#include "toasts_in_window.h"

using namespace e2e;
using namespace e2e::toasts_window;

TEST_F(ToastsInWindow, OnAPhoneAFailedDrawerSaveKeepsTheText) {
    ASSERT_TRUE(sign_in_seeded("window-drawer-fail", [](const std::string& address) {
        return Json{{"users", Json::array({seed_account(address, "en-US")})},
                    {"inbox", Json::array({{{"user", address}, {"content", "Buy a birthday card"}}})}};
    }));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 390, 844));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    const std::string field = "[data-testid=inbox-drawer-content]";
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(field) + ")"));
    ASSERT_TRUE(mouse_click(program, field));
    ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(field) + ").select(), true"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Buy a card and a stamp"}}));
    ASSERT_TRUE(
        control("POST", "/fail-next", Json{{"method", "PATCH"}, {"path", "/inbox/*"}, {"status", 503}, {"count", 10}}));

    ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-drawer] [data-testid=inbox-detail-save]"));
    // The failure shows; the drawer and the typed text stay.
    EXPECT_TRUE(wait_for(program, "!!" + toast_with("Couldn't save this item"), 30000)) << program.error_output();
    EXPECT_EQ(program.evaluate("document.querySelector(" + js_string(field) + ")?.value").value_or(Json()),
              Json("Buy a card and a stamp"));

    // Once the service answers again, the same Save keeps the text.
    cloud_request("DELETE", "/__control/fail-next", "");
    // A person reads the toast first: a press within the double-click interval of the first one is
    // the same intent, and the write guard takes it as such.
    pause(800);
    ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-drawer] [data-testid=inbox-detail-save]"));
    EXPECT_TRUE(wait_for(program, "!document.querySelector('[data-testid=inbox-drawer]')", 20000));
    ASSERT_TRUE(open_page(program, "/inbox"));
    EXPECT_TRUE(wait_for(program,
                         "document.querySelector('[data-testid=inbox-card-content]')?.textContent === "
                         "'Buy a card and a stamp'",
                         20000));
}
