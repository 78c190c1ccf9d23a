// The inbox's item editor in the real program's window, against the development cloud service:
// what a person typed stays through a failed save and a reload of the list, and a double click on
// Save sends one request while the first press runs.
#include <gtest/gtest.h>

#include "in_window.h"

using namespace e2e;

class InboxInWindow : public InWindow {};

namespace {

const char* const kField = "[data-testid=inbox-detail-content]";
const char* const kSave = "[data-testid=inbox-detail] [data-testid=inbox-detail-save]";

// The service's log of API requests with this method whose path starts with `path`, as
// {query, status} (status 0 while the request is not answered yet).
std::vector<std::pair<std::string, int>> requests(const std::string& method, const std::string& path) {
    std::vector<std::pair<std::string, int>> found;
    auto log = control("GET", "/requests");
    if (!log || !log->contains("requests")) return found;
    for (const Json& request : (*log)["requests"])
        if (request.value("method", "") == method && request.value("path", "").rfind("/api/v1" + path, 0) == 0)
            found.emplace_back(request.value("query", ""), request.value("status", 0));
    return found;
}

std::string field_value(Program& program) {
    auto value = program.evaluate("document.querySelector(" + js_string(kField) + ")?.value ?? null");
    return value && value->is_string() ? value->get<std::string>() : "";
}

// A double click as a person makes it: two presses at the element's centre, the second a double.
bool double_click(Program& program, const std::string& selector) {
    auto box = still_box(program, "document.querySelector(" + js_string(selector) + ")");
    if (!box) return false;
    for (int count : {1, 2})
        for (const char* type : {"mousePressed", "mouseReleased"})
            if (!program.devtools("Input.dispatchMouseEvent", Json{{"type", type},
                                                                   {"x", box->centre_x()},
                                                                   {"y", box->centre_y()},
                                                                   {"button", "left"},
                                                                   {"clickCount", count}}))
                return false;
    return true;
}

}  // namespace

TEST_F(InboxInWindow, TypedTextSurvivesAFailedSaveAndAReloadAndADoubleClickSavesOnce) {
    ASSERT_TRUE(start_cloud());
    const std::string email = unique_email("window-inbox-editor");
    ASSERT_TRUE(seed(Json{{"users", Json::array({seed_account(email, "en-US")})},
                          {"inbox", Json::array({{{"user", email}, {"content", "Buy a birthday card"}}})}}));
    ASSERT_TRUE(launch_signed_in(email, "en-US"));
    Program& program = this->program();
    ASSERT_TRUE(set_window_size(program, 1280, 800));
    ASSERT_TRUE(open_page(program, "/inbox"));
    ASSERT_TRUE(click_when_ready(program, "[data-testid=inbox-card]"));
    ASSERT_TRUE(wait_for(program, "document.querySelector(" + js_string(kField) + ")"));
    ASSERT_TRUE(mouse_click(program, kField));
    ASSERT_TRUE(program.evaluate("document.querySelector(" + js_string(kField) + ").select(), true"));
    ASSERT_TRUE(program.devtools("Input.insertText", Json{{"text", "Buy a card and a stamp"}}));

    // A save that is slow to fail, pressed twice: one request, and the text stays.
    ASSERT_TRUE(control("DELETE", "/requests"));
    ASSERT_TRUE(control(
        "POST", "/fail-next",
        Json{{"method", "PATCH"}, {"path", "/inbox/*"}, {"status", 503}, {"delay_ms", scaled_ms(1500)}, {"count", 2}}));
    ASSERT_TRUE(double_click(program, kSave));
    ASSERT_TRUE(wait_until(
        [] {
            auto saves = requests("PATCH", "/inbox/");
            return !saves.empty() && saves[0].second == 503;
        },
        30000));
    EXPECT_EQ(requests("PATCH", "/inbox/").size(), 1u);
    EXPECT_EQ(field_value(program), "Buy a card and a stamp");

    // A filter chip loads the list again; the editor keeps what was typed.
    ASSERT_TRUE(mouse_click(program, "[data-testid=inbox-filter-pending]"));
    ASSERT_TRUE(wait_until(
        [] {
            for (const auto& [query, status] : requests("GET", "/inbox"))
                if (query.find("category=pending") != std::string::npos && status == 200) return true;
            return false;
        },
        30000));
    ASSERT_TRUE(wait_for(program, "!!document.querySelector('[data-testid=inbox-list]')"));
    pause(500);
    EXPECT_EQ(field_value(program), "Buy a card and a stamp");

    // Saved: the card shows it and nothing is left to save.
    ASSERT_TRUE(control("DELETE", "/fail-next"));
    ASSERT_TRUE(mouse_click(program, kSave));
    EXPECT_TRUE(wait_for(program,
                         "document.querySelector('[data-testid=inbox-card-content]')?.textContent === "
                         "'Buy a card and a stamp' && !document.querySelector(" +
                             js_string(kSave) + ")",
                         30000));
    EXPECT_EQ(requests("PATCH", "/inbox/").size(), 2u);
}
