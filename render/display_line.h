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
// Below the backdrop: no layer, never a second target.
inline constexpr int layer_nothing = 6;
inline constexpr uint8_t effects_bit = 0x20;

// What a sprite pixel of the line is for the colour effects.
enum obj_kind : uint8_t {
    obj_plain = 0,
    obj_semi = 1,  // from a semi-transparent sprite
    // A semi-transparent sprite's pixel that a later sprite of a lower
    // priority value covered with a transparent pixel of its own.
    obj_semi_covered = 2,
};

struct line_buffers {
    uint16_t bg[4][screen_width];
    uint16_t obj[screen_width];
    uint8_t obj_priority[screen_width];
    uint8_t obj_kind[screen_width];    // an obj_kind
    uint8_t obj_window[screen_width];  // 1: inside the object window
};
extern line_buffers line;

inline uint16_t load16(const uint8_t* area, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, area + offset, 2);
    return v;
}

// Both palettes as layer pixels (opaque_bit set), read once per frame: for
// 16-colour tiles (index bank x 16 + nibble) with each bank's colour 0
// transparent (0), and for 256-colour tiles with colour 0 transparent.
extern uint16_t bg_palette_16[256];
extern uint16_t bg_palette_256[256];
extern uint16_t obj_palette_16[256];
extern uint16_t obj_palette_256[256];

// The registers of one frame that every line uses.
struct frame_settings {
    uint16_t dispcnt;
    int mode;
    int mosaic_bg_w, mosaic_bg_h, mosaic_obj_w, mosaic_obj_h;  // block sizes 1..16
};

// A line's spans: the columns between two places where the window that
// rules them (window 0, window 1 or outside) changes, screen edges included.
// edges[0] is 0, edges[count - 1] is screen_width; between them at most the
// two windows' four edges.
struct line_spans {
    int edges[6];
    int count;
};

// Background n of line y into line.bg[n] (text, affine or bitmap as the
// mode makes it).
void draw_text_background(const frame_settings& f, int n, int y, const line_spans& spans);
void draw_affine_background(const frame_settings& f, int n, int y);
void draw_bitmap_background(const frame_settings& f, int y);

// Sprites: decoded once per frame, then drawn line by line into line.obj,
// line.obj_priority, line.obj_kind and line.obj_window (all cleared first).
// Returns 1 when the line got a sprite pixel.
void prepare_sprites(const frame_settings& f);
int draw_sprites(const frame_settings& f, int y);

}  // namespace display_detail
