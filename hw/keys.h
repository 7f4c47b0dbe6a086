// Active-low KEYINPUT turned into the game's active-high button words.
#pragma once

#include <cstdint>

// The button bits (button_a ... button_l) are written once in hw/handheld.json.
#include "hw/handheld_facts.h"

constexpr uint16_t buttons_all = button_a | button_b | button_select | button_start | button_right |
                                 button_left | button_up | button_down | button_r | button_l;
static_assert(buttons_all == 0x03FF, "the ten buttons are KEYINPUT's bits 0-9");

void update_key_state();
