// poll_keyboard: the buttons the back end holds and the KEYINPUT values they make.
#include "host/headless/headless.h"
#include "host/host.h"
#include "hw/keys.h"
#include "hw/registers.h"
#include "tests/support/reset.h"

namespace {

// The buttons the back end reports held, and KEYINPUT: active low, one bit a
// button, bits 10-15 clear.
TEST_F(fresh_globals, keyinput_values_of_held_buttons) {
    struct row {
        const char* buttons;
        uint16_t held;
        uint16_t keyinput;
    };
    const row rows[] = {
        {"none", 0, 0x03FF},
        {"A", button_a, 0x03FE},
        {"Start", button_start, 0x03F7},
        {"L", button_l, 0x01FF},
        {"A B", button_a | button_b, 0x03FC},
        {"L R (the boot-time request)", button_l | button_r, 0x00FF},
        {"A B Select Start (the soft reset)", button_a | button_b | button_select | button_start, 0x03F0},
        {"Left Right", button_left | button_right, 0x03CF},
        {"Up Down", button_up | button_down, 0x033F},
        {"all ten", 0x03FF, 0x0000},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.buttons);
        headless_reset();
        headless_hold_buttons(0, 0, r.held);
        reg_store16(KEYINPUT, 0xFFFF);  // bits 10-15 must come back clear
        poll_keyboard();
        EXPECT_EQ(reg_load16(KEYINPUT), r.keyinput);
    }
}

TEST_F(fresh_globals, each_poll_asks_the_back_end_once) {
    poll_keyboard();
    EXPECT_EQ(headless_button_query_count(), 1u);
    poll_keyboard();
    EXPECT_EQ(headless_button_query_count(), 2u);
}

// Bits 10-15 of what a back end reports never reach KEYINPUT.
TEST_F(fresh_globals, bits_above_the_ten_buttons_are_ignored) {
    headless_hold_buttons(0, 0, 0xFC01);
    poll_keyboard();
    EXPECT_EQ(reg_load16(KEYINPUT), 0x03FE);
}

}  // namespace
