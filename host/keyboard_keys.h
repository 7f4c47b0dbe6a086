// The keyboard's keys: which key holds each of the handheld's buttons, and
// the program's own shortcuts (the picture switch, fullscreen). They are
// written once, in host/keyboard_keys.json; the build writes them into
// keyboard_keys_table.h for the desktop back ends and into orvalis-buttons.js
// for the page, and each host turns a key into its own code.
//
// A key is named as the web's KeyboardEvent names it: `key` is what it types,
// `place` the key at that place on a US layout. A letter key is the key that
// types that Latin letter in the layout (on AZERTY the key that types A is
// L's), or, where the layout types no Latin letter (Russian, Greek), the key
// at the letter's US place, as Windows' virtual-key codes behave. Any other
// key's place is its name.
#pragma once

#include <cstdint>
#include <string_view>

#include "hw/keys.h"

struct keyboard_key {
    std::string_view key;
    std::string_view place;
};

struct key_binding {
    uint16_t button;
    keyboard_key key;
};

// keyboard_buttons[] (each of the ten buttons once), picture_switch_key,
// fullscreen_toggle_key, fullscreen_toggle_with_alt_key (Alt and this key) and
// fullscreen_leave_key.
#include "host/keyboard_keys_table.h"

// The letter (lower case) a letter key types, or 0 for a key of another kind.
constexpr char key_letter(keyboard_key k) {
    return k.key.size() == 1 && k.key[0] >= 'a' && k.key[0] <= 'z' ? k.key[0] : '\0';
}

// 1 when code_of (a host's own code for a key, 0 for one it does not know)
// knows every key of the table: each back end checks this at compile time.
template <typename code_of>
constexpr bool every_key_known(code_of code) {
    for (const key_binding& binding : keyboard_buttons)
        if (!code(binding.key)) return false;
    for (const keyboard_key& k :
         {picture_switch_key, fullscreen_toggle_key, fullscreen_toggle_with_alt_key, fullscreen_leave_key})
        if (!code(k)) return false;
    return true;
}

// Each of the ten buttons is held by exactly one key.
constexpr bool every_button_once() {
    uint16_t seen = 0;
    for (const key_binding& binding : keyboard_buttons) {
        if (seen & binding.button) return false;
        seen |= binding.button;
    }
    return seen == buttons_all;
}
static_assert(every_button_once(), "host/keyboard_keys.json must bind each of the ten buttons once");
