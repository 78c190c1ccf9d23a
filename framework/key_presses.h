// Which key events in a window are a person's new action: a key pressed down, not a key held
// down (its repeats, however they reach the window) and not a modifier or lock key on its own.
// The window system repeats a held key in one of two ways: presses marked as repeats, or (the X
// server's) a release and a press of the same key at the same instant, which may reach the window
// unmarked. A key pressed again without a release between is held as well.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace norvanta::framework {

// A key event as the window system delivered it.
struct KeyInput {
    bool press = true;  // false: a release
    int key = 0;        // Qt::Key
    // The window system's symbol for the key (an X keysym under X11); 0 where unknown.
    std::uint32_t native_key = 0;
    // The physical key; 0 where unknown (the key then names it).
    std::uint32_t scan_code = 0;
    // The window system's time of the event (ms); a repeat's release and press share it.
    unsigned long timestamp = 0;
    bool auto_repeat = false;  // marked as a repeat by the window system
};

// The keys one window saw pressed and not yet released, and its last release.
struct HeldKeys {
    struct Release {
        std::uint32_t key;
        unsigned long timestamp;
    };
    std::vector<std::uint32_t> down;
    std::optional<Release> last_release;
};

// True for a key whose only job is to change what other keys and clicks do, or to lock such a
// change: every key Qt gives a keyboard modifier or a lock (Shift, Control, Alt, Meta, AltGr,
// Super, Hyper, Caps/Num/Scroll Lock, the mode switch) and every key X counts as a modifier
// (its IsModifierKey: the shift, control, meta, alt, super and hyper keys, the locks and the ISO
// level and group keys).
bool is_modifier_key(int key, std::uint32_t native_key);

// Takes in one key event of the window; true when it is a person's new action (a press of a
// key that is not held, not a modifier alone and not Escape, which only closes what is open).
bool key_is_action(HeldKeys& held, const KeyInput& input);

// Whether a press is a held key's repeat that the window system did not mark as one (presses
// without releases between, or a release and a press at the same instant, delivered unmarked).
// Only looks: key_is_action then takes the event in.
bool is_unmarked_repeat(const HeldKeys& held, const KeyInput& input);

// The window lost the keyboard: the releases of keys held now go elsewhere.
void forget_held_keys(HeldKeys& held);

}  // namespace norvanta::framework
