/*
 * Tells a fresh key press from a held key's repeats by keeping, per window, the keys that are down
 * and the last release. Each event should pass through key_is_action once, in order, as it updates
 * that state; is_unmarked_repeat reads the same state and has to be asked before it. Losing the
 * keyboard clears everything.
 */
#include "framework/key_presses.h"

#include <Qt>
#include <algorithm>

namespace norvanta::framework {

namespace {

// X's IsModifierKey (X11/Xutil.h) over its keysyms: Shift_L..Hyper_R, ISO_Lock..ISO_Level5_Lock,
// Mode_switch and Num_Lock.
bool is_x_modifier_keysym(std::uint32_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7e ||
           keysym == 0xff7f;
}

std::uint32_t key_identity(const KeyInput& input) {
    // The physical key is preferred because Qt's key can change between press and release, for
    // example when Shift is let go first.
    return input.scan_code != 0 ? input.scan_code : std::uint32_t(input.key);
}

}  // namespace

bool is_modifier_key(int key, std::uint32_t native_key) {
    // Qt's block of modifier and lock keys: Shift, Control, Meta, Alt, Caps Lock, Num Lock, Scroll Lock.
    if (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) return true;
    switch (key) {
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;  // Qt::MetaModifier
    case Qt::Key_AltGr:
    case Qt::Key_Mode_switch: return true;  // Qt::GroupSwitchModifier
    default: return is_x_modifier_keysym(native_key);
    }
}

bool is_unmarked_repeat(const HeldKeys& held, const KeyInput& input) {
    if (!input.press || input.auto_repeat) return false;
    const std::uint32_t id = key_identity(input);
    // A release and press of one key both at 500 ms are a repeat; a press at 620 ms is not. Time 0
    // means unknown and proves nothing.
    const bool repeat_pair = held.last_release && held.last_release->key == id &&
                             held.last_release->timestamp == input.timestamp && input.timestamp != 0;
    return repeat_pair || std::find(held.down.begin(), held.down.end(), id) != held.down.end();
}

bool key_is_action(HeldKeys& held, const KeyInput& input) {
    const std::uint32_t id = key_identity(input);
    auto down = std::find(held.down.begin(), held.down.end(), id);
    if (!input.press) {
        held.last_release = HeldKeys::Release{id, input.timestamp};
        // A repeat's release is followed by its press: the key stays held.
        if (!input.auto_repeat && down != held.down.end()) held.down.erase(down);
        return false;
    }
    const bool repeat_pair = held.last_release && held.last_release->key == id &&
                             held.last_release->timestamp == input.timestamp && input.timestamp != 0;
    // A release pairs only with the press directly after it.
    held.last_release.reset();
    const bool was_down = down != held.down.end();
    // Recorded even when the press is no action, so modifiers, Escape and repeats count as held
    // too.
    if (!was_down) held.down.push_back(id);
    if (input.auto_repeat || repeat_pair || was_down) return false;
    return !is_modifier_key(input.key, input.native_key) && input.key != Qt::Key_Escape;
}

void forget_held_keys(HeldKeys& held) {
    held.down.clear();
    held.last_release.reset();
}

}  // namespace norvanta::framework
