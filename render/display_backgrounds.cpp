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

// The background area of vram in modes 0 to 2: tiles and maps past it show
// nothing.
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
// palette they index (`colors`). All transparent past the background area.
uint64_t fetch_tile_row(uint32_t entry_at, uint32_t chars, uint32_t py, bool deep, const uint16_t*& colors) {
    colors = bg_palette_256;
    if (entry_at + 2 > bg_area) return 0;
    const uint16_t e = load16(vram, entry_at);
    const uint32_t tile = e & 0x3FF;
    const uint32_t ty = (e & 0x0800) ? 7 - py : py;
    uint64_t row = 0;
    if (deep) {
        const uint32_t at = chars + tile * 64 + ty * 8;
        if (at < bg_area) std::memcpy(&row, vram + at, 8);
    } else {
        const uint32_t at = chars + tile * 32 + ty * 4;
        if (at < bg_area) {
            uint32_t packed;
            std::memcpy(&packed, vram + at, 4);
            row = spread_nibbles(packed);
        }
        colors = bg_palette_16 + static_cast<size_t>(e >> 12) * 16;
    }
    return (e & 0x0400) ? __builtin_bswap64(row) : row;  // flipped across
}

}  // namespace

void draw_text_background(const frame_settings& f, int n, int y) {
    uint16_t* out = line.bg[n];
    const uint16_t cnt = reg_load16(BG0CNT + 2u * static_cast<uint32_t>(n));
    const bool mosaic = cnt & 0x0040;
    const bool deep = cnt & 0x0080;
    const uint32_t chars = char_base(cnt), screens = screen_base(cnt);
    const unsigned size = cnt >> 14;
    const uint32_t width_mask = (size & 1) ? 511 : 255;
    const uint32_t height_mask = (size & 2) ? 511 : 255;
    const uint32_t hofs = reg_load16(BG0HOFS + 4u * static_cast<uint32_t>(n)) & 0x1FF;
    const uint32_t vofs = reg_load16(BG0VOFS + 4u * static_cast<uint32_t>(n)) & 0x1FF;

    const uint32_t my = (static_cast<uint32_t>(mosaic_row(y, f.mosaic_bg_h, mosaic)) + vofs) & height_mask;
    // The screen blocks of this row: 32 x 32 entries each, side by side for a
    // 512-wide map, one under the other for a 512-tall one.
    const uint32_t row_blocks =
        screens + (my >> 8) * ((width_mask + 1) >> 8) * 0x800 + ((my & 255) >> 3) * 64;
    const uint32_t py = my & 7;

    const int step = mosaic ? f.mosaic_bg_w : 1;
    uint32_t fetched_at = ~0u;  // the map entry whose row is in `tile_pixels`
    uint64_t tile_pixels = 0;
    const uint16_t* colors = bg_palette_256;
    for (int x = 0; x < screen_width;) {
        const uint32_t mx = (static_cast<uint32_t>(x) + hofs) & width_mask;
        const uint32_t entry_at = row_blocks + (mx >> 8) * 0x800 + ((mx & 255) >> 3) * 2;
        // Without mosaic, every column of this tile up to the screen's edge.
        const int run = mosaic ? 1 : std::min<int>(8 - static_cast<int>(mx & 7), screen_width - x);
        // The tile's row as eight colour indices (0 transparent), pixel k in
        // byte k; a row past the background area stays transparent. Mosaic
        // blocks often sample one tile more than once: it is fetched once.
        if (entry_at != fetched_at) {
            fetched_at = entry_at;
            tile_pixels = fetch_tile_row(entry_at, chars, py, deep, colors);
        }
        uint64_t row = tile_pixels;
        row >>= 8 * (mx & 7);
        if (!mosaic) {
            for (int k = 0; k < run; ++k, row >>= 8) out[x++] = colors[row & 255];
            continue;
        }
        // Under mosaic one sample fills the block.
        const uint16_t pixel = colors[row & 255];
        for (int m = 0; m < step && x < screen_width; ++m) out[x++] = pixel;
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
            const uint32_t entry_at =
                screens + static_cast<uint32_t>(ty >> 3) * map_width + static_cast<uint32_t>(tx >> 3);
            if (entry_at < bg_area) {
                const uint32_t at = chars + vram[entry_at] * 64u + static_cast<uint32_t>(ty & 7) * 8 +
                                    static_cast<uint32_t>(tx & 7);
                if (at < bg_area) pixel = bg_palette_256[vram[at]];
            }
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
