// The buttons the back end reports held, stored as KEYINPUT: one active-low
// bit per button, bits 10-15 clear, one store per poll. The picture switch
// reported beside them flips the picture once per press.
#include "host/host.h"
#include "host/host_test_seam.h"
#include "hw/keys.h"
#include "hw/registers.h"
#include "platform/platform.h"

namespace {
bool picture_switch_was_down;
}

void keyboard_reset_globals() { picture_switch_was_down = false; }

void poll_keyboard() {
    const uint16_t reported = platform_buttons_held();
    const bool picture_switch_down = reported & platform_picture_switch;
    if (picture_switch_down && !picture_switch_was_down)
        set_picture(current_picture() == picture_kind::sprite_layer ? picture_kind::whole_display
                                                                    : picture_kind::sprite_layer);
    picture_switch_was_down = picture_switch_down;
    const uint16_t held = static_cast<uint16_t>(reported & buttons_all);
    reg_store16(KEYINPUT, static_cast<uint16_t>(buttons_all & ~held));
}
