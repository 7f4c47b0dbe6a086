// The keyboard's keys (host/keyboard_keys.h) as SDL's scancodes.
#pragma once

#include <SDL.h>

#include <string_view>

#include "host/keyboard_keys.h"

struct sdl_key {
    SDL_Scancode scancode;
    // What the key types, for key events: an event's scancode can differ from
    // the key's where the keymap is a program's own (a virtual keyboard's).
    SDL_Keycode keycode;
    // The keypad's key Windows reports with the same virtual-key code: the
    // keypad's Enter always, its 6, 4, 8 and 2 as the arrows while NumLock is off.
    SDL_Scancode keypad_twin;
    bool twin_without_num_lock;
};

// The key at a letter's US place, or the named key; a scancode of 0
// (SDL_SCANCODE_UNKNOWN) for a key this table does not know. Where the layout
// puts a letter is asked of SDL at run time (sdl_layout_scancode).
constexpr sdl_key sdl_key_at_place(keyboard_key k) {
    if (const char letter = key_letter(k))
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a')), SDLK_a + (letter - 'a'),
                SDL_SCANCODE_UNKNOWN, false};
    struct named {
        std::string_view key;
        sdl_key code;
    };
    constexpr named names[] = {
        {"Backspace", {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, SDL_SCANCODE_UNKNOWN, false}},
        {"Enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, SDL_SCANCODE_KP_ENTER, false}},
        {"Escape", {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, SDL_SCANCODE_UNKNOWN, false}},
        {"ArrowRight", {SDL_SCANCODE_RIGHT, SDLK_RIGHT, SDL_SCANCODE_KP_6, true}},
        {"ArrowLeft", {SDL_SCANCODE_LEFT, SDLK_LEFT, SDL_SCANCODE_KP_4, true}},
        {"ArrowUp", {SDL_SCANCODE_UP, SDLK_UP, SDL_SCANCODE_KP_8, true}},
        {"ArrowDown", {SDL_SCANCODE_DOWN, SDLK_DOWN, SDL_SCANCODE_KP_2, true}},
        {"F1", {SDL_SCANCODE_F1, SDLK_F1, SDL_SCANCODE_UNKNOWN, false}},
        {"F2", {SDL_SCANCODE_F2, SDLK_F2, SDL_SCANCODE_UNKNOWN, false}},
        {"F3", {SDL_SCANCODE_F3, SDLK_F3, SDL_SCANCODE_UNKNOWN, false}},
        {"F4", {SDL_SCANCODE_F4, SDLK_F4, SDL_SCANCODE_UNKNOWN, false}},
        {"F5", {SDL_SCANCODE_F5, SDLK_F5, SDL_SCANCODE_UNKNOWN, false}},
        {"F6", {SDL_SCANCODE_F6, SDLK_F6, SDL_SCANCODE_UNKNOWN, false}},
        {"F7", {SDL_SCANCODE_F7, SDLK_F7, SDL_SCANCODE_UNKNOWN, false}},
        {"F8", {SDL_SCANCODE_F8, SDLK_F8, SDL_SCANCODE_UNKNOWN, false}},
        {"F9", {SDL_SCANCODE_F9, SDLK_F9, SDL_SCANCODE_UNKNOWN, false}},
        {"F10", {SDL_SCANCODE_F10, SDLK_F10, SDL_SCANCODE_UNKNOWN, false}},
        {"F11", {SDL_SCANCODE_F11, SDLK_F11, SDL_SCANCODE_UNKNOWN, false}},
        {"F12", {SDL_SCANCODE_F12, SDLK_F12, SDL_SCANCODE_UNKNOWN, false}},
    };
    for (const named& n : names)
        if (n.key == k.key) return n.code;
    return {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false};
}
static_assert(every_key_known([](keyboard_key k) {
                  return sdl_key_at_place(k).scancode != SDL_SCANCODE_UNKNOWN;
              }),
              "a key in host/keyboard_keys.json has no SDL scancode here");

// The key that types a letter key's letter in the current layout, or the
// key at the letter's US place where the layout types no Latin letter; any
// other key as it is.
inline SDL_Scancode sdl_layout_scancode(keyboard_key k) {
    if (const char letter = key_letter(k)) {
        const SDL_Scancode typed = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(SDLK_a + (letter - 'a')));
        if (typed != SDL_SCANCODE_UNKNOWN) return typed;
    }
    return sdl_key_at_place(k).scancode;
}

// 1 when the keypad twin of a key counts now (NumLock decides for the arrows).
inline int sdl_keypad_twin_counts(const sdl_key& code) {
    return code.keypad_twin != SDL_SCANCODE_UNKNOWN &&
           (!code.twin_without_num_lock || (SDL_GetModState() & KMOD_NUM) == 0);
}

// 1 when a key event's keycode is the key's or its keypad twin's.
inline int sdl_is_key(SDL_Keycode keycode, keyboard_key k) {
    const sdl_key code = sdl_key_at_place(k);
    return keycode == code.keycode ||
           (sdl_keypad_twin_counts(code) && keycode == SDL_SCANCODE_TO_KEYCODE(code.keypad_twin));
}
