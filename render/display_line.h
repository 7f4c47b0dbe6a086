// What the whole-display renderer's parts share: one line's layers, built
// by the background and sprite passes and merged by the compositor.
#pragma once

#include <cstdint>
#include <cstring>

#include "hw/regions.h"

namespace display_detail {

// A layer pixel: a 15-bit colour with opaque_bit set, or 0 (transparent).
inline constexpr uint16_t opaque_bit = 0x8000;

// Layer numbers, also the bits of BLDCNT's targets and WININ/WINOUT.
inline constexpr int layer_obj = 4;
inline constexpr int layer_backdrop = 5;
inline constexpr uint8_t effects_bit = 0x20;

struct line_buffers {
    uint16_t bg[4][screen_width];
    uint16_t obj[screen_width];
    uint8_t obj_priority[screen_width];
    uint8_t obj_semi[screen_width];    // 1: semi-transparent sprite pixel
    uint8_t obj_window[screen_width];  // 1: inside the object window
};
extern line_buffers line;

inline uint16_t load16(const uint8_t* area, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, area + offset, 2);
    return v;
}

inline uint16_t bg_color(uint32_t index) {
    return static_cast<uint16_t>(load16(palette_ram, index * 2) | opaque_bit);
}

inline uint16_t obj_color(uint32_t index) {
    return static_cast<uint16_t>(load16(palette_ram, obj_palette_offset + index * 2) | opaque_bit);
}

// The registers of one frame that every line uses.
struct frame_settings {
    uint16_t dispcnt;
    int mode;
    int mosaic_bg_w, mosaic_bg_h, mosaic_obj_w, mosaic_obj_h;  // block sizes 1..16
};

// Background n of line y into line.bg[n] (text, affine or bitmap as the
// mode makes it).
void draw_text_background(const frame_settings& f, int n, int y);
void draw_affine_background(const frame_settings& f, int n, int y);
void draw_bitmap_background(const frame_settings& f, int y);

// Sprites: decoded once per frame, then drawn line by line into line.obj,
// line.obj_priority, line.obj_semi and line.obj_window.
void prepare_sprites(const frame_settings& f);
void draw_sprites(const frame_settings& f, int y);

}  // namespace display_detail
