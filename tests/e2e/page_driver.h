// Driving the window's page over the debugging port: waiting for a page and its elements, clicks
// and input as script or as the mouse makes them, the window's size and screenshots. Use:
//   ASSERT_TRUE(open_page(program, "/register"));               // a new document with its interface up
//   ASSERT_TRUE(wait_for(program, "location.pathname === '/onboarding'", 30000));
//   ASSERT_TRUE(click(program, "[data-testid=register-submit]"));
//   ASSERT_TRUE(shoot(program, 1280, 800, folder + "/window-today-en-US-1280x800.png"));
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "harness.h"

namespace e2e {

// The app's own origin, where every page of the window lives.
inline constexpr const char* kAppOrigin = "norvanta-app://localhost";

// A page expression as a JavaScript string literal.
std::string js_string(const std::string& text);

// Pumps until the page expression is true (a boolean), or `timeout_ms` passed.
bool page_true(Program& program, const std::string& expression, int timeout_ms);

// True once the program's page, signed in as `email`, has the service's live notification stream
// open: one opened since the page's document started (a page left a moment ago may hold its own).
bool stream_open(Program& program, const std::string& email);

// The control API's body of a task's reminder (without the address): what the service pushes
// over the notification stream when a task's time comes.
Json task_reminder(const std::string& title, const std::string& message, const std::string& task_id);

// Has the service push `notification` (the control API's body, without the address) to `email` now.
bool push_notification(const std::string& email, Json notification);

// Has the service send `notification` (the control API's body, without the address) to `email`
// once the page listens, and again until the page expression `shown` holds (5 s for each try): a
// page opens more than one stream (the bell's, the achievements'), each a moment after it starts,
// and the first to open need not be the one that shows this notification. False after `tries`.
bool notify_until_shown(Program& program, const std::string& email, Json notification, const std::string& shown,
                        int tries = 6);

// Pumps until the page expression is truthy, or `timeout_ms` passed.
bool wait_for(Program& program, const std::string& condition, int timeout_ms = 20000);

// Lets the page settle for `ms` (animations, a late render) while events are pumped.
void pause(int ms);

// Where the page is: path and query, or "" when the page does not answer.
std::string page_path(Program& program);

// The element's text, or "" when there is none.
std::string page_text(Program& program, const std::string& selector);

// Asks the window to load `path` of the app's origin; false when the engine refused.
bool navigate(Program& program, const std::string& path);

// Loads `path` as a new document and waits until that document (not the old one) has started.
bool open_page(Program& program, const std::string& path);

// Moves inside the running page as the router does, so the language of this page life stays, and
// waits until the router shows the new page: a move stays pending, the old page still showing,
// while the new page's code loads.
bool go_inside(Program& program, const std::string& route);

// True once React has taken over the element (an exported page is hydrated); with `enabled`, once
// it is not disabled as well.
bool wait_for_react(Program& program, const std::string& selector, int timeout_ms = 20000, bool enabled = false);

// Evaluates the expression as if the person had just acted in the page (the engine's user
// activation, which `window.open` needs); its value, or nullopt.
std::optional<Json> evaluate_as_user(Program& program, const std::string& expression);

// How many windows the program shows, counted by the engine's page targets; -1 when it does not answer.
int page_targets(Program& program);

// Clicks the element by script; false when there is none.
bool click(Program& program, const std::string& selector);

// Waits up to `timeout_ms` for the element, then clicks it by script.
bool click_when_there(Program& program, const std::string& selector, int timeout_ms = 30000);

// Waits until React has taken over the element and it is enabled, then clicks it by script.
bool click_when_ready(Program& program, const std::string& selector);

// Where an element is in the page's viewport, in CSS pixels.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double centre_x() const { return x + width / 2; }
    double centre_y() const { return y + height / 2; }
};

// The box of the element the page expression `element` names (null or undefined while there is
// none), once it is shown and has stopped moving: the same box two frames apart. nullopt when that
// did not come within 20 s. Read it just before a press of the engine's mouse: a page still laying
// out moves its elements between the reading of a place and the press.
std::optional<Box> still_box(Program& program, const std::string& element);

// A click of the left mouse button at the element's centre, as a person makes it, once the element
// is there and shown, has stopped moving and (on a page of the app's origin) the interface has
// started.
bool mouse_click(Program& program, const std::string& selector);

// Sets an input's value as typing does (React sees the input event); false when there is none.
bool fill(Program& program, const std::string& selector, const std::string& value);

// The window's page at `width` x `height`, a phone below `mobile_below` wide.
bool set_window_size(Program& program, int width, int height, int mobile_below = 768);

// The folder named by NORVANTA_E2E_SCREENSHOTS (created), or "" when pictures are not asked for.
std::string screenshot_folder();

// Photographs the page as it is into the PNG file `path`.
::testing::AssertionResult save_screenshot(Program& program, const std::string& path);

// Sizes the page, lets it settle for `settle_ms`, and photographs it into `path`.
::testing::AssertionResult shoot(Program& program, int width, int height, const std::string& path, int settle_ms = 800,
                                 int mobile_below = 768);

// "<folder>/window-<name>-<locale>-<width>x<height>.png"
std::string shot_path(const std::string& folder, const std::string& name, const std::string& locale, int width,
                      int height);

// The two window sizes every page is looked at in: desktop and phone.
inline constexpr std::pair<int, int> kShotSizes[] = {{1280, 800}, {390, 844}};

// The four languages of the interface, in the order of its language buttons.
inline constexpr const char* kLocales[] = {"en-US", "zh-CN", "fr-FR", "es-ES"};

// Clicks the language button the expression `button` names until it shows as pressed (a click
// made while the page still settles its first language may be lost); false after three tries.
bool choose_language(Program& program, const std::string& button);

}  // namespace e2e
