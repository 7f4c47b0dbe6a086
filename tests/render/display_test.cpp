// The whole display against pixels worked out by hand from the handheld's
// display documentation: small states, one feature each.
#include "render/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hw/color.h"
#include "hw/regions.h"
#include "hw/registers.h"
#include "tests/support/reset.h"

namespace {

constexpr uint16_t red = 0x001F, green = 0x03E0, blue = 0x7C00, grey = 0x4210;
constexpr uint16_t backdrop_color = 0x1084;  // (4, 4, 4)

void put16(uint8_t* area, uint32_t at, uint16_t v) { std::memcpy(area + at, &v, 2); }
void bg_color(int index, uint16_t c) { put16(palette_ram, static_cast<uint32_t>(index) * 2, c); }
void obj_color(int index, uint16_t c) { put16(palette_ram, 0x200 + static_cast<uint32_t>(index) * 2, c); }
// attr0..attr2 of entry n; its attr3 (a matrix parameter) stays.
void entry(int n, uint16_t a0, uint16_t a1, uint16_t a2) {
    const uint16_t words[3] = {a0, a1, a2};
    std::memcpy(oam + static_cast<std::ptrdiff_t>(n) * 8, words, sizeof words);
}
// A 16-colour tile at vram offset `at`, every pixel `nibble`.
void tile4(uint32_t at, int nibble) { std::memset(vram + at, nibble | nibble << 4, 32); }
void tile8(uint32_t at, uint8_t index) { std::memset(vram + at, index, 64); }
// Sets one pixel of a 16-colour tile at vram offset `at`.
void pixel4(uint32_t at, int x, int y, int nibble) {
    uint8_t& b = vram[at + static_cast<uint32_t>(y * 4 + x / 2)];
    b = static_cast<uint8_t>(x % 2 ? (b & 0x0F) | nibble << 4 : (b & 0xF0) | nibble);
}
// The affine parameters of group g in the attr3 words of entries 4g..4g+3.
void matrix(int g, int16_t pa, int16_t pb, int16_t pc, int16_t pd) {
    const int16_t p[4] = {pa, pb, pc, pd};
    for (int k = 0; k < 4; ++k)
        put16(oam, static_cast<uint32_t>((g * 4 + k) * 8 + 6), static_cast<uint16_t>(p[k]));
}
uint32_t px(uint16_t c) { return color_to_pixel(c); }

class display : public fresh_globals {
protected:
    void SetUp() override {
        fresh_globals::SetUp();
        // Every sprite hidden; the backdrop a dark grey.
        for (int n = 0; n < 128; ++n) entry(n, 0x0200, 0, 0);
        bg_color(0, backdrop_color);
        frame.assign(frame_pixels, 0xDEADBEEF);
    }
    void render() { render_display(frame.data()); }
    uint32_t at(int x, int y) const { return frame[static_cast<size_t>(y) * 240 + static_cast<size_t>(x)]; }
    // Text background n, 16 colours: char block 0, map at screen block 8.
    static void text_bg(int n, uint16_t extra = 0) {
        reg_store16(BG0CNT + 2u * static_cast<uint32_t>(n), static_cast<uint16_t>(0x0800 | extra));
    }
    std::vector<uint32_t> frame;
};

TEST_F(display, forced_blank_is_white_and_every_pixel_written) {
    reg_store16(DISPCNT, 0x1F80);
    render();
    for (uint32_t p : frame) ASSERT_EQ(p, 0x00FFFFFFu);
}

TEST_F(display, modes_6_and_7_and_an_empty_mode_0_show_the_backdrop) {
    entry(0, 0, 0, 0);  // an 8 x 8 sprite at (0, 0) with opaque tile 0
    tile4(0x10000, 1);
    obj_color(1, red);
    for (uint16_t dispcnt : {0x1F06, 0x1F07, 0x0000}) {
        reg_store16(DISPCNT, dispcnt);
        render();
        for (uint32_t p : frame) ASSERT_EQ(p, px(backdrop_color)) << std::hex << dispcnt;
    }
}

TEST_F(display, text_background_16_colours_banks_scroll_and_flips) {
    text_bg(0);
    reg_store16(DISPCNT, 0x0100);
    tile4(32, 3);                                    // tile 1: every pixel nibble 3
    pixel4(64, 0, 0, 5);                             // tile 2: one pixel at its top left
    bg_color(2 * 16 + 3, red);                       // bank 2, nibble 3
    bg_color(5, green);                              // bank 0, nibble 5
    put16(vram, 0x4000 + (1 * 32 + 2) * 2, 0x2001);  // map (2, 1): tile 1, bank 2
    put16(vram, 0x4000 + (3 * 32 + 0) * 2, 0x0002);  // map (0, 3): tile 2
    put16(vram, 0x4000 + (3 * 32 + 1) * 2, 0x0402);  // map (1, 3): tile 2 flipped across
    put16(vram, 0x4000 + (3 * 32 + 2) * 2, 0x0802);  // map (2, 3): tile 2 flipped down
    render();
    EXPECT_EQ(at(16, 8), px(red));
    EXPECT_EQ(at(23, 15), px(red));
    EXPECT_EQ(at(15, 8), px(backdrop_color)) << "tile 0 is transparent";
    EXPECT_EQ(at(24, 15), px(backdrop_color));
    EXPECT_EQ(at(0, 24), px(green));
    EXPECT_EQ(at(1, 24), px(backdrop_color));
    EXPECT_EQ(at(15, 24), px(green)) << "horizontal flip";
    EXPECT_EQ(at(16, 31), px(green)) << "vertical flip";

    // Scrolled by (4, 8): the red tile moves up a row and left 4 columns.
    reg_store16(BG0HOFS, 4);
    reg_store16(BG0VOFS, 8);
    render();
    EXPECT_EQ(at(12, 0), px(red));
    EXPECT_EQ(at(19, 7), px(red));
    EXPECT_EQ(at(20, 0), px(backdrop_color));
    // 9-bit scroll on a 256-wide map: 256 + 4 shows as 4.
    reg_store16(BG0HOFS, 0x104);
    render();
    EXPECT_EQ(at(12, 0), px(red));
}

TEST_F(display, text_background_sizes_place_their_screen_blocks) {
    // 512 x 512 (size 3): blocks 0 1 / 2 3 from screen block 8.
    text_bg(1, 0xC000);
    reg_store16(DISPCNT, 0x0200);
    tile4(32, 1);
    bg_color(1, blue);
    put16(vram, 0x4000 + 3 * 0x800, 0x0001);  // entry (0, 0) of block 3: map pixel (256, 256)
    reg_store16(BG1HOFS, 256);
    reg_store16(BG1VOFS, 256);
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    EXPECT_EQ(at(8, 0), px(backdrop_color));
    // 256 x 512 (size 2): the second block lies below the first.
    text_bg(1, 0x8000);
    put16(vram, 0x4000 + 0x800, 0x0001);
    reg_store16(BG1HOFS, 0);
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    // 512 x 256 (size 1): the second block lies to the right.
    text_bg(1, 0x4000);
    reg_store16(BG1HOFS, 256);
    reg_store16(BG1VOFS, 0);
    std::memset(vram + 0x4000, 0, 0x2000);
    put16(vram, 0x4000 + 0x800 + 2 * 2, 0x0001);  // block 1, entry (2, 0)
    render();
    EXPECT_EQ(at(16, 0), px(blue));
    EXPECT_EQ(at(0, 0), px(backdrop_color));
}

TEST_F(display, text_background_256_colours) {
    text_bg(0, 0x0080);
    reg_store16(DISPCNT, 0x0100);
    tile8(64, 200);  // tile 1 of 64 bytes
    bg_color(200, green);
    put16(vram, 0x4000, 0xF001);  // the palette bank is ignored in 256 colours
    render();
    EXPECT_EQ(at(7, 7), px(green));
    EXPECT_EQ(at(8, 0), px(backdrop_color));
}

TEST_F(display, tiles_past_the_background_area_are_transparent) {
    // Char block 3 (0xC000): tile 600 of 16 colours would start at 0x10B00,
    // in the sprite area, which holds opaque bytes.
    text_bg(0, 0x000C);
    reg_store16(DISPCNT, 0x0100);
    std::memset(vram + 0x10000, 0x11, 0x8000);
    bg_color(1, red);
    put16(vram, 0x4000, 600);
    put16(vram, 0x4002, 1);  // tile 1 of block 3 is inside: 0xC020
    tile4(0xC020, 1);
    render();
    EXPECT_EQ(at(0, 0), px(backdrop_color));
    EXPECT_EQ(at(8, 0), px(red));
}

TEST_F(display, affine_background_scale_wrap_and_size) {
    // Mode 2, BG2: 128 x 128, map at screen block 8, tiles of 256 colours.
    reg_store16(DISPCNT, 0x0402);
    reg_store16(BG2CNT, 0x0800);
    reg_store16(BG2PA, 0x100);
    reg_store16(BG2PD, 0x100);
    vram[0x4000 + 1] = 1;  // map (1, 0): tile 1
    tile8(64, 7);
    bg_color(7, red);
    render();
    EXPECT_EQ(at(8, 0), px(red));
    EXPECT_EQ(at(15, 7), px(red));
    EXPECT_EQ(at(7, 0), px(backdrop_color));
    EXPECT_EQ(at(136, 0), px(backdrop_color)) << "past 128 without wrap";
    reg_store16(BG2CNT, 0x2800);  // wrap
    render();
    EXPECT_EQ(at(136, 0), px(red));
    // Half scale: each texel two pixels wide; the reference point moves it.
    reg_store16(BG2CNT, 0x0800);
    reg_store16(BG2PA, 0x80);
    reg_store16(BG2X, static_cast<uint16_t>(-8 * 256));  // 28-bit signed: -8.0
    reg_store16(BG2X + 2, 0x0FFF);
    render();
    EXPECT_EQ(at(31, 0), px(backdrop_color));  // texel 7.5
    EXPECT_EQ(at(32, 0), px(red));             // texel 8
    EXPECT_EQ(at(47, 0), px(red));             // texel 15.5
    EXPECT_EQ(at(48, 0), px(backdrop_color));
}

TEST_F(display, bitmap_modes_frames_and_their_edges) {
    reg_store16(BG2PA, 0x100);
    reg_store16(BG2PD, 0x100);
    // Mode 3: direct colour, black opaque.
    reg_store16(DISPCNT, 0x0403);
    put16(vram, (6 * 240 + 5) * 2, red);
    render();
    EXPECT_EQ(at(5, 6), px(red));
    EXPECT_EQ(at(6, 6), 0u) << "direct black hides the backdrop";
    // Mode 4: frame 1 at 0xA000 when DISPCNT bit 4 is set; index 0 transparent.
    reg_store16(DISPCNT, 0x0414);
    std::memset(vram, 0, 0x18000);
    vram[0xA000 + 3 * 240 + 2] = 9;
    vram[3 * 240 + 2] = 10;
    bg_color(9, green);
    bg_color(10, blue);
    render();
    EXPECT_EQ(at(2, 3), px(green));
    EXPECT_EQ(at(3, 3), px(backdrop_color));
    reg_store16(DISPCNT, 0x0404);
    render();
    EXPECT_EQ(at(2, 3), px(blue));
    // Mode 5: 160 x 128; beyond it the backdrop.
    reg_store16(DISPCNT, 0x0405);
    std::memset(vram, 0, 0x18000);
    put16(vram, (127 * 160 + 159) * 2, grey);
    render();
    EXPECT_EQ(at(159, 127), px(grey));
    EXPECT_EQ(at(158, 127), 0u);
    EXPECT_EQ(at(160, 127), px(backdrop_color));
    EXPECT_EQ(at(159, 128), px(backdrop_color));
}

TEST_F(display, regular_sprites_wrap_rows_and_flip) {
    reg_store16(DISPCNT, 0x1040);  // sprites, one-dimensional mapping
    obj_color(1, red);
    obj_color(2, green);
    tile4(0x10000, 1);  // tile 0: red
    tile4(0x10020, 2);  // tile 1: green
    const struct {
        uint16_t a0, a1;
        int first_row, last_row;  // screen rows shown (inclusive)
    } rows[] = {
        {150, 10, 150, 157},       // Y 150, 8 tall
        {0x8000 | 250, 10, 0, 9},  // Y 250, 8 x 16: its rows 6..15 on rows 0..9
        {100, 0x1FC, 100, 107},    // X -4: columns 0..3
    };
    for (const auto& r : rows) {
        entry(0, r.a0, r.a1, 0);
        std::fill(frame.begin(), frame.end(), 0);
        render();
        const int x = (r.a1 & 0x1FF) >= 256 ? 0 : r.a1;
        for (int y = 0; y < 160; ++y) {
            const bool inside = y >= r.first_row && y <= r.last_row;
            EXPECT_EQ(at(x, y) != px(backdrop_color), inside) << "Y field " << (r.a0 & 0xFF) << " row " << y;
        }
    }
    // The 8 x 16 at Y 250: rows 6, 7 of its top tile (red) then its second tile (green).
    entry(0, 0x8000 | 250, 10, 0);
    render();
    EXPECT_EQ(at(10, 1), px(red));
    EXPECT_EQ(at(10, 2), px(green));
    // Vertical flip: the green tile on top.
    entry(0, 0x8000 | 20, 0x2000 | 10, 0);
    render();
    EXPECT_EQ(at(10, 20), px(green));
    EXPECT_EQ(at(10, 35), px(red));
}

TEST_F(display, affine_and_double_size_sprites) {
    reg_store16(DISPCNT, 0x1040);
    obj_color(1, red);
    // 8 x 8 sprite: left half red (nibble 1), right half transparent.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) pixel4(0x10000, x, y, 1);
    matrix(0, 0x100, 0, 0, 0x100);
    entry(0, 0x0100 | 40, 40, 0);  // affine, identity
    render();
    EXPECT_EQ(at(40, 40), px(red));
    EXPECT_EQ(at(43, 47), px(red));
    EXPECT_EQ(at(44, 40), px(backdrop_color));
    // Group 1 mirrors about the centre (PA = -1): column i samples 8 - i,
    // so column 0 samples nothing and red is on columns 5 to 7.
    matrix(1, -0x100, 0, 0, 0x100);
    entry(0, 0x0100 | 40, 0x0200 | 40, 0);
    render();
    EXPECT_EQ(at(40, 40), px(backdrop_color));
    EXPECT_EQ(at(44, 40), px(backdrop_color));
    EXPECT_EQ(at(45, 40), px(red));
    EXPECT_EQ(at(47, 47), px(red));
    // Double size: a 16 x 16 box, the sprite in its middle at scale 1.
    entry(0, 0x0300 | 40, 40, 0);
    render();
    EXPECT_EQ(at(43, 44), px(backdrop_color));
    EXPECT_EQ(at(44, 44), px(red));
    EXPECT_EQ(at(47, 51), px(red));
    EXPECT_EQ(at(48, 44), px(backdrop_color));
    // ... and at scale 2 (PA = PD = 0.5) it fills the box.
    matrix(0, 0x80, 0, 0, 0x80);
    render();
    EXPECT_EQ(at(40, 40), px(red));
    EXPECT_EQ(at(47, 55), px(red));
    EXPECT_EQ(at(48, 40), px(backdrop_color));
}

TEST_F(display, sprite_tiles_mapping_colours_and_bitmap_modes) {
    obj_color(1, red);
    obj_color(0x35, green);  // bank 3, nibble 5
    obj_color(200, blue);
    // Two-dimensional mapping, 16 x 16 of 16 colours: its second tile row is 32 tiles on.
    reg_store16(DISPCNT, 0x1000);
    tile4(0x10000 + 32 * 32, 5);
    entry(0, 0, 0x4000, 0x3000);  // 16 x 16 at (0, 0), bank 3
    render();
    EXPECT_EQ(at(0, 8), px(green));
    EXPECT_EQ(at(0, 0), px(backdrop_color));
    // 256 colours, two-dimensional: the first tile's low bit is ignored.
    tile8(0x10000 + 2 * 32, 200);
    entry(0, 0x2000, 0, 3);
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    // In the bitmap modes the sprite tiles below 512 are not shown.
    reg_store16(DISPCNT, 0x1003);
    reg_store16(BG2PA, 0x100);
    tile4(0x10000 + 512 * 32, 1);
    entry(0, 0, 0, 2);
    entry(1, 0, 8, 512);
    render();
    EXPECT_EQ(at(0, 0), px(backdrop_color));
    EXPECT_EQ(at(8, 0), px(red));
}

TEST_F(display, priorities_between_layers) {
    // BG0 red at priority 1, BG1 green at priority 0, a blue sprite.
    text_bg(0, 0x0001);
    reg_store16(BG1CNT, 0x0A00);  // map at screen block 10, priority 0
    reg_store16(DISPCNT, 0x1340);
    tile4(32, 1);
    tile4(64, 2);
    bg_color(1, red);
    bg_color(2, green);
    obj_color(3, blue);
    tile4(0x10000, 3);
    put16(vram, 0x4000, 1);  // BG0 at (0..7, 0..7)
    put16(vram, 0x4002, 1);  // BG0 at (8..15, 0..7)
    put16(vram, 0x5002, 2);  // BG1 at (8..15, 0..7)
    entry(0, 0, 0, 0x0400);  // priority 1 at (0, 0): in front of BG0
    render();
    EXPECT_EQ(at(0, 0), px(blue)) << "a sprite before a background of its priority";
    EXPECT_EQ(at(8, 0), px(green)) << "priority 0 before priority 1";
    entry(0, 0, 0, 0x0800);  // priority 2: behind BG0
    render();
    EXPECT_EQ(at(0, 0), px(red));
    // Two sprites: the lower priority value wins, whatever the entry; then the lower entry.
    obj_color(4, grey);
    tile4(0x10020, 4);
    entry(0, 0, 32, 0x0401);  // grey, priority 1
    entry(1, 0, 32, 0x0000);  // blue, priority 0
    entry(2, 0, 40, 0x0001);  // grey, priority 0, entry 2
    entry(3, 0, 40, 0x0000);  // blue, priority 0, entry 3
    render();
    EXPECT_EQ(at(32, 0), px(blue));
    EXPECT_EQ(at(40, 0), px(grey));
}

TEST_F(display, sprite_time_per_line) {
    obj_color(1, red);
    tile4(0x10000, 1);
    // 64 x 64 sprites cost 64 cycles each; those off the screen count too.
    const auto place = [](int entries_before) {
        for (int n = 0; n < 128; ++n) entry(n, 0x0200, 0, 0);
        for (int n = 0; n < entries_before; ++n) entry(n, 0, 0xC000 | 300, 0);  // 64 x 64 at X -212
        entry(entries_before, 0, 0x4000 | 10, 0);                               // 16 x 16 at (10, 0)
    };
    const struct {
        uint16_t dispcnt;
        int before;
        bool drawn;
    } rows[] = {
        {0x1040, 18, true},   // 1210 - 18 x 64 = 58 cycles left: it starts
        {0x1040, 19, false},  // 1210 - 19 x 64 < 0
        {0x1060, 14, true},   // 954 - 14 x 64 = 58
        {0x1060, 15, false},
    };
    for (const auto& r : rows) {
        place(r.before);
        reg_store16(DISPCNT, r.dispcnt);
        render();
        EXPECT_EQ(at(10, 0) == px(red), r.drawn)
            << std::hex << r.dispcnt << std::dec << " after " << r.before;
        EXPECT_EQ(at(10, 16), px(backdrop_color));
    }
    // Affine: 10 + 2 x the box width. Four double-size 64 x 64 (box 128)
    // cost 4 x 266 = 1064; a fifth starts with 146 left, a sixth never.
    for (int n = 0; n < 128; ++n) entry(n, 0x0200, 0, 0);
    matrix(0, 0x100, 0, 0, 0x100);
    for (int n = 0; n < 5; ++n) entry(n, 0x0300, 0xC000 | 300, 0);
    entry(5, 0, 0x4000 | 10, 0);
    reg_store16(DISPCNT, 0x1040);
    render();
    EXPECT_EQ(at(10, 0), px(backdrop_color));
    entry(4, 0x0200, 0, 0);  // hidden: costs nothing
    render();
    EXPECT_EQ(at(10, 0), px(red));
}

TEST_F(display, windows_and_their_edges) {
    // BG0 red everywhere, a green sprite at (0, 0).
    text_bg(0);
    tile4(32, 1);
    bg_color(1, red);
    for (int i = 0; i < 1024; ++i) put16(vram, 0x4000 + static_cast<uint32_t>(i) * 2, 1);
    obj_color(2, green);
    tile4(0x10000, 2);
    entry(0, 0, 0, 0);
    reg_store16(DISPCNT, 0x3140);      // BG0, sprites, window 0
    reg_store16(WIN0H, 10 << 8 | 20);  // columns 10..19
    reg_store16(WIN0V, 5 << 8 | 9);    // rows 5..8
    reg_store16(WININ, 0x0001);        // inside: BG0 only
    reg_store16(WINOUT, 0x0010);       // outside: sprites only
    render();
    EXPECT_EQ(at(10, 5), px(red));
    EXPECT_EQ(at(19, 8), px(red));
    EXPECT_EQ(at(20, 5), px(backdrop_color));
    EXPECT_EQ(at(10, 9), px(backdrop_color));
    EXPECT_EQ(at(0, 0), px(green));
    // Right edge past 240, or left beyond right: the window reaches the edge.
    for (uint16_t h : {static_cast<uint16_t>(200 << 8 | 250), static_cast<uint16_t>(200 << 8 | 100)}) {
        reg_store16(WIN0H, h);
        render();
        EXPECT_EQ(at(239, 5), px(red)) << std::hex << h;
        EXPECT_EQ(at(199, 5), px(backdrop_color)) << std::hex << h;
    }
    // Window 1 under window 0; the object window from a sprite's shape.
    reg_store16(WIN0H, 10 << 8 | 20);
    reg_store16(DISPCNT, 0xF140);
    reg_store16(WIN1H, 0 << 8 | 15);
    reg_store16(WIN1V, 0 << 8 | 160);
    reg_store16(WININ, 0x1101);      // window 1: BG0 and sprites
    reg_store16(WINOUT, 0x0110);     // object window: BG0
    entry(0, 0x0800 | 100, 100, 0);  // object-window sprite at (100, 100): not drawn itself
    render();
    EXPECT_EQ(at(12, 5), px(red)) << "window 0 first";
    EXPECT_EQ(at(12, 50), px(red)) << "window 1";
    EXPECT_EQ(at(100, 100), px(red)) << "object window";
    EXPECT_EQ(at(108, 100), px(backdrop_color)) << "outside";
}

TEST_F(display, colour_effects) {
    // BG0 (31, 0, 0) over BG1 (0, 31, 0) over the backdrop.
    text_bg(0);
    reg_store16(BG1CNT, 0x0A01);
    tile4(32, 1);
    bg_color(1, red);
    bg_color(2, green);
    tile4(64, 2);
    put16(vram, 0x4000, 1);
    put16(vram, 0x5000, 2);
    put16(vram, 0x5002, 2);
    reg_store16(DISPCNT, 0x0300);
    const struct {
        const char* what;
        uint16_t bldcnt, alpha, y;
        uint16_t at_0, at_8;  // colours at (0, 0) (BG0 over BG1) and (8, 0) (BG1 over the backdrop)
    } rows[] = {
        {"alpha 8 + 8", 0x0241, 0x0808, 0, 15 | 15 << 5, green},
        {"coefficients above 16 count as 16", 0x0241, 0x1F14, 0, 31 | 31 << 5, green},
        {"no second target below", 0x0441, 0x0808, 0, red, green},
        {"backdrop as second target", 0x2042, 0x0808, 0, red, 17 << 5 | 2 | 2 << 10},
        {"brighten 8", 0x0081, 0, 8, 31 | 15 << 5 | 15 << 10, green},
        {"darken 8, 20 counts as 16", 0x00C2, 0, 20, red, 0},
        {"darken 8", 0x00C1, 0, 8, 16, green},
    };
    for (const auto& r : rows) {
        reg_store16(BLDCNT, r.bldcnt);
        reg_store16(BLDALPHA, r.alpha);
        reg_store16(BLDY, r.y);
        render();
        EXPECT_EQ(at(0, 0), px(r.at_0)) << r.what;
        EXPECT_EQ(at(8, 0), px(r.at_8)) << r.what;
    }
    // A semi-transparent sprite blends over a second target whatever the
    // effect, and not where the window turns effects off.
    obj_color(1, blue);
    tile4(0x10000, 1);
    entry(0, 0x0400, 0, 0);
    reg_store16(DISPCNT, 0x1340);
    reg_store16(BLDCNT, 0x0100 | 0x00C0);  // darken chosen, BG0 second target
    reg_store16(BLDALPHA, 0x0808);
    reg_store16(BLDY, 16);
    render();
    EXPECT_EQ(at(0, 0), px(15 | 15 << 10));
    reg_store16(DISPCNT, 0x3340);
    reg_store16(WIN0H, 0 << 8 | 4);
    reg_store16(WIN0V, 0 << 8 | 160);
    reg_store16(WININ, 0x001F);  // no effects inside window 0
    reg_store16(WINOUT, 0x003F);
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    EXPECT_EQ(at(4, 0), px(15 | 15 << 10));
}

TEST_F(display, mosaic_for_backgrounds_and_sprites) {
    // BG0: columns of alternating colour in tile 1; with a 4 x 2 mosaic each
    // block shows its top-left pixel.
    text_bg(0, 0x0040);
    reg_store16(DISPCNT, 0x0100);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel4(32, x, y, 1 + (x + y) % 2);
    bg_color(1, red);
    bg_color(2, green);
    put16(vram, 0x4000, 1);
    reg_store16(MOSAIC, 0x0013);  // BG: 4 wide, 2 tall
    render();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 1), px(red)) << x;
    EXPECT_EQ(at(4, 0), px(red));
    EXPECT_EQ(at(4, 2), px(red));
    EXPECT_EQ(at(1, 0), px(red));
    reg_store16(BG0CNT, 0x0800);
    render();
    EXPECT_EQ(at(1, 0), px(green)) << "without the BG0CNT mosaic bit";
    // A sprite with mosaic: a 2-wide block shows the left pixel of each pair.
    reg_store16(DISPCNT, 0x1040);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel4(0x10000, x, y, 1 + x % 2);
    obj_color(1, blue);
    obj_color(2, grey);
    entry(0, 0x1000 | 20, 20, 0);
    reg_store16(MOSAIC, 0x0100);  // sprites: 2 wide
    render();
    EXPECT_EQ(at(20, 20), px(blue));
    EXPECT_EQ(at(21, 20), px(blue));
    EXPECT_EQ(at(23, 20), px(blue));
    entry(0, 20, 20, 0);
    render();
    EXPECT_EQ(at(21, 20), px(grey)) << "without the sprite's mosaic bit";
}

}  // namespace
