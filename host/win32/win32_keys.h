// The keyboard's keys (host/keyboard_keys.h) as Windows' virtual-key codes.
#pragma once

#include <windows.h>

#include <string_view>

#include "host/keyboard_keys.h"

// 0 for a key this table does not know. A letter's code is its capital,
// which Windows gives the key that types the letter, or the key at its US
// place where the layout types no Latin letter.
constexpr int virtual_key(keyboard_key k) {
    if (const char letter = key_letter(k)) return letter - 'a' + 'A';
    struct named {
        std::string_view key;
        int code;
    };
    constexpr named names[] = {
        {"Backspace", VK_BACK}, {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE},  {"ArrowRight", VK_RIGHT},
        {"ArrowLeft", VK_LEFT}, {"ArrowUp", VK_UP},   {"ArrowDown", VK_DOWN}, {"F1", VK_F1},
        {"F2", VK_F2},          {"F3", VK_F3},        {"F4", VK_F4},          {"F5", VK_F5},
        {"F6", VK_F6},          {"F7", VK_F7},        {"F8", VK_F8},          {"F9", VK_F9},
        {"F10", VK_F10},        {"F11", VK_F11},      {"F12", VK_F12},
    };
    for (const named& n : names)
        if (n.key == k.key) return n.code;
    return 0;
}
static_assert(every_key_known(virtual_key), "a key in host/keyboard_keys.json has no virtual-key code here");
