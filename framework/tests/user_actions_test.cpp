#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/user_actions.h"

using namespace norvanta::framework;
using std::chrono::milliseconds;

// A story of actions ('A'), outside opens asked for ('O') and opener commands ('C'), each at its
// time after the start: which of the opens are allowed.
TEST(UserActions, OneOutsideOpenPerActionWithinItsLifetime) {
    struct Step {
        char what;
        int at_ms;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string opened;  // one character per 'O' or 'C': '1' allowed, '0' refused
    };
    const Case cases[] = {
        {"no action", {{'O', 0}, {'O', 10}, {'O', 6000}}, "000"},
        {"one action, many opens", {{'A', 0}, {'O', 1}, {'O', 2}, {'O', 3}}, "100"},
        {"each action its own open", {{'A', 0}, {'O', 1}, {'A', 100}, {'O', 101}, {'O', 102}}, "110"},
        {"two actions before an open", {{'A', 0}, {'A', 10}, {'O', 20}, {'O', 30}}, "10"},
        {"at the end of the lifetime", {{'A', 0}, {'O', 5000}}, "1"},
        {"past the lifetime", {{'A', 0}, {'O', 5001}}, "0"},
        {"a new action after one expired", {{'A', 0}, {'O', 9000}, {'A', 9500}, {'O', 9600}}, "01"},
        {"an open before the action", {{'O', 0}, {'A', 10}, {'O', 20}}, "01"},
        {"a link's opener command, then a script", {{'A', 0}, {'C', 5}, {'O', 10}, {'O', 4000}}, "100"},
        {"a script, then the link's opener command", {{'A', 0}, {'O', 5}, {'C', 10}}, "10"},
        {"two opener commands for one action", {{'A', 0}, {'C', 5}, {'C', 10}}, "10"},
        {"opener commands without an action", {{'C', 0}, {'C', 10}, {'A', 100}, {'O', 6000}, {'C', 6000}}, "1101"},
        {"the opener command, then the next action", {{'A', 0}, {'C', 5}, {'A', 200}, {'O', 210}}, "11"},
    };
    for (const Case& c : cases) {
        UserActions actions;
        const ActionClock::time_point start{};
        std::string opened;
        for (const Step& step : c.steps) {
            const auto now = start + milliseconds(step.at_ms);
            if (step.what == 'A') note_user_action(actions, now);
            else if (step.what == 'O') opened += take_outside_open(actions, now) ? '1' : '0';
            else opened += opener_may_open(actions, now) ? '1' : '0';
        }
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}
