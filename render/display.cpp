// The whole display, line by line: each line's backgrounds and sprites,
// then per pixel the windows, the two front layers by priority and the
// colour effect between them.
#include "render/display.h"

#include <algorithm>
#include <cstring>

#include "hw/color.h"
#include "hw/registers.h"
#include "render/display_line.h"

namespace display_detail {
line_buffers line;
}

namespace {

using namespace display_detail;

constexpr uint32_t white = 0x00FFFFFF;

// The backgrounds each video mode has; modes 6 and 7 have none.
constexpr uint8_t mode_backgrounds[8] = {0x0F, 0x07, 0x0C, 0x04, 0x04, 0x04, 0x00, 0x00};

// A window's span on one axis: [begin, end). An end past the screen, or
// before the beginning, counts as the screen's edge.
struct span {
    int begin, end;
};

span window_span(uint16_t reg, int edge) {
    const int begin = reg >> 8, end = reg & 0xFF;
    return {begin, (end > edge || begin > end) ? edge : end};
}

struct window_settings {
    bool any;
    bool win0, win1, obj;
    span h0, v0, h1, v1;
    uint8_t in0, in1, out, in_obj;
};

window_settings read_windows(uint16_t dispcnt) {
    window_settings w{};
    w.win0 = dispcnt & 0x2000;
    w.win1 = dispcnt & 0x4000;
    w.obj = dispcnt & 0x8000;
    w.any = w.win0 || w.win1 || w.obj;
    w.h0 = window_span(reg_load16(WIN0H), screen_width);
    w.h1 = window_span(reg_load16(WIN1H), screen_width);
    w.v0 = window_span(reg_load16(WIN0V), screen_height);
    w.v1 = window_span(reg_load16(WIN1V), screen_height);
    const uint16_t in = reg_load16(WININ), out = reg_load16(WINOUT);
    w.in0 = in & 0x3F;
    w.in1 = (in >> 8) & 0x3F;
    w.out = out & 0x3F;
    w.in_obj = (out >> 8) & 0x3F;
    return w;
}

// What each column of line y may show: bits 0-3 the backgrounds, 4 the
// sprites, 5 the colour effect.
void window_masks(const window_settings& w, int y, uint8_t* masks) {
    if (!w.any) {
        std::memset(masks, 0x3F, screen_width);
        return;
    }
    const bool on0 = w.win0 && y >= w.v0.begin && y < w.v0.end;
    const bool on1 = w.win1 && y >= w.v1.begin && y < w.v1.end;
    for (int x = 0; x < screen_width; ++x) {
        uint8_t m = w.out;
        if (on0 && x >= w.h0.begin && x < w.h0.end)
            m = w.in0;
        else if (on1 && x >= w.h1.begin && x < w.h1.end)
            m = w.in1;
        else if (w.obj && line.obj_window[x])
            m = w.in_obj;
        masks[x] = m;
    }
}

uint16_t blend(uint16_t a, uint16_t b, int eva, int evb) {
    uint16_t out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = (((a >> shift) & 31) * eva + ((b >> shift) & 31) * evb) >> 4;
        out = static_cast<uint16_t>(out | std::min(c, 31) << shift);
    }
    return out;
}

uint16_t brighten(uint16_t a, int evy) {
    uint16_t out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = (a >> shift) & 31;
        out = static_cast<uint16_t>(out | (c + (((31 - c) * evy) >> 4)) << shift);
    }
    return out;
}

uint16_t darken(uint16_t a, int evy) {
    uint16_t out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = (a >> shift) & 31;
        out = static_cast<uint16_t>(out | (c - ((c * evy) >> 4)) << shift);
    }
    return out;
}

struct effect_settings {
    uint8_t first, second;
    int kind;  // 0 none, 1 alpha, 2 brighter, 3 darker
    int eva, evb, evy;
};

effect_settings read_effects() {
    const uint16_t bldcnt = reg_load16(BLDCNT), alpha = reg_load16(BLDALPHA);
    effect_settings e{};
    e.first = bldcnt & 0x3F;
    e.second = (bldcnt >> 8) & 0x3F;
    e.kind = (bldcnt >> 6) & 3;
    // Coefficients above 16 count as 16.
    e.eva = std::min(alpha & 31, 16);
    e.evb = std::min((alpha >> 8) & 31, 16);
    e.evy = std::min(reg_load16(BLDY) & 31, 16);
    return e;
}

}  // namespace

void render_display(uint32_t* frame) {
    frame_settings f{};
    f.dispcnt = reg_load16(DISPCNT);
    if (f.dispcnt & 0x0080) {  // forced blank
        std::fill(frame, frame + frame_pixels, white);
        return;
    }
    f.mode = f.dispcnt & 7;
    const uint16_t mosaic = reg_load16(MOSAIC);
    f.mosaic_bg_w = (mosaic & 15) + 1;
    f.mosaic_bg_h = ((mosaic >> 4) & 15) + 1;
    f.mosaic_obj_w = ((mosaic >> 8) & 15) + 1;
    f.mosaic_obj_h = ((mosaic >> 12) & 15) + 1;

    const uint16_t backdrop = static_cast<uint16_t>(display_detail::load16(palette_ram, 0) & 0x7FFF);
    if (f.mode >= 6) {
        std::fill(frame, frame + frame_pixels, color_to_pixel(backdrop));
        return;
    }

    // The backgrounds shown, front to back: lower priority value first, then
    // the lower number.
    const uint8_t shown = static_cast<uint8_t>(mode_backgrounds[f.mode] & (f.dispcnt >> 8));
    int order[4];
    int priority[4];
    int count = 0;
    for (int p = 0; p < 4; ++p)
        for (int n = 0; n < 4; ++n)
            if ((shown >> n & 1) && (reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n)) & 3) == p) {
                order[count] = n;
                priority[count++] = p;
            }

    const window_settings windows = read_windows(f.dispcnt);
    const effect_settings effects = read_effects();
    prepare_sprites(f);

    uint8_t masks[screen_width];
    for (int y = 0; y < screen_height; ++y) {
        for (int k = 0; k < count; ++k) {
            const int n = order[k];
            if (f.mode >= 3)
                draw_bitmap_background(f, y);
            else if (n >= 2 && f.mode >= 1)
                draw_affine_background(f, n, y);
            else
                draw_text_background(f, n, y);
        }
        draw_sprites(f, y);
        window_masks(windows, y, masks);

        uint32_t* out = frame + static_cast<ptrdiff_t>(y) * screen_width;
        for (int x = 0; x < screen_width; ++x) {
            const uint8_t mask = masks[x];
            // The two front layers: colours and layer numbers.
            uint16_t colors[2] = {backdrop, backdrop};
            int layers[2] = {layer_backdrop, layer_backdrop};
            int found = 0;
            const bool obj_here = (mask & 0x10) && line.obj[x];
            bool obj_taken = !obj_here;
            for (int k = 0; k < count && found < 2; ++k) {
                // A sprite lies in front of backgrounds of its own priority.
                if (!obj_taken && line.obj_priority[x] <= priority[k]) {
                    colors[found] = line.obj[x];
                    layers[found++] = layer_obj;
                    obj_taken = true;
                    if (found == 2) break;
                }
                const int n = order[k];
                if ((mask >> n & 1) && line.bg[n][x]) {
                    colors[found] = line.bg[n][x];
                    layers[found++] = n;
                }
            }
            if (!obj_taken && found < 2) {
                colors[found] = line.obj[x];
                layers[found] = layer_obj;
            }

            uint16_t c = colors[0] & 0x7FFF;
            const uint16_t below = colors[1] & 0x7FFF;
            if (mask & effects_bit) {
                const bool second_target = effects.second >> layers[1] & 1;
                if (layers[0] == layer_obj && line.obj_semi[x] && second_target) {
                    // Semi-transparent sprites blend over a second target
                    // whatever the effect chosen.
                    c = blend(c, below, effects.eva, effects.evb);
                } else if (effects.first >> layers[0] & 1) {
                    if (effects.kind == 1 && second_target)
                        c = blend(c, below, effects.eva, effects.evb);
                    else if (effects.kind == 2)
                        c = brighten(c, effects.evy);
                    else if (effects.kind == 3)
                        c = darken(c, effects.evy);
                }
            }
            out[x] = color_to_pixel(c);
        }
    }
}
