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
// Two colours blended 8 + 8 (each channel (a + b) / 2, rounded down).
uint16_t blend_half(uint16_t a, uint16_t b) {
    uint16_t c = 0;
    for (int shift : {0, 5, 10})
        c = static_cast<uint16_t>(c | (((a >> shift & 31) + (b >> shift & 31)) / 2) << shift);
    return c;
}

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

TEST_F(display, text_background_tiles_and_maps_past_the_background_area) {
    // Char block 3 (0xC000): tile 600 of 16 colours would start at 0x10B00,
    // in the sprite area, which holds opaque bytes (nibble 1, red). Tiles 600
    // at map columns 0 and 2, tile 1 (0xC020, green) at column 1.
    text_bg(0, 0x000C);
    reg_store16(DISPCNT, 0x0100);
    std::memset(vram + 0x10000, 0x11, 0x8000);
    bg_color(1, red);
    bg_color(2, green);
    put16(vram, 0x4000, 600);
    put16(vram, 0x4002, 1);
    put16(vram, 0x4004, 600);
    tile4(0xC020, 2);
    render();
    EXPECT_EQ(at(0, 0), px(backdrop_color)) << "a whole tile past the area shows nothing";
    EXPECT_EQ(at(8, 0), px(green));
    // A 16-colour tile cut by a span's edge is read from the sprite area: by
    // the screen's left edge with the map scrolled 4 columns, and on both
    // sides of window 0's left edge.
    reg_store16(BG0HOFS, 4);
    render();
    EXPECT_EQ(at(0, 0), px(red)) << "columns 4..7 of tile 600";
    EXPECT_EQ(at(4, 0), px(green));
    EXPECT_EQ(at(12, 0), px(backdrop_color)) << "tile 600 whole on the screen";
    reg_store16(DISPCNT, 0x2100);
    reg_store16(WIN0H, 14 << 8 | 240);
    reg_store16(WIN0V, 0 << 8 | 160);
    reg_store16(WININ, 0x0001);
    reg_store16(WINOUT, 0x0001);
    render();
    EXPECT_EQ(at(12, 0), px(red));
    EXPECT_EQ(at(16, 0), px(red));
    // 256-colour tiles past the area show nothing, cut or not.
    reg_store16(BG0CNT, 0x088C);
    reg_store16(DISPCNT, 0x0100);
    render();
    EXPECT_EQ(at(0, 0), px(backdrop_color));

    // A 512-wide map at screen block 31: its second block lies at 0x10000,
    // in the sprite area, and is drawn from there.
    std::memset(vram + 0x10000, 0, 0x8000);
    reg_store16(BG0CNT, 0x5F00);
    reg_store16(BG0HOFS, 256);
    tile4(32, 2);
    put16(vram, 0x10000, 1);
    render();
    EXPECT_EQ(at(0, 0), px(green));
    EXPECT_EQ(at(8, 0), px(backdrop_color));
}

// Under horizontal mosaic each block shows its first column's pixel; a
// sample from a tile past the background area does not take.
TEST_F(display, text_background_mosaic_past_the_area_and_in_spans) {
    // 256 colours from char block 3: tile 1 (0xC040) green, tile 300 past the
    // area. Map columns 1, 300, 300, 1 scrolled by 2: on columns 0..5, 6..13,
    // 14..21, 22..29. Blocks of 4.
    reg_store16(BG0CNT, 0x08CC);
    reg_store16(DISPCNT, 0x0100);
    reg_store16(MOSAIC, 0x0003);
    reg_store16(BG0HOFS, 2);
    tile8(0xC040, 5);
    bg_color(5, green);
    const uint16_t entries[4] = {1, 300, 300, 1};
    for (uint32_t k = 0; k < 4; ++k) put16(vram, 0x4000 + k * 2, entries[k]);
    render();
    // Block 8's sample (tile 300) does not take: block 4's green runs on to
    // the end of its tile (13), then nothing up to the next block that takes (24).
    EXPECT_EQ(at(13, 0), px(green));
    EXPECT_EQ(at(14, 0), px(backdrop_color));
    EXPECT_EQ(at(23, 0), px(backdrop_color));
    EXPECT_EQ(at(24, 0), px(green));

    // A span that starts inside a block: the block's first column's tile, at
    // the span's first column's place in it. BG1, 16 colours, blocks of 8,
    // scrolled by 4: tile 1 (pixel k of colour k + 1) on columns 0..3, tile 2
    // (grey) on 4..11; window 0 starts at column 6.
    reg_store16(BG1CNT, 0x0A40);
    reg_store16(DISPCNT, 0x0200);
    reg_store16(MOSAIC, 0x0007);
    reg_store16(BG1HOFS, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel4(32, x, y, x + 1);
    for (int i = 1; i <= 8; ++i) bg_color(i, static_cast<uint16_t>(i * 3));
    tile4(64, 9);
    bg_color(9, grey);
    put16(vram, 0x5000, 1);
    put16(vram, 0x5002, 2);
    render();
    EXPECT_EQ(at(6, 0), px(15)) << "block 0 samples column 0: pixel 4 of tile 1";
    reg_store16(DISPCNT, 0x2200);
    reg_store16(WIN0H, 6 << 8 | 240);
    reg_store16(WIN0V, 0 << 8 | 160);
    reg_store16(WININ, 0x0002);
    reg_store16(WINOUT, 0x0002);
    render();
    EXPECT_EQ(at(6, 0), px(9)) << "tile 1, pixel 2 (column 6's place)";
    EXPECT_EQ(at(7, 0), px(9));
    EXPECT_EQ(at(8, 0), px(grey));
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
    // A 1024 x 1024 map at screen block 31 runs on past the background area
    // into the sprite area, and is drawn from there: map row 16 at 0x10000.
    reg_store16(BG2CNT, 0xDF00);
    reg_store16(BG2PA, 0x100);
    reg_store16(BG2X, 0);
    reg_store16(BG2X + 2, 0);
    reg_store16(BG2Y, 128 << 8);  // 128.0: row 128, map row 16
    reg_store16(BG2Y + 2, 0);
    vram[0x10000] = 1;
    render();
    EXPECT_EQ(at(0, 0), px(red));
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
    // Two-dimensional rows are 32 tiles: a sprite's columns wrap within its row.
    tile4(0x10000 + 31 * 32, 1);
    tile4(0x10000, 2);
    obj_color(2, grey);
    entry(0, 0x4000, 40, 31);  // 16 x 8 at (40, 0) from tile 31
    render();
    EXPECT_EQ(at(40, 0), px(red));
    EXPECT_EQ(at(48, 0), px(grey)) << "tile 0, not tile 32";
    tile4(0x10000, 0);
    tile4(0x10000 + 31 * 32, 0);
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
    // The rule is the sprite's first tile: 8 x 16 from tile 511 shows
    // nothing, though its second row (tile 543) lies above 512.
    tile4(0x10000 + 543 * 32, 1);
    entry(2, 0x8000, 16, 511);
    render();
    EXPECT_EQ(at(16, 8), px(backdrop_color));
    // A sprite not shown still takes its time: 19 of 64 columns leave none
    // for the next.
    for (int n = 0; n < 19; ++n) entry(n, 0, 0xC000 | 300, 2);
    entry(19, 0, 0x4000 | 40, 512);
    render();
    EXPECT_EQ(at(40, 0), px(backdrop_color));
    entry(18, 0x0200, 0, 0);
    render();
    EXPECT_EQ(at(40, 0), px(red));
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
    // An end past the screen reaches the edge; an end before the beginning
    // wraps: the window runs from the beginning on and from 0 up to the end.
    const struct {
        uint16_t h, v;
        int x, y;
        bool inside;
    } edges[] = {
        {200 << 8 | 250, 5 << 8 | 9, 239, 5, true},     {200 << 8 | 250, 5 << 8 | 9, 199, 5, false},
        {200 << 8 | 100, 5 << 8 | 9, 239, 5, true},     {200 << 8 | 100, 5 << 8 | 9, 50, 5, true},
        {200 << 8 | 100, 5 << 8 | 9, 150, 5, false},    {10 << 8 | 20, 150 << 8 | 10, 12, 155, true},
        {10 << 8 | 20, 150 << 8 | 10, 12, 5, true},     {10 << 8 | 20, 150 << 8 | 10, 12, 80, false},
        {10 << 8 | 20, 170 << 8 | 180, 12, 159, false},  // both rows past the screen: none
    };
    for (const auto& e : edges) {
        reg_store16(WIN0H, e.h);
        reg_store16(WIN0V, e.v);
        render();
        EXPECT_EQ(at(e.x, e.y), px(e.inside ? red : backdrop_color))
            << std::hex << e.h << " " << e.v << std::dec << " at " << e.x << "," << e.y;
    }
    reg_store16(WIN0V, 5 << 8 | 9);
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
    // The backdrop as first and second target has nothing below it to blend with.
    reg_store16(BLDCNT, 0x2060);
    reg_store16(BLDALPHA, 0x1010);
    render();
    EXPECT_EQ(at(16, 0), px(backdrop_color));
    // A semi-transparent sprite blends over a second target whatever the
    // effect, also where a window turns effects off (a first target does not
    // change there).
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
    reg_store16(WIN0H, 0 << 8 | 12);
    reg_store16(WIN0V, 0 << 8 | 160);
    reg_store16(WININ, 0x001F);  // no effects inside window 0
    reg_store16(WINOUT, 0x003F);
    reg_store16(BLDCNT, 0x01C2);  // BG1 first target of darken 16, BG0 second
    render();
    EXPECT_EQ(at(0, 0), px(15 | 15 << 10));
    EXPECT_EQ(at(4, 0), px(15 | 15 << 10));
    EXPECT_EQ(at(8, 0), px(green)) << "BG1 not darkened where effects are off";
}

// A semi-transparent sprite (blue) over BG0 (red, priority 1) at (0, 0) and
// over the backdrop at (8, 0).
TEST_F(display, semi_transparent_sprites_and_the_effects) {
    text_bg(0, 0x0001);
    tile4(32, 1);
    bg_color(1, red);
    put16(vram, 0x4000, 1);
    obj_color(1, blue);
    tile4(0x10000, 1);
    entry(0, 0x0400, 0, 0);
    entry(1, 0x0400, 8, 0);
    reg_store16(DISPCNT, 0x1140);
    const struct {
        const char* what;
        uint16_t bldcnt, alpha, y;
        uint16_t at_0, at_8;
    } rows[] = {
        {"over a second target it blends, whatever the effect", 0x01C0, 0x0808, 16, 15 | 15 << 10, 0},
        {"the second target takes the brightness change first when it is a first target", 0x0181, 0x0808, 16,
         15 | 15 << 5 | 31 << 10, 31 | 31 << 5 | 31 << 10},
        {"over no second target it is a first target of darken", 0x01C0, 0x0808, 8, 15 | 15 << 10, 16 << 10},
        {"over no second target and alpha chosen it stays", 0x0140, 0x0808, 8, 15 | 15 << 10, blue},
        {"without a second target switched on it is a plain sprite", 0x08C0, 0x0808, 16, blue, blue},
    };
    for (const auto& r : rows) {
        reg_store16(BLDCNT, r.bldcnt);
        reg_store16(BLDALPHA, r.alpha);
        reg_store16(BLDY, r.y);
        render();
        EXPECT_EQ(at(0, 0), px(r.at_0)) << r.what;
        EXPECT_EQ(at(8, 0), px(r.at_8)) << r.what;
    }
}

// A later sprite of a lower priority value leaves its priority and kind on
// the pixel below its own transparent pixels.
TEST_F(display, a_transparent_sprite_pixel_leaves_its_priority_and_kind) {
    obj_color(1, blue);
    obj_color(2, red);
    tile4(0x10000, 1);   // tile 0: blue
    tile4(0x10020, 2);   // tile 1: red; tile 2 stays transparent
    text_bg(0, 0x0001);  // BG0 green, priority 1, at (16..23, 0..7)
    tile4(32, 3);
    bg_color(3, green);
    put16(vram, 0x4000 + 2 * 2, 1);
    reg_store16(DISPCNT, 0x1140);
    entry(0, 0x0400, 0, 0x0800);   // (0, 0): semi-transparent blue, priority 2
    entry(1, 0x0000, 0, 0x0402);   // ... covered by a transparent plain sprite, priority 1
    entry(2, 0x0000, 8, 0x0801);   // (8, 0): plain red, priority 2
    entry(3, 0x0400, 8, 0x0402);   // ... covered by a transparent semi-transparent sprite, priority 1
    entry(4, 0x0000, 16, 0x0801);  // (16, 0): plain red, priority 2, behind BG0
    entry(5, 0x0000, 16, 0x0002);  // ... covered by a transparent sprite of priority 0
    // Brighten 16 with the sprites first targets and the backdrop a second
    // target: the covered semi-transparent pixel takes no change.
    reg_store16(BLDCNT, 0x2090);
    reg_store16(BLDY, 16);
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    EXPECT_EQ(at(16, 0), px(0x7FFF)) << "in front of BG0 with priority 0, brightened";
    // Alpha 8 + 8, sprites first targets, the backdrop the second target:
    // both covered pixels blend.
    reg_store16(BLDCNT, 0x2050);
    reg_store16(BLDALPHA, 0x0808);
    render();
    EXPECT_EQ(at(8, 0), px(blend_half(red, backdrop_color)));
    EXPECT_EQ(at(0, 0), px(blend_half(blue, backdrop_color)))
        << "covered: a plain sprite, a first target of the alpha blend";
}

// With the object window on and effects allowed inside it, sprites are first
// targets of a brightness change though BLDCNT does not name them.
TEST_F(display, sprites_brighten_with_the_object_window_on) {
    obj_color(1, blue);
    tile4(0x10000, 1);
    entry(0, 0, 0, 0);
    reg_store16(BLDCNT, 0x00A0);  // the backdrop first target of brighten 16
    reg_store16(BLDY, 16);
    reg_store16(WINOUT, 0x3F3F);
    reg_store16(DISPCNT, 0x9040);
    render();
    EXPECT_EQ(at(0, 0), px(0x7FFF));
    reg_store16(WINOUT, 0x1F3F);  // no effects inside the object window
    render();
    EXPECT_EQ(at(0, 0), px(blue));
    reg_store16(DISPCNT, 0x1040);
    reg_store16(WINOUT, 0x3F3F);
    render();
    EXPECT_EQ(at(0, 0), px(blue)) << "object window off";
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
    // Flipped across, the row is read backwards: column 0 shows pixel 7.
    entry(0, 20, 0x1000 | 20, 0);
    render();
    EXPECT_EQ(at(20, 20), px(grey));
    EXPECT_EQ(at(21, 20), px(blue));
    EXPECT_EQ(at(27, 20), px(blue));
    // Blocks of 16 columns: the sprite on columns 20..27 shows its column 0
    // on to its block's end, 31, past its right edge.
    entry(0, 0x1000 | 20, 20, 0);
    reg_store16(MOSAIC, 0x0F00);
    render();
    EXPECT_EQ(at(27, 20), px(blue));
    EXPECT_EQ(at(31, 20), px(blue));
    EXPECT_EQ(at(32, 20), px(backdrop_color));
    // Blocks of 2 rows, counted on the screen: the sprite from row 21 shows
    // its row 0 on row 21, its row 1 on rows 22 and 23, its row 3 on 24 and 25.
    // Tile 1: rows of blue and grey in turn.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixel4(0x10020, x, y, 1 + y % 2);
    entry(0, 0x1000 | 21, 60, 1);
    reg_store16(MOSAIC, 0x1000);
    render();
    EXPECT_EQ(at(60, 21), px(blue));
    EXPECT_EQ(at(60, 23), px(grey)) << "row 1, not row 2";
    EXPECT_EQ(at(60, 25), px(grey)) << "row 3, not row 4";
    // An affine sprite (identity) under 2-column mosaic: odd columns repeat
    // the even ones.
    matrix(0, 0x100, 0, 0, 0x100);
    entry(0, 0x1100 | 20, 100, 0);
    reg_store16(MOSAIC, 0x0100);
    render();
    EXPECT_EQ(at(100, 20), px(blue));
    EXPECT_EQ(at(101, 20), px(blue));
    reg_store16(MOSAIC, 0);
    render();
    EXPECT_EQ(at(101, 20), px(grey)) << "without mosaic";

    // An affine background (mode 2, identity) under 4-column mosaic.
    reg_store16(DISPCNT, 0x0402);
    reg_store16(BG2CNT, 0x0840);
    reg_store16(BG2PA, 0x100);
    reg_store16(BG2PD, 0x100);
    vram[0x4000] = 1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) vram[64 + y * 8 + x] = static_cast<uint8_t>(1 + x % 2);
    reg_store16(MOSAIC, 0x0003);
    render();
    EXPECT_EQ(at(1, 0), px(red));
    EXPECT_EQ(at(5, 0), px(red));
    reg_store16(MOSAIC, 0);
    render();
    EXPECT_EQ(at(1, 0), px(green)) << "without mosaic";
}

}  // namespace
