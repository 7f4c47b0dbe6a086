// The whole display's backgrounds, one line at a time: text backgrounds
// (modes 0 and 1), affine backgrounds (modes 1 and 2) and the bitmap of
// modes 3 to 5, each with its mosaic.
#include <algorithm>
#include <cstring>

#include "hw/registers.h"
#include "render/display_line.h"
#include "render/row_masks.h"

namespace display_detail {

namespace {

// The background area of vram in modes 0 to 2. Maps and affine tiles always
// lie inside vram (the last screen block of a 512 x 512 text map ends at
// 0x12000, the last affine tile at 0x10000); text tiles past the area show
// nothing, but for the 16-colour tiles cut by a span's edge, which are read
// from the sprite area (see draw_text_background).
constexpr uint32_t bg_area = 0x10000;

uint32_t char_base(uint16_t cnt) { return ((cnt >> 2) & 3u) * 0x4000; }
uint32_t screen_base(uint16_t cnt) { return ((cnt >> 8) & 31u) * 0x800; }

int32_t reference_point(uint32_t offset) {
    const uint32_t v = reg_load16(offset) | static_cast<uint32_t>(reg_load16(offset + 2)) << 16;
    return static_cast<int32_t>(v << 4) >> 4;  // 28 bits, signed
}

int16_t param(uint32_t offset) { return static_cast<int16_t>(reg_load16(offset)); }

// The line a background row shows under vertical mosaic.
int mosaic_row(int y, int h, bool on) { return on ? y - y % h : y; }

// The affine sampling of line y: texture coordinates (20.8) of column 0 and
// their steps per column.
struct affine_line {
    int32_t x, y, dx, dy;
};

// The texture position (whole pixels, signed) that column x samples.
struct texel {
    int32_t x, y;
};
texel sample_at(const affine_line& a, int x) {
    const auto column = static_cast<uint32_t>(x);
    return {static_cast<int32_t>(static_cast<uint32_t>(a.x) + static_cast<uint32_t>(a.dx) * column) >> 8,
            static_cast<int32_t>(static_cast<uint32_t>(a.y) + static_cast<uint32_t>(a.dy) * column) >> 8};
}

affine_line affine_start(int n, int row) {
    const uint32_t base = n == 2 ? BG2PA : BG3PA;
    const uint32_t ref_x = n == 2 ? BG2X : BG3X;
    const uint32_t ref_y = n == 2 ? BG2Y : BG3Y;
    const int32_t pa = param(base), pb = param(base + 2), pc = param(base + 4), pd = param(base + 6);
    // The reference point moves by (PB, PD) each line; 32-bit arithmetic
    // wraps as the handheld's registers do.
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(reference_point(ref_x)) +
                                        static_cast<uint32_t>(pb) * static_cast<uint32_t>(row));
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(reference_point(ref_y)) +
                                        static_cast<uint32_t>(pd) * static_cast<uint32_t>(row));
    return {x, y, pa, pc};
}

// Row py (0..7, before a vertical flip) of the tile that the map entry at
// entry_at names, as eight colour indices with pixel k in byte k, and the
// palette they index. A 256-colour tile past the background area, or a
// 16-colour one unless `at_edge`, is `past`: all transparent.
struct tile_fetch {
    uint64_t row;
    const uint16_t* colors;
    bool past;
};

inline tile_fetch fetch_tile_row(uint32_t entry_at, uint32_t chars, uint32_t py, bool deep, bool at_edge) {
    const uint16_t e = load16(vram, entry_at);
    const uint32_t tile = e & 0x3FF;
    const uint32_t ty = (e & 0x0800) ? 7 - py : py;
    tile_fetch t{0, bg_palette_256, false};
    if (deep) {
        const uint32_t at = chars + tile * 64 + ty * 8;
        t.past = at >= bg_area;
        if (!t.past) std::memcpy(&t.row, vram + at, 8);
    } else {
        const uint32_t at = chars + tile * 32 + ty * 4;  // below 0x14000, inside vram
        t.past = at >= bg_area && !at_edge;
        if (!t.past) {
            uint32_t packed;
            std::memcpy(&packed, vram + at, 4);
            t.row = spread_nibbles(packed);
        }
        t.colors = bg_palette_16 + static_cast<size_t>(e >> 12) * 16;
    }
    if (e & 0x0400) t.row = reverse_pixels(t.row);  // flipped across
    return t;
}

// Where a text background's row lies in vram: the map entries of map column
// mx are at entry_of(mx).
struct text_row {
    uint32_t row_blocks, width_mask, hofs, chars, py;
    bool deep;
    uint32_t map_x(int x) const { return (static_cast<uint32_t>(x) + hofs) & width_mask; }
    uint32_t entry_of(uint32_t mx) const { return row_blocks + (mx >> 8) * 0x800 + ((mx & 255) >> 3) * 2; }
};

// Columns [from, to) without horizontal mosaic, a tile row at a time. The
// tiles cut by the span's edges are `at_edge`.
void text_span(const text_row& r, int from, int to, uint16_t* out) {
    for (int x = from; x < to;) {
        const uint32_t mx = r.map_x(x);
        const int run = std::min<int>(8 - static_cast<int>(mx & 7), to - x);
        const bool at_edge =
            (x == from && (mx & 7)) || (x + run == to && ((mx + static_cast<uint32_t>(run)) & 7));
        const tile_fetch t = fetch_tile_row(r.entry_of(mx), r.chars, r.py, r.deep, at_edge);
        uint64_t row = t.row >> (8 * (mx & 7));
        for (int k = 0; k < run; ++k, row >>= 8) out[x++] = t.colors[row & 255];
    }
}

// Columns [from, to) under horizontal mosaic of `step` columns: each block
// shows the pixel sampled at its first column. A sample from a tile past the
// area does not take: the block goes on with the sample before it to the end
// of that tile, and is transparent from the next tile on. A span that starts
// inside a block samples the tile of the block's first column at its own
// first column's place in the tile.
template <bool may_drop>
void text_span_mosaic(const text_row& r, int from, int to, int step, uint16_t* out) {
    uint16_t held = 0;
    bool dropping = false;  // a sample did not take: transparent from the next tile on
    uint32_t fetched_at = ~0u;
    tile_fetch t{0, bg_palette_256, false};
    int in_block = from % step;  // the column's place in its block: only the first can be inside
    for (int x = from; x < to; in_block = 0) {
        const uint32_t mx = r.map_x(x);
        if ((mx & 7) == 0 && dropping) {
            held = 0;
            dropping = false;
        }
        if (x % step) {  // the span starts inside a block
            const tile_fetch first =
                fetch_tile_row(r.entry_of(r.map_x(x - x % step)), r.chars, r.py, r.deep, false);
            held = first.past ? 0 : first.colors[(first.row >> (8 * (mx & 7))) & 255];
        } else {
            const uint32_t entry_at = r.entry_of(mx);
            if (entry_at != fetched_at) {
                fetched_at = entry_at;
                t = fetch_tile_row(entry_at, r.chars, r.py, r.deep, false);
            }
            if (may_drop && t.past)
                dropping = true;
            else
                held = t.colors[(t.row >> (8 * (mx & 7))) & 255];
        }
        // The rest of the block: `held`, or while dropping, `held` up to the
        // next tile and nothing from there on.
        const int end = std::min(x - in_block + step, to);
        int cut = end;
        if (may_drop && dropping) {
            const int next_tile = x + 1 + static_cast<int>((7 - (mx & 7)) & 7);
            if (next_tile < end) cut = next_tile;
        }
        std::fill(out + x, out + cut, held);
        if (cut < end) {
            held = 0;
            dropping = false;
            std::fill(out + cut, out + end, uint16_t{0});
        }
        x = end;
    }
}

}  // namespace

void draw_text_background(const frame_settings& f, int n, int y, const line_spans& spans) {
    const uint16_t cnt = reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n));
    const bool mosaic = cnt & 0x0040;
    const unsigned size = cnt >> 14;
    const uint32_t height_mask = (size & 2) ? 511 : 255;
    const uint32_t vofs = reg_load16(BG0VOFS + 4u * static_cast<uint32_t>(n)) & 0x1FF;
    const uint32_t my = (static_cast<uint32_t>(mosaic_row(y, f.mosaic_bg_h, mosaic)) + vofs) & height_mask;

    text_row r{};
    r.width_mask = (size & 1) ? 511 : 255;
    r.hofs = reg_load16(BG0HOFS + 4u * static_cast<uint32_t>(n)) & 0x1FF;
    r.chars = char_base(cnt);
    r.deep = cnt & 0x0080;
    r.py = my & 7;
    // The screen blocks of this row: 32 x 32 entries each, side by side for a
    // 512-wide map, one under the other for a 512-tall one.
    r.row_blocks = screen_base(cnt) + (my >> 8) * ((r.width_mask + 1) >> 8) * 0x800 + ((my & 255) >> 3) * 64;

    // Whether a tile can lie past the background area.
    const bool may_drop = r.chars + (r.deep ? 64u : 32u) * 1024 > bg_area;
    // The line is drawn span by span, as the windows cut it.
    const int step = mosaic ? f.mosaic_bg_w : 1;
    for (int k = 0; k + 1 < spans.count; ++k) {
        if (step > 1 && may_drop)
            text_span_mosaic<true>(r, spans.edges[k], spans.edges[k + 1], step, line.bg[n]);
        else if (step > 1)
            text_span_mosaic<false>(r, spans.edges[k], spans.edges[k + 1], step, line.bg[n]);
        else
            text_span(r, spans.edges[k], spans.edges[k + 1], line.bg[n]);
    }
}

void draw_affine_background(const frame_settings& f, int n, int y) {
    uint16_t* out = line.bg[n];
    const uint16_t cnt = reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n));
    const bool mosaic = cnt & 0x0040;
    const bool wrap = cnt & 0x2000;
    const uint32_t chars = char_base(cnt), screens = screen_base(cnt);
    const int32_t size = 128 << (cnt >> 14);  // 128, 256, 512 or 1024 pixels square
    const uint32_t map_width = static_cast<uint32_t>(size) / 8;
    const affine_line a = affine_start(n, mosaic_row(y, f.mosaic_bg_h, mosaic));
    const int step = mosaic ? f.mosaic_bg_w : 1;
    for (int x = 0; x < screen_width; x += step) {
        auto [tx, ty] = sample_at(a, x);
        uint16_t pixel = 0;
        if (wrap) {
            tx &= size - 1;
            ty &= size - 1;
        }
        if (tx >= 0 && tx < size && ty >= 0 && ty < size) {
            // A map may run on past the background area, into the sprite area.
            const uint32_t entry_at =
                screens + static_cast<uint32_t>(ty >> 3) * map_width + static_cast<uint32_t>(tx >> 3);
            const uint32_t at = chars + vram[entry_at] * 64u + static_cast<uint32_t>(ty & 7) * 8 +
                                static_cast<uint32_t>(tx & 7);
            pixel = bg_palette_256[vram[at]];
        }
        for (int m = 0; m < step && x + m < screen_width; ++m) out[x + m] = pixel;
    }
}

void draw_bitmap_background(const frame_settings& f, int y) {
    uint16_t* out = line.bg[2];
    const uint16_t cnt = reg_load16(BG2CNT);
    const bool mosaic = cnt & 0x0040;
    // Mode 5 is 160 x 128; modes 4 and 5 show the frame DISPCNT bit 4 selects.
    const int width = f.mode == 5 ? 160 : screen_width;
    const int height = f.mode == 5 ? 128 : screen_height;
    const uint32_t frame_at = (f.mode != 3 && (f.dispcnt & 0x0010)) ? 0xA000 : 0;
    const affine_line a = affine_start(2, mosaic_row(y, f.mosaic_bg_h, mosaic));
    const int step = mosaic ? f.mosaic_bg_w : 1;
    for (int x = 0; x < screen_width; x += step) {
        const auto [tx, ty] = sample_at(a, x);
        uint16_t pixel = 0;
        if (tx >= 0 && tx < width && ty >= 0 && ty < height) {
            const uint32_t index = static_cast<uint32_t>(ty * width + tx);
            if (f.mode == 4) {
                pixel = bg_palette_256[vram[frame_at + index]];
            } else {
                // Direct colour: every pixel is opaque, black included.
                pixel = static_cast<uint16_t>(load16(vram, frame_at + index * 2) | opaque_bit);
            }
        }
        for (int m = 0; m < step && x + m < screen_width; ++m) out[x + m] = pixel;
    }
}

}  // namespace display_detail
