#include <gtest/gtest.h>

#include <Qt>
#include <string>
#include <vector>

#include "framework/key_presses.h"

using namespace norvanta::framework;

namespace {

// X keysyms of the keys below.
constexpr std::uint32_t kXa = 0x61, kXReturn = 0xff0d, kXShiftL = 0xffe1, kXControlR = 0xffe4, kXAltL = 0xffe9,
                        kXSuperL = 0xffeb, kXCapsLock = 0xffe5, kXNumLock = 0xff7f, kXModeSwitch = 0xff7e,
                        kXIsoLevel3Shift = 0xfe03, kXIsoNextGroup = 0xfe08, kXIsoLevel5Lock = 0xfe13, kXF5 = 0xffc2,
                        kXLeft = 0xff51, kXEscape = 0xff1b, kXMenu = 0xff67;

}  // namespace

// Keys on their own, pressed once: which ones are an action of the person.
TEST(KeyPresses, AKeyPressedOnceIsAnActionUnlessItOnlyChangesOtherKeys) {
    struct Case {
        const char* name;
        int key;
        std::uint32_t keysym;
        bool action;
    };
    const Case cases[] = {
        {"a letter", Qt::Key_A, kXa, true},
        {"Enter", Qt::Key_Return, kXReturn, true},
        {"F5", Qt::Key_F5, kXF5, true},
        {"an arrow", Qt::Key_Left, kXLeft, true},
        {"the menu key", Qt::Key_Menu, kXMenu, true},
        {"a key Qt does not know", Qt::Key_unknown, 0x1008ff99, true},
        {"Escape", Qt::Key_Escape, kXEscape, false},
        {"Shift", Qt::Key_Shift, kXShiftL, false},
        {"Control (right)", Qt::Key_Control, kXControlR, false},
        {"Alt", Qt::Key_Alt, kXAltL, false},
        {"Super", Qt::Key_Super_L, kXSuperL, false},
        {"Meta, no keysym", Qt::Key_Meta, 0, false},
        {"Hyper, no keysym", Qt::Key_Hyper_R, 0, false},
        {"AltGr as ISO level 3 shift", Qt::Key_AltGr, kXIsoLevel3Shift, false},
        {"ISO level 3 shift Qt does not name", Qt::Key_unknown, kXIsoLevel3Shift, false},
        {"ISO next group", Qt::Key_unknown, kXIsoNextGroup, false},
        {"ISO level 5 lock", Qt::Key_unknown, kXIsoLevel5Lock, false},
        {"mode switch", Qt::Key_Mode_switch, kXModeSwitch, false},
        {"Caps Lock", Qt::Key_CapsLock, kXCapsLock, false},
        {"Num Lock", Qt::Key_NumLock, kXNumLock, false},
        {"Scroll Lock, no keysym", Qt::Key_ScrollLock, 0, false},
    };
    for (const Case& c : cases) {
        HeldKeys held;
        EXPECT_EQ(key_is_action(held, {true, c.key, c.keysym, 38, 1000, false}), c.action) << c.name;
        EXPECT_FALSE(key_is_action(held, {false, c.key, c.keysym, 38, 1100, false})) << c.name << ": its release";
        // The same key again is a new press.
        EXPECT_EQ(key_is_action(held, {true, c.key, c.keysym, 38, 1200, false}), c.action) << c.name << ": again";
    }
}

// Stories of key events in one window: which presses are actions ('1') and which not ('0').
// Steps: 'P' a press, 'R' a release, 'p'/'r' the same marked as a repeat, 'F' the window lost
// the keyboard; each of key 'a' (scan code 38) or 'b' (56) at a time in ms.
TEST(KeyPresses, AHeldKeyIsOneActionHoweverItsRepeatsArrive) {
    struct Step {
        char what;
        char key;
        unsigned long at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string actions;  // one character per press
        // Which presses are a held key's repeat the window system did not mark ('u'), one per press.
        std::string unmarked;
    };
    const Case cases[] = {
        {"presses apart", {{'P', 'a', 0}, {'R', 'a', 80}, {'P', 'a', 300}, {'R', 'a', 380}}, "11", ".."},
        {"repeats marked as such",
         {{'P', 'a', 0}, {'r', 'a', 500}, {'p', 'a', 500}, {'r', 'a', 530}, {'p', 'a', 530}, {'R', 'a', 560}},
         "100",
         "..."},
        {"the X server's release and press at one instant, unmarked",
         {{'P', 'a', 0}, {'R', 'a', 660}, {'P', 'a', 660}, {'R', 'a', 700}, {'P', 'a', 700}, {'R', 'a', 720}},
         "100",
         ".uu"},
        {"repeated presses without releases",
         {{'P', 'a', 0}, {'P', 'a', 500}, {'P', 'a', 530}, {'R', 'a', 560}},
         "100",
         ".uu"},
        {"a pair marked on its release only",
         {{'P', 'a', 0}, {'r', 'a', 500}, {'P', 'a', 500}, {'R', 'a', 600}},
         "10",
         ".u"},
        {"another key's release at the same instant",
         {{'P', 'a', 0}, {'R', 'a', 100}, {'P', 'b', 200}, {'R', 'b', 300}, {'P', 'a', 300}},
         "111",
         "..."},
        {"a second key while one is held",
         {{'P', 'a', 0}, {'R', 'a', 500}, {'P', 'a', 500}, {'P', 'b', 510}, {'R', 'b', 600}, {'R', 'a', 700}},
         "101",
         ".u."},
        {"pressed again after a release",
         {{'P', 'a', 0}, {'R', 'a', 660}, {'P', 'a', 660}, {'R', 'a', 700}, {'P', 'a', 900}},
         "101",
         ".u."},
        {"a release lost with the keyboard", {{'P', 'a', 0}, {'F', 'a', 100}, {'P', 'a', 5000}}, "11", ".."},
    };
    for (const Case& c : cases) {
        HeldKeys held;
        std::string actions, unmarked;
        for (const Step& s : c.steps) {
            if (s.what == 'F') {
                forget_held_keys(held);
                continue;
            }
            const bool press = s.what == 'P' || s.what == 'p';
            const bool marked = s.what == 'p' || s.what == 'r';
            const KeyInput input{
                press, s.key == 'a' ? Qt::Key_A : Qt::Key_B, std::uint32_t(s.key), s.key == 'a' ? 38u : 56u, s.at,
                marked};
            if (press) unmarked += is_unmarked_repeat(held, input) ? 'u' : '.';
            const bool action = key_is_action(held, input);
            if (press) actions += action ? '1' : '0';
            else EXPECT_FALSE(action) << c.name;
        }
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_EQ(unmarked, c.unmarked) << c.name;
    }
}
