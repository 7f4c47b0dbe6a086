// The picture switch through the real frame loop on the demo intro: a press
// flips the picture from the next frame on, a second press flips it back, and
// nothing else changes: the game's state and KEYINPUT on every frame, and the
// sprite-layer frames outside the switched span.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/headless/headless.h"
#include "host/host.h"
#include "hw/iwram_data.h"
#include "hw/regions.h"
#include "hw/registers.h"
#include "platform/platform.h"
#include "tests/support/frame_facts.h"
#include "tests/support/reset.h"

namespace {

struct frame_record {
    int16_t game_mode, mode_stage;
    uint8_t scene_index;
    uint16_t scene_timer, keyinput;
    bool lit;
    uint64_t digest;
};

constexpr uint32_t frames = 260;
frame_record records[frames + 1];

void record(uint32_t frame) {
    if (frame > frames) return;
    frame_record& r = records[frame];
    r.game_mode = iwram_data.game_mode;
    r.mode_stage = iwram_data.mode_stage;
    r.scene_index = iwram_data.intro_state.scene_index;
    r.scene_timer = iwram_data.intro_state.scene_timer;
    r.keyinput = reg_load16(KEYINPUT);
    const frame_facts facts = facts_of_frame_buffer();
    r.lit = facts.lit;
    r.digest = facts.digest;
}

class picture_switch : public fresh_globals {
protected:
    // Runs the intro with `holds` (first, last, buttons) and keeps every frame's record.
    void run(std::initializer_list<std::array<uint32_t, 3>> holds, frame_record* out) {
        reset_all_globals();
        headless_set_rom_path(ORVALIS_DEMO_ROM);
        headless_set_frame_limit(frames);
        headless_set_present_hook(record);
        for (const auto& h : holds) headless_hold_buttons(h[0], h[1], static_cast<uint16_t>(h[2]));
        ASSERT_EQ(run_host(nullptr, "", 1), 0);
        std::memcpy(out, records, sizeof records);
    }
};

frame_record plain[frames + 1], switched[frames + 1];

TEST_F(picture_switch, flips_the_picture_and_nothing_else) {
    if (std::FILE* f = std::fopen(ORVALIS_DEMO_ROM, "rb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "no demo cartridge at " << ORVALIS_DEMO_ROM;
    // Right is held throughout 160..240 in both runs, so KEYINPUT is not
    // trivially all released; the switch is pressed at 170 (held three
    // frames) and again at 200, in scene 2, whose sprite layer is black.
    constexpr uint32_t on = 170, off = 200;
    run({{160, 240, 0x010}}, plain);
    run({{160, 240, 0x010}, {on, on + 2, platform_picture_switch}, {off, off, platform_picture_switch}},
        switched);
    for (uint32_t f = 1; f <= frames; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(switched[f].game_mode, plain[f].game_mode);
        ASSERT_EQ(switched[f].mode_stage, plain[f].mode_stage);
        ASSERT_EQ(switched[f].scene_index, plain[f].scene_index);
        ASSERT_EQ(switched[f].scene_timer, plain[f].scene_timer);
        ASSERT_EQ(switched[f].keyinput, plain[f].keyinput);
        if (f >= on && f < off) {
            ASSERT_EQ(plain[f].scene_index, 2);
            ASSERT_FALSE(plain[f].lit) << "scene 2's sprite layer is black";
            ASSERT_TRUE(switched[f].lit) << "the whole display shows its background";
        } else {
            ASSERT_EQ(switched[f].digest, plain[f].digest) << "the sprite layer, as without the switch";
        }
    }
}

}  // namespace
