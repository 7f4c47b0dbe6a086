// The whole display, line by line: each line's sprites, windows and
// backgrounds, then per pixel the two front layers by priority and the
// colour effect between them.
#include "render/display.h"

#include <algorithm>
#include <cstring>

#include "hw/color.h"
#include "hw/registers.h"
#include "render/display_line.h"

namespace display_detail {
line_buffers line;
uint16_t bg_palette_16[256];
uint16_t bg_palette_256[256];
uint16_t obj_palette_16[256];
uint16_t obj_palette_256[256];
}  // namespace display_detail

namespace {

using namespace display_detail;

constexpr uint32_t white = 0x00FFFFFF;

// The backgrounds each video mode has; modes 6 and 7 have none.
constexpr uint8_t mode_backgrounds[8] = {0x0F, 0x07, 0x0C, 0x04, 0x04, 0x04, 0x00, 0x00};

// ---- windows

// A window's span on one axis: from `begin` up to, not including, `end`.
// An end before the beginning wraps: the span runs from the beginning on and
// from 0 up to the end. An end past the screen reaches the screen's edge.
struct span {
    int begin, end;
    bool covers(int v) const { return begin <= end ? v >= begin && v < end : v >= begin || v < end; }
};

span window_span(uint16_t reg) { return {reg >> 8, reg & 0xFF}; }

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
    w.h0 = window_span(reg_load16(WIN0H));
    w.h1 = window_span(reg_load16(WIN1H));
    w.v0 = window_span(reg_load16(WIN0V));
    w.v1 = window_span(reg_load16(WIN1V));
    const uint16_t in = reg_load16(WININ), out = reg_load16(WINOUT);
    w.in0 = in & 0x3F;
    w.in1 = (in >> 8) & 0x3F;
    w.out = out & 0x3F;
    w.in_obj = (out >> 8) & 0x3F;
    return w;
}

// What each column of line y may show (bits 0-3 the backgrounds, 4 the
// sprites, 5 the colour effect), and the line's spans: where window 0,
// window 1 or the outside begins. The object window takes part in the masks
// but does not cut spans.
void window_masks(const window_settings& w, int y, uint8_t* masks, line_spans& spans) {
    spans.count = 0;
    spans.edges[spans.count++] = 0;
    if (!w.any) {
        std::memset(masks, 0x3F, screen_width);
        spans.edges[spans.count++] = screen_width;
        return;
    }
    // From the lowest precedence up, each over the one before: outside, the
    // object window, window 1, window 0.
    std::memset(masks, w.out, screen_width);
    if (w.obj)
        for (int x = 0; x < screen_width; ++x)
            if (line.obj_window[x]) masks[x] = w.in_obj;
    const bool on0 = w.win0 && w.v0.covers(y), on1 = w.win1 && w.v1.covers(y);
    const auto fill_span = [masks](const span& h, uint8_t m) {
        const auto fill = [masks, m](int from, int to) {
            to = std::min(to, screen_width);
            if (from < to) std::memset(masks + from, m, static_cast<size_t>(to - from));
        };
        if (h.begin <= h.end) {
            fill(h.begin, h.end);
        } else {
            fill(0, h.end);
            fill(h.begin, screen_width);
        }
    };
    if (on1) fill_span(w.h1, w.in1);
    if (on0) fill_span(w.h0, w.in0);
    // The ruling window can change only where a window begins or ends.
    const auto ruler = [&](int x) { return on0 && w.h0.covers(x) ? 0 : on1 && w.h1.covers(x) ? 1 : 2; };
    int places[4] = {w.h0.begin, w.h0.end, w.h1.begin, w.h1.end};
    std::sort(places, places + 4);
    for (int k = 0; k < 4; ++k) {
        const int x = places[k];
        if (x > 0 && x < screen_width && (k == 0 || x != places[k - 1]) && ruler(x) != ruler(x - 1))
            spans.edges[spans.count++] = x;
    }
    spans.edges[spans.count++] = screen_width;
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

// ---- colour effects

struct effect_settings {
    uint8_t first, second;
    int kind;  // 0 none, 1 alpha, 2 brighter, 3 darker
    uint32_t eva, evb, evy;
    // What happens to a pixel with these front two layers (the last, layer
    // 6, is nothing below the backdrop): 0 nothing, or the kind.
    uint8_t action[6][7];
    uint8_t candidates;  // the layers an effect may change (bit n: layer n)
    // Semi-transparent sprites act as such only when a background switched
    // on in DISPCNT (whether the mode has it or not) or the backdrop is a
    // second target; otherwise they are plain sprites.
    bool semi_active;
    // A semi-transparent pixel covered by another sprite's transparent pixel
    // (obj_semi_covered) takes no brightness change.
    bool covered_unchanged;
};

effect_settings read_effects(uint16_t dispcnt) {
    const uint16_t bldcnt = reg_load16(BLDCNT), alpha = reg_load16(BLDALPHA);
    effect_settings e{};
    e.first = bldcnt & 0x3F;
    e.second = (bldcnt >> 8) & 0x3F;
    e.kind = (bldcnt >> 6) & 3;
    // Coefficients above 16 count as 16.
    e.eva = std::min(alpha & 31u, 16u);
    e.evb = std::min((alpha >> 8) & 31u, 16u);
    e.evy = std::min(reg_load16(BLDY) & 31u, 16u);
    e.semi_active = e.second & ((dispcnt >> 8 & 0x0F) | 0x20);
    // With the object window on and effects allowed inside it, the sprites
    // are first targets of a brightness change.
    const bool obj_window_effects = (dispcnt & 0x8000) && (reg_load16(WINOUT) >> 8 & effects_bit);
    if (obj_window_effects && e.kind >= 2) e.first |= 1u << layer_obj;
    e.covered_unchanged = e.semi_active && e.kind >= 2 && !obj_window_effects;
    for (int top = 0; top < 6; ++top)
        for (int below = 0; below <= layer_nothing; ++below) {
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
// backdrop, 6 nothing), bit 19 a semi-transparent sprite, bits 20-22 the
// priority (4 for the backdrop, behind everything; 7 for nothing).
constexpr uint32_t candidate_flag = 1u << 15;
constexpr int layer_shift = 16;
constexpr uint32_t semi_flag = 1u << 19;
constexpr int priority_shift = 20;
constexpr uint32_t color_mask = 0x7FFF;

uint32_t layer_of(uint32_t entry) { return entry >> layer_shift & 7; }

// The brightness change of the frame on colour c, if it has one.
uint16_t brightness(uint32_t c, const effect_settings& e) {
    if (e.kind == 2) return brighten(c, e.evy);
    if (e.kind == 3) return darken(c, e.evy);
    return static_cast<uint16_t>(c);
}

uint16_t apply_effect(uint32_t top, uint32_t below, const effect_settings& e) {
    const uint32_t c = top & color_mask;
    const uint32_t below_layer = layer_of(below);
    if (top & semi_flag) {
        // A semi-transparent sprite blends over a second target whatever the
        // effect chosen; the second target takes the frame's brightness
        // change first when it is a first target itself. Over anything else
        // the sprite is a first target of the brightness change.
        if (!(e.second >> below_layer & 1)) return brightness(c, e);
        const uint32_t b = below & color_mask;
        return blend(c, (e.first >> below_layer & 1) ? brightness(b, e) : b, e.eva, e.evb);
    }
    switch (e.action[layer_of(top)][below_layer]) {
        case 1:
            return blend(c, below & color_mask, e.eva, e.evb);
        case 2:
        case 3:
            return brightness(c, e);
        default:
            return static_cast<uint16_t>(c);
    }
}

// ---- the frame

struct frame_state {
    frame_settings f;
    window_settings windows;
    effect_settings effects;
    // The backgrounds shown, from back to front: higher priority value
    // first, and among equals the higher number.
    int order[4], priority[4], count;
    uint32_t backdrop_entry, nothing_entry, sprite_tag;
};
frame_state frame;

// Each line's two front layers, and the columns where a semi-transparent
// sprite ends up in front.
struct line_stack {
    uint32_t top[screen_width];
    uint32_t below[screen_width];
    uint8_t masks[screen_width];
    line_spans spans;
    uint8_t semi_columns[screen_width];
    int semi;
    int sprites;  // 1: the line has a sprite pixel
};
line_stack stack;

// Effect results of the frame by their two layers, in a small direct-mapped table.
constexpr int memo_bits = 8;
constexpr int memo_size = 1 << memo_bits;
struct effect_memo {
    uint32_t top[memo_size], below[memo_size], pixel[memo_size];
};
effect_memo memo;

// A layer's tag, with the flag of a layer the frame's effect may change.
uint32_t tag_of(uint32_t layer, uint32_t priority) {
    return layer << layer_shift | priority << priority_shift |
           ((frame.effects.candidates >> layer & 1) ? candidate_flag : 0);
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

// The registers every line uses, the palettes and the sprites. Returns 0
// when the frame is one colour, which it has written.
int set_up_frame(uint32_t* out) {
    frame_settings& f = frame.f;
    f = {};
    f.dispcnt = reg_load16(DISPCNT);
    if (f.dispcnt & 0x0080) {  // forced blank
        std::fill(out, out + frame_pixels, white);
        return 0;
    }
    f.mode = f.dispcnt & 7;
    const uint16_t mosaic = reg_load16(MOSAIC);
    f.mosaic_bg_w = (mosaic & 15) + 1;
    f.mosaic_bg_h = ((mosaic >> 4) & 15) + 1;
    f.mosaic_obj_w = ((mosaic >> 8) & 15) + 1;
    f.mosaic_obj_h = ((mosaic >> 12) & 15) + 1;
    const uint16_t backdrop = static_cast<uint16_t>(load16(palette_ram, 0) & color_mask);
    if (f.mode >= 6) {
        std::fill(out, out + frame_pixels, color_to_pixel(backdrop));
        return 0;
    }
    read_palettes();

    const uint8_t shown = static_cast<uint8_t>(mode_backgrounds[f.mode] & (f.dispcnt >> 8));
    frame.count = 0;
    for (int p = 3; p >= 0; --p)
        for (int n = 3; n >= 0; --n)
            if ((shown >> n & 1) && (reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n)) & 3) == p) {
                frame.order[frame.count] = n;
                frame.priority[frame.count++] = p;
            }

    frame.windows = read_windows(f.dispcnt);
    frame.effects = read_effects(f.dispcnt);
    prepare_sprites(f);
    frame.backdrop_entry = backdrop | tag_of(layer_backdrop, 4);
    frame.nothing_entry = tag_of(layer_nothing, 7);
    frame.sprite_tag = tag_of(layer_obj, 0);
    std::fill(memo.top, memo.top + memo_size, ~0u);  // no entry has every bit set
    return 1;
}

// ---- a line

// Puts a background's opaque pixels in front of what the line holds so far
// (the backgrounds come back to front); where a window hides the layer,
// nothing changes.
void push_layer(const uint16_t* pixels, uint32_t tag, uint8_t bit) {
    const bool windows = frame.windows.any;
    for (int x = 0; x < screen_width; ++x) {
        const uint16_t p = pixels[x];
        if (!p || (windows && !(stack.masks[x] & bit))) continue;
        stack.below[x] = stack.top[x];
        stack.top[x] = (p & color_mask) | tag;
    }
}

// The back layer over the backdrop, written whole: both front layers of
// every column from scratch (nothing below the backdrop).
void start_stack(const uint16_t* pixels, uint32_t tag, uint8_t bit) {
    const bool windows = frame.windows.any;
    for (int x = 0; x < screen_width; ++x) {
        const uint16_t p = pixels[x];
        const bool shown = p && (!windows || (stack.masks[x] & bit));
        stack.top[x] = shown ? (p & color_mask) | tag : frame.backdrop_entry;
        stack.below[x] = shown ? frame.backdrop_entry : frame.nothing_entry;
    }
}

// Puts the sprites' pixels among the backgrounds: a sprite lies in front of
// every background of its priority or a higher value. Notes the columns
// where a semi-transparent sprite ends up in front.
void push_sprites() {
    const effect_settings& e = frame.effects;
    const bool windows = frame.windows.any;
    for (int x = 0; x < screen_width; ++x) {
        if (!line.obj[x] || (windows && !(stack.masks[x] & (1u << layer_obj)))) continue;
        const uint32_t p = line.obj_priority[x];
        uint32_t tag = frame.sprite_tag;
        if (line.obj_kind[x] == obj_semi && e.semi_active) tag |= semi_flag;
        if (line.obj_kind[x] == obj_semi_covered && e.covered_unchanged) tag &= ~candidate_flag;
        const uint32_t entry = (line.obj[x] & color_mask) | tag | p << priority_shift;
        if (p <= stack.top[x] >> priority_shift) {
            stack.below[x] = stack.top[x];
            stack.top[x] = entry;
            if (tag & semi_flag) stack.semi_columns[stack.semi++] = static_cast<uint8_t>(x);
        } else if (p <= stack.below[x] >> priority_shift) {
            stack.below[x] = entry;
        }
    }
}

// Line y's sprites, windows and backgrounds, and its two front layers.
void draw_line_layers(int y) {
    const frame_settings& f = frame.f;
    // The sprites first: the object window comes from them.
    stack.sprites = draw_sprites(f, y);
    window_masks(frame.windows, y, stack.masks, stack.spans);
    for (int k = 0; k < frame.count; ++k) {
        const int n = frame.order[k];
        if (f.mode >= 3)
            draw_bitmap_background(f, y);
        else if (n >= 2 && f.mode >= 1)
            draw_affine_background(f, n, y);
        else
            draw_text_background(f, n, y, stack.spans);
    }

    if (frame.count == 0) {
        std::fill(stack.top, stack.top + screen_width, frame.backdrop_entry);
        std::fill(stack.below, stack.below + screen_width, frame.nothing_entry);
    }
    for (int k = 0; k < frame.count; ++k) {
        const auto n = static_cast<uint32_t>(frame.order[k]);
        const uint32_t tag = tag_of(n, static_cast<uint32_t>(frame.priority[k]));
        const auto bit = static_cast<uint8_t>(1u << n);
        if (k == 0)
            start_stack(line.bg[n], tag, bit);
        else
            push_layer(line.bg[n], tag, bit);
    }
    stack.semi = 0;
    if (stack.sprites) push_sprites();
}

// The line's pixels: each its front layer, unless the colour effect changes it.
void compose_line(uint32_t* out) {
    const effect_settings& e = frame.effects;
    for (int x = 0; x < screen_width; ++x)
        out[x] = color_to_pixel(static_cast<uint16_t>(stack.top[x] & color_mask));
    // Without an effect and without a semi-transparent sprite in front, that
    // is all. Without a first target, only the semi-transparent sprites'
    // columns can change.
    if (e.candidates == 0 && stack.semi == 0) return;
    const bool only_semi = e.candidates == 0;
    const int columns = only_semi ? stack.semi : screen_width;
    uint32_t last_top = ~0u, last_below = ~0u, last_pixel = 0;  // the column before, often alike
    for (int k = 0; k < columns; ++k) {
        const int x = only_semi ? stack.semi_columns[k] : k;
        const uint32_t top = stack.top[x];
        // Only a first target or a semi-transparent sprite can change.
        if (!(top & (candidate_flag | semi_flag))) continue;
        const uint32_t below = stack.below[x];
        if (!(stack.masks[x] & effects_bit)) {
            // A window that turns effects off still lets a semi-transparent
            // sprite blend with a second target below it.
            if ((top & semi_flag) && (e.second >> layer_of(below) & 1))
                out[x] = color_to_pixel(blend(top & color_mask, below & color_mask, e.eva, e.evb));
            continue;
        }
        // The same two layers give the same result: remembered for the frame.
        if (top != last_top || below != last_below) {
            const uint32_t slot = ((top * 0x9E3779B1u) ^ (below * 0x85EBCA77u)) >> (32 - memo_bits);
            if (memo.top[slot] != top || memo.below[slot] != below) {
                memo.top[slot] = top;
                memo.below[slot] = below;
                memo.pixel[slot] = color_to_pixel(apply_effect(top, below, e));
            }
            last_top = top;
            last_below = below;
            last_pixel = memo.pixel[slot];
        }
        out[x] = last_pixel;
    }
}

}  // namespace

void render_display(uint32_t* out) {
    if (!set_up_frame(out)) return;
    for (int y = 0; y < screen_height; ++y) {
        draw_line_layers(y);
        compose_line(out + static_cast<ptrdiff_t>(y) * screen_width);
    }
}
