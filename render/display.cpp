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
    // From the lowest precedence up, each over the one before: outside, the
    // object window, window 1, window 0.
    std::memset(masks, w.out, screen_width);
    if (w.obj)
        for (int x = 0; x < screen_width; ++x)
            if (line.obj_window[x]) masks[x] = w.in_obj;
    const auto fill_span = [masks](const span& h, uint8_t m) {
        if (h.begin < h.end) std::memset(masks + h.begin, m, static_cast<size_t>(h.end - h.begin));
    };
    if (w.win1 && y >= w.v1.begin && y < w.v1.end) fill_span(w.h1, w.in1);
    if (w.win0 && y >= w.v0.begin && y < w.v0.end) fill_span(w.h0, w.in0);
}

// Colour arithmetic on the three 5-bit channels at once: each channel gets a
// 10-bit field (red at bit 0, green at 10, blue at 20), room for a product
// with a coefficient of up to 16 and a sum of two.
constexpr uint32_t field_low5 = 0x1F | 0x1F << 10 | 0x1F << 20;
constexpr uint32_t field_low6 = 0x3F | 0x3F << 10 | 0x3F << 20;
constexpr uint32_t field_bit5 = 0x20 | 0x20 << 10 | 0x20 << 20;

constexpr uint32_t spread(uint32_t c) { return (c & 0x1F) | (c & 0x3E0) << 5 | (c & 0x7C00) << 10; }
constexpr uint16_t gather(uint32_t s) {
    return static_cast<uint16_t>((s & 0x1F) | (s >> 5 & 0x3E0) | (s >> 10 & 0x7C00));
}

// (a x eva + b x evb) / 16 per channel, at most 31.
constexpr uint16_t blend(uint32_t a, uint32_t b, uint32_t eva, uint32_t evb) {
    uint32_t sum = ((spread(a) * eva + spread(b) * evb) >> 4) & field_low6;
    sum |= ((sum & field_bit5) >> 5) * 31;  // a channel of 32 or more becomes 31
    return gather(sum & field_low5);
}

// c + (31 - c) x evy / 16 per channel.
constexpr uint16_t brighten(uint32_t c, uint32_t evy) {
    const uint32_t s = spread(c);
    return gather(s + ((((field_low5 - s) * evy) >> 4) & field_low5));
}

// c - c x evy / 16 per channel.
constexpr uint16_t darken(uint32_t c, uint32_t evy) {
    const uint32_t s = spread(c);
    return gather(s - (((s * evy) >> 4) & field_low5));
}

static_assert(blend(0x001F, 0x03E0, 8, 8) == (15 | 15 << 5));
static_assert(blend(0x7FFF, 0x7FFF, 16, 16) == 0x7FFF);
static_assert(brighten(0x001F, 8) == (31 | 15 << 5 | 15 << 10));
static_assert(darken(0x001F, 8) == 16);

struct effect_settings {
    uint8_t first, second;
    int kind;  // 0 none, 1 alpha, 2 brighter, 3 darker
    uint32_t eva, evb, evy;
    // What happens to a pixel with these front two layers: 0 nothing, or the kind.
    uint8_t action[6][6];
    uint8_t candidates;  // the layers an effect may change (bit n: layer n)
};

effect_settings read_effects() {
    const uint16_t bldcnt = reg_load16(BLDCNT), alpha = reg_load16(BLDALPHA);
    effect_settings e{};
    e.first = bldcnt & 0x3F;
    e.second = (bldcnt >> 8) & 0x3F;
    e.kind = (bldcnt >> 6) & 3;
    // Coefficients above 16 count as 16.
    e.eva = std::min(alpha & 31u, 16u);
    e.evb = std::min((alpha >> 8) & 31u, 16u);
    e.evy = std::min(reg_load16(BLDY) & 31u, 16u);
    for (int top = 0; top < 6; ++top)
        for (int below = 0; below < 6; ++below) {
            int act = 0;
            if (e.first >> top & 1) act = e.kind == 1 ? ((e.second >> below & 1) ? 1 : 0) : e.kind;
            e.action[top][below] = static_cast<uint8_t>(act);
            if (act) e.candidates = static_cast<uint8_t>(e.candidates | 1u << top);
        }
    return e;
}

// The two front layers of each column of a line, as layer entries: bits 0-14
// the colour, bit 15 set where the frame's effect may change the layer as a
// first target, bits 16-18 the layer (0-3 a background, 4 the sprites, 5 the
// backdrop), bit 19 a semi-transparent sprite, bits 20-22 the priority (4
// for the backdrop, behind everything).
constexpr uint32_t candidate_flag = 1u << 15;
constexpr int layer_shift = 16;
constexpr uint32_t semi_flag = 1u << 19;
constexpr int priority_shift = 20;
constexpr uint32_t color_mask = 0x7FFF;

struct line_stack {
    uint32_t top[screen_width];
    uint32_t below[screen_width];
};
line_stack stack;

// Effect results of the frame by their two layers, in a small direct-mapped table.
constexpr int memo_bits = 8;
constexpr int memo_size = 1 << memo_bits;
struct effect_memo {
    uint32_t top[memo_size], below[memo_size], pixel[memo_size];
};
effect_memo memo;

// Puts a background's opaque pixels in front of what the line holds so far
// (the backgrounds come back to front); where a window hides the layer,
// nothing changes.
void push_layer(const uint16_t* pixels, uint32_t tag, uint8_t bit, const uint8_t* masks, bool windows) {
    for (int x = 0; x < screen_width; ++x) {
        const uint16_t p = pixels[x];
        if (!p || (windows && !(masks[x] & bit))) continue;
        stack.below[x] = stack.top[x];
        stack.top[x] = (p & color_mask) | tag;
    }
}

// The back layer over the backdrop, written whole: both front layers of
// every column from scratch.
void start_stack(const uint16_t* pixels, uint32_t tag, uint8_t bit, const uint8_t* masks, bool windows,
                 uint32_t backdrop) {
    for (int x = 0; x < screen_width; ++x) {
        const uint16_t p = pixels[x];
        const bool shown = p && (!windows || (masks[x] & bit));
        stack.top[x] = shown ? (p & color_mask) | tag : backdrop;
        stack.below[x] = backdrop;
    }
}

// Puts the sprites' pixels among the backgrounds: a sprite lies in front of
// every background of its priority or a higher value. Notes the columns where
// a semi-transparent sprite ends up in front; returns how many.
int push_sprites(const uint8_t* masks, bool windows, uint32_t tag, uint8_t* semi_columns) {
    int semi = 0;
    for (int x = 0; x < screen_width; ++x) {
        if (!line.obj[x] || (windows && !(masks[x] & 0x10))) continue;
        const uint32_t p = line.obj_priority[x];
        const uint32_t entry =
            (line.obj[x] & color_mask) | tag | (line.obj_semi[x] ? semi_flag : 0) | p << priority_shift;
        if (p <= stack.top[x] >> priority_shift) {
            stack.below[x] = stack.top[x];
            stack.top[x] = entry;
            if (line.obj_semi[x]) semi_columns[semi++] = static_cast<uint8_t>(x);
        } else if (p <= stack.below[x] >> priority_shift) {
            stack.below[x] = entry;
        }
    }
    return semi;
}

uint16_t apply_effect(uint32_t top, uint32_t below, const effect_settings& e) {
    const uint32_t c = top & color_mask;
    const uint32_t below_layer = below >> layer_shift & 7;
    // Semi-transparent sprites blend over a second target whatever the effect chosen.
    if ((top & semi_flag) && (e.second >> below_layer & 1)) return blend(c, below & color_mask, e.eva, e.evb);
    switch (e.action[top >> layer_shift & 7][below_layer]) {
        case 1:
            return blend(c, below & color_mask, e.eva, e.evb);
        case 2:
            return brighten(c, e.evy);
        case 3:
            return darken(c, e.evy);
        default:
            return static_cast<uint16_t>(c);
    }
}

void read_palettes() {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint16_t bg = load16(palette_ram, i * 2) | opaque_bit;
        const uint16_t obj = load16(palette_ram, obj_palette_offset + i * 2) | opaque_bit;
        // Colour 0 of a bank (16 colours) or of the whole palette (256) is transparent.
        bg_palette_16[i] = i % 16 ? bg : 0;
        bg_palette_256[i] = i ? bg : 0;
        obj_palette_16[i] = i % 16 ? obj : 0;
        obj_palette_256[i] = i ? obj : 0;
    }
}

}  // namespace

namespace display_detail {
uint16_t bg_palette_16[256];
uint16_t bg_palette_256[256];
uint16_t obj_palette_16[256];
uint16_t obj_palette_256[256];
}  // namespace display_detail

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

    const uint16_t backdrop = static_cast<uint16_t>(load16(palette_ram, 0) & color_mask);
    if (f.mode >= 6) {
        std::fill(frame, frame + frame_pixels, color_to_pixel(backdrop));
        return;
    }
    read_palettes();

    // The backgrounds shown, from back to front: higher priority value first,
    // and among equals the higher number.
    const uint8_t shown = static_cast<uint8_t>(mode_backgrounds[f.mode] & (f.dispcnt >> 8));
    int order[4];
    int priority[4];
    int count = 0;
    for (int p = 3; p >= 0; --p)
        for (int n = 3; n >= 0; --n)
            if ((shown >> n & 1) && (reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n)) & 3) == p) {
                order[count] = n;
                priority[count++] = p;
            }

    const window_settings windows = read_windows(f.dispcnt);
    const effect_settings effects = read_effects();
    prepare_sprites(f);
    // The layers' tags, with the flag of those the effect may change.
    const auto tag_of = [&effects](uint32_t layer, uint32_t priority) {
        return layer << layer_shift | priority << priority_shift |
               ((effects.candidates >> layer & 1) ? candidate_flag : 0);
    };
    const uint32_t backdrop_entry = backdrop | tag_of(layer_backdrop, 4);
    const uint32_t sprite_tag = tag_of(layer_obj, 0);
    std::fill(memo.top, memo.top + memo_size, ~0u);  // no entry has every bit set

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
        const int sprite_kinds = draw_sprites(f, y);
        const bool line_sprites = sprite_kinds & sprites_drawn;
        window_masks(windows, y, masks);

        if (count == 0) {
            std::fill(stack.top, stack.top + screen_width, backdrop_entry);
            std::fill(stack.below, stack.below + screen_width, backdrop_entry);
        }
        for (int k = 0; k < count; ++k) {
            const uint32_t n = static_cast<uint32_t>(order[k]);
            const uint32_t tag = tag_of(n, static_cast<uint32_t>(priority[k]));
            const auto bit = static_cast<uint8_t>(1u << n);
            if (k == 0)
                start_stack(line.bg[n], tag, bit, masks, windows.any, backdrop_entry);
            else
                push_layer(line.bg[n], tag, bit, masks, windows.any);
        }
        uint8_t semi_columns[screen_width];
        const int semi = line_sprites ? push_sprites(masks, windows.any, sprite_tag, semi_columns) : 0;

        uint32_t* out = frame + static_cast<ptrdiff_t>(y) * screen_width;
        // Each pixel is its front layer, unless an effect changes it below.
        for (int x = 0; x < screen_width; ++x)
            out[x] = color_to_pixel(static_cast<uint16_t>(stack.top[x] & color_mask));
        // Without an effect and without a semi-transparent sprite over a
        // possible second target, that is all. Without a first target, only
        // the semi-transparent sprites' columns can change.
        if (effects.kind == 0 && !((sprite_kinds & semi_transparent_drawn) && effects.second)) continue;
        const bool only_semi = effects.candidates == 0;
        const int columns = only_semi ? semi : screen_width;
        uint32_t last_top = ~0u, last_below = ~0u, last_pixel = 0;  // the column before, often alike
        for (int k = 0; k < columns; ++k) {
            const int x = only_semi ? semi_columns[k] : k;
            const uint32_t top = stack.top[x];
            // Only a first target or a semi-transparent sprite can change.
            if (!(top & (candidate_flag | semi_flag)) || !(masks[x] & effects_bit)) continue;
            // The same two layers give the same result: remembered for the frame.
            const uint32_t below = stack.below[x];
            if (top != last_top || below != last_below) {
                const uint32_t slot = ((top * 0x9E3779B1u) ^ (below * 0x85EBCA77u)) >> (32 - memo_bits);
                if (memo.top[slot] != top || memo.below[slot] != below) {
                    memo.top[slot] = top;
                    memo.below[slot] = below;
                    memo.pixel[slot] = color_to_pixel(apply_effect(top, below, effects));
                }
                last_top = top;
                last_below = below;
                last_pixel = memo.pixel[slot];
            }
            out[x] = last_pixel;
        }
    }
}
