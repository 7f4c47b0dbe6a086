// The one controller mapping: every standard button and stick position,
// both triggers, the dead half of each axis. (Several pads and keys
// together are the back ends' part, tested with them.)
#include "host/controller.h"

#include <gtest/gtest.h>

#include "hw/keys.h"

namespace {

pad_state pressing(pad_button b) {
    pad_state pad;
    pad.buttons = 1u << b;
    return pad;
}

// A pad with its sticks and triggers where given and no button pressed.
pad_state moved(float left_x, float left_y, float right_x, float right_y, float left_trigger,
                float right_trigger) {
    pad_state pad;
    pad.left_x = left_x;
    pad.left_y = left_y;
    pad.right_x = right_x;
    pad.right_y = right_y;
    pad.left_trigger = left_trigger;
    pad.right_trigger = right_trigger;
    return pad;
}

// What the mapping promises rather than its table again: buttons go by
// position (south and east are A and B on every pad), each of the ten
// handheld buttons has exactly one pad button, the d-pad agrees with the
// left stick and the shoulders with the triggers, four pad buttons do
// nothing, and pressing the right stick is the picture switch, no button.
TEST(controller, each_standard_button) {
    constexpr uint16_t all_ten = 0x03FF;
    uint16_t reached = 0;
    int silent = 0;
    for (int b = 0; b < pad_button_count; ++b) {
        const uint16_t held = pad_buttons_held(pressing(static_cast<pad_button>(b)));
        EXPECT_EQ(held & (held - 1), 0) << "pad button " << b << " holds more than one: " << held;
        EXPECT_EQ(reached & held, 0) << "another pad button also holds " << held;
        reached = static_cast<uint16_t>(reached | held);
        if (held == 0) ++silent;
    }
    EXPECT_EQ(reached, all_ten | platform_picture_switch);
    EXPECT_EQ(silent, 4);
    for (const pad_button none : {pad_west, pad_north, pad_guide, pad_left_stick})
        EXPECT_EQ(pad_buttons_held(pressing(none)), 0) << int(none);
    EXPECT_EQ(pad_buttons_held(pressing(pad_south)), button_a);
    EXPECT_EQ(pad_buttons_held(pressing(pad_east)), button_b);
    EXPECT_EQ(pad_buttons_held(pressing(pad_start)), button_start);
    EXPECT_EQ(pad_buttons_held(pressing(pad_back)), button_select);
    EXPECT_EQ(pad_buttons_held(pressing(pad_right_stick)), platform_picture_switch);

    const struct {
        pad_button button;
        float x, y, left, right;
    } agreeing[] = {
        {pad_dpad_up, 0, -1, 0, 0},   {pad_dpad_down, 0, 1, 0, 0},     {pad_dpad_left, -1, 0, 0, 0},
        {pad_dpad_right, 1, 0, 0, 0}, {pad_left_shoulder, 0, 0, 1, 0}, {pad_right_shoulder, 0, 0, 0, 1},
    };
    for (const auto& a : agreeing) {
        const pad_state other = moved(a.x, a.y, 0, 0, a.left, a.right);
        EXPECT_NE(pad_buttons_held(other), 0) << int(a.button);
        EXPECT_EQ(pad_buttons_held(pressing(a.button)), pad_buttons_held(other)) << int(a.button);
    }
    EXPECT_EQ(pad_buttons_held(pad_state{}), 0);
}

// Sticks and triggers: held only past half of their travel.
TEST(controller, sticks_and_triggers_past_half) {
    const struct {
        const char* what;
        float left_x, left_y, right_x, right_y, left_trigger, right_trigger;
        uint16_t held;
    } rows[] = {
        {"left stick right", 1, 0, 0, 0, 0, 0, button_right},
        {"left stick left", -1, 0, 0, 0, 0, 0, button_left},
        {"left stick up", 0, -1, 0, 0, 0, 0, button_up},
        {"left stick down", 0, 1, 0, 0, 0, 0, button_down},
        {"just past half right", 0.51f, 0, 0, 0, 0, 0, button_right},
        {"half right: the dead half", 0.5f, 0, 0, 0, 0, 0, 0},
        {"half up: the dead half", 0, -0.5f, 0, 0, 0, 0, 0},
        {"a little of both", 0.3f, -0.3f, 0, 0, 0, 0, 0},
        {"up and right: a diagonal", 0.8f, -0.8f, 0, 0, 0, 0, button_up | button_right},
        {"down and left: a diagonal", -0.8f, 0.8f, 0, 0, 0, 0, button_down | button_left},
        {"the right stick does nothing", 0, 0, 1, -1, 0, 0, 0},
        {"left trigger past half", 0, 0, 0, 0, 0.6f, 0, button_l},
        {"right trigger past half", 0, 0, 0, 0, 0, 0.6f, button_r},
        {"triggers at half", 0, 0, 0, 0, 0.5f, 0.5f, 0},
        {"both triggers fully", 0, 0, 0, 0, 1, 1, button_l | button_r},
    };
    for (const auto& r : rows) {
        const pad_state pad =
            moved(r.left_x, r.left_y, r.right_x, r.right_y, r.left_trigger, r.right_trigger);
        EXPECT_EQ(pad_buttons_held(pad), r.held) << r.what;
    }
}

// A button held twice (shoulder and trigger, D-pad and stick) is held once;
// opposite directions are both held.
TEST(controller, overlapping_and_opposite_inputs) {
    pad_state pad = pressing(pad_left_shoulder);
    pad.left_trigger = 1;
    EXPECT_EQ(pad_buttons_held(pad), button_l);
    pad = pressing(pad_dpad_left);
    pad.left_x = 1;
    EXPECT_EQ(pad_buttons_held(pad), button_left | button_right);
    pad.buttons = 1u << pad_south | 1u << pad_east | 1u << pad_back | 1u << pad_start;
    pad.left_x = 0;
    EXPECT_EQ(pad_buttons_held(pad), button_a | button_b | button_select | button_start);
}

}  // namespace
