// The whole display's sprites: regular and affine, double size, both colour
// modes and tile mappings, the three object modes, mosaic, and the time the
// handheld has to draw sprites on each line.
#include <algorithm>
#include <cstring>

#include "hw/oam.h"
#include "hw/registers.h"
#include "render/display_line.h"
#include "render/row_masks.h"

namespace display_detail {

namespace {

// Sprite tiles wrap inside the 32 KiB sprite area of vram.
constexpr uint32_t obj_area_mask = 0x7FFF;
// The sprite time of a line, in cycles; less when DISPCNT bit 5 frees the
// horizontal blank.
constexpr int line_cycles = 1210;
constexpr int line_cycles_hblank_free = 954;

struct sprite {
    int x, y;          // the box's top left (x signed, y 0..255)
    int w, h;          // the sprite's own size
    int box_w, box_h;  // twice as large when affine double-size
    bool affine, deep, hflip, vflip, mosaic;
    int mode;  // 0 normal, 1 semi-transparent, 2 object window (3 as 0)
    int priority;
    uint32_t tile0, bank;
    int32_t pa, pb, pc, pd;
    int cost;     // cycles of the line's sprite time
    bool unseen;  // takes its time but shows nothing
};

sprite sprites[oam_entry_count];
int sprite_count;
// The sprites each screen line meets, in entry order (places in `sprites`),
// so that a line looks only at its own.
uint8_t line_sprites[screen_height][oam_entry_count];
uint8_t line_sprite_count[screen_height];
// 1 while the line buffers hold a sprite pixel or object-window mark to clear.
bool line_dirty = true;
bool one_dimensional;
bool bitmap_mode;

int16_t attr3_of(int entry) {
    oam_entry e;
    std::memcpy(&e, oam + static_cast<std::ptrdiff_t>(entry) * 8, sizeof e);
    return static_cast<int16_t>(e.attr3);
}

// The tile at tile row tr, tile column tc of a sprite (wrapping at 1024, as
// the 32 KiB area does). Two-dimensional mapping ignores the low bit of a
// 256-colour sprite's first tile.
uint32_t tile_number(const sprite& s, uint32_t tr, uint32_t tc) {
    const uint32_t unit = s.deep ? 2 : 1;
    if (one_dimensional) return (s.tile0 + (tr * static_cast<uint32_t>(s.w / 8) + tc) * unit) & 1023;
    // Two-dimensional: rows of 32 tiles, a sprite's columns wrap within its row.
    const uint32_t first = s.deep ? s.tile0 & ~1u : s.tile0;
    return (((first & ~31u) + tr * 32) & 1023) | ((first + tc * unit) & 31);
}

// Row r (0..7) of tile row `tr`, tile column `tc` of a sprite as eight
// colour indices, pixel k in byte k.
inline uint64_t tile_row(const sprite& s, uint32_t tr, uint32_t tc, uint32_t r) {
    const uint32_t tile = tile_number(s, tr, tc);
    uint64_t row = 0;
    if (s.deep) {
        std::memcpy(&row, vram + obj_tiles_offset + ((tile * 32 + r * 8) & obj_area_mask), 8);
    } else {
        uint32_t packed;
        std::memcpy(&packed, vram + obj_tiles_offset + ((tile * 32 + r * 4) & obj_area_mask), 4);
        row = spread_nibbles(packed);
    }
    return row;
}

// The colours a sprite's colour indices name (colour 0 transparent).
const uint16_t* colors_of(const sprite& s) {
    return s.deep ? obj_palette_256 : obj_palette_16 + static_cast<size_t>(s.bank) * 16;
}

// The colour of sprite pixel (tx, ty), or 0 when transparent.
inline uint16_t sample(const sprite& s, int tx, int ty) {
    const uint64_t row = tile_row(s, static_cast<uint32_t>(ty >> 3), static_cast<uint32_t>(tx >> 3),
                                  static_cast<uint32_t>(ty & 7));
    return colors_of(s)[(row >> (8 * (tx & 7))) & 255];
}

// An affine sprite's texture position (8.8) at column `col`, row `row` of its
// box, and its steps per column: the matrix maps from the box's centre to
// the sprite's.
struct affine_texel {
    int32_t x, y, dx, dy;
    bool inside(const sprite& s) const {
        return static_cast<unsigned>(x >> 8) < static_cast<unsigned>(s.w) &&
               static_cast<unsigned>(y >> 8) < static_cast<unsigned>(s.h);
    }
    void step() {
        x += dx;
        y += dy;
    }
};

affine_texel affine_at(const sprite& s, int col, int row) {
    const int dx = col - s.box_w / 2, dy = row - s.box_h / 2;
    return {s.pa * dx + s.pb * dy + (s.w / 2) * 256, s.pc * dx + s.pd * dy + (s.h / 2) * 256, s.pa, s.pc};
}

// Puts a sprite's pixel (0 when transparent) on column x of the line.
// Sprites come in entry order: a later one wins only with a lower priority
// value. A transparent pixel of such a sprite still leaves its priority and
// its kind on the pixel below it: a semi-transparent sprite makes the pixel
// semi-transparent, another sprite covers a semi-transparent one. Returns 1
// when it drew a pixel.
inline int plot(const sprite& s, int x, uint16_t pixel) {
    line_dirty = true;
    if (s.mode == 2) {
        if (pixel) line.obj_window[x] = 1;
        return 0;
    }
    const bool below = line.obj[x] && line.obj_priority[x] <= s.priority;
    if (below) return 0;
    if (!pixel) {
        if (line.obj[x]) {
            line.obj_priority[x] = static_cast<uint8_t>(s.priority);
            if (s.mode == 1)
                line.obj_kind[x] = obj_semi;
            else if (line.obj_kind[x] == obj_semi)
                line.obj_kind[x] = obj_semi_covered;
        }
        return 0;
    }
    line.obj[x] = pixel;
    line.obj_priority[x] = static_cast<uint8_t>(s.priority);
    line.obj_kind[x] = s.mode == 1 ? obj_semi : obj_plain;
    return 1;
}

}  // namespace

void prepare_sprites(const frame_settings& f) {
    one_dimensional = f.dispcnt & 0x0040;
    bitmap_mode = f.mode >= 3;
    sprite_count = 0;
    for (int n = 0; n < oam_entry_count; ++n) {
        oam_entry e;
        std::memcpy(&e, oam + static_cast<std::ptrdiff_t>(n) * 8, sizeof e);
        const bool affine = e.attr0 & 0x0100;
        const bool double_size = affine && (e.attr0 & 0x0200);
        if (!affine && (e.attr0 & 0x0200)) continue;  // hidden
        const unsigned shape = e.attr0 >> 14;
        if (shape == 3) continue;
        sprite& s = sprites[sprite_count++];
        const unsigned index = shape * 4 + (e.attr1 >> 14);
        s.w = sprite_widths[index];
        s.h = sprite_heights[index];
        s.box_w = double_size ? 2 * s.w : s.w;
        s.box_h = double_size ? 2 * s.h : s.h;
        s.y = e.attr0 & 0xFF;
        const int x = e.attr1 & 0x1FF;
        s.x = x < 256 ? x : x - 512;
        s.affine = affine;
        s.deep = e.attr0 & 0x2000;
        s.mosaic = e.attr0 & 0x1000;
        s.mode = (e.attr0 >> 10) & 3;
        if (s.mode == 3) s.mode = 0;
        s.hflip = !affine && (e.attr1 & 0x1000);
        s.vflip = !affine && (e.attr1 & 0x2000);
        s.priority = (e.attr2 >> 10) & 3;
        s.tile0 = e.attr2 & 0x3FF;
        s.bank = e.attr2 >> 12;
        if (affine) {
            const int group = (e.attr1 >> 9) & 31;
            s.pa = attr3_of(group * 4);
            s.pb = attr3_of(group * 4 + 1);
            s.pc = attr3_of(group * 4 + 2);
            s.pd = attr3_of(group * 4 + 3);
        }
        s.cost = affine ? 10 + 2 * s.box_w : s.w;
        // In the bitmap modes the bitmap takes the sprite tiles below 512: a
        // sprite whose first tile lies there is not shown, but takes its time.
        s.unseen = bitmap_mode && s.tile0 < 512;
    }
    // Rows wrap at 256: a sprite near the bottom of that range shows its
    // lower rows at the top of the screen.
    std::memset(line_sprite_count, 0, sizeof line_sprite_count);
    for (int k = 0; k < sprite_count; ++k) {
        const sprite& s = sprites[k];
        for (int iy = 0; iy < s.box_h; ++iy) {
            const int y = (s.y + iy) & 0xFF;
            if (y < screen_height) line_sprites[y][line_sprite_count[y]++] = static_cast<uint8_t>(k);
        }
    }
}

int draw_sprites(const frame_settings& f, int y) {
    if (line_dirty) {
        std::memset(line.obj, 0, sizeof line.obj);
        std::memset(line.obj_window, 0, sizeof line.obj_window);
        line_dirty = false;
    }
    if (!(f.dispcnt & 0x1000)) return 0;
    int drawn = 0;
    int cycles = (f.dispcnt & 0x0020) ? line_cycles_hblank_free : line_cycles;
    const uint8_t* on_line = line_sprites[y];
    for (int k = 0; k < line_sprite_count[y] && cycles > 0; ++k) {
        const sprite& s = sprites[on_line[k]];
        const int iy = (y - s.y) & 0xFF;
        cycles -= s.cost;  // also for sprites whose columns are all off screen
        if (s.unseen) continue;

        // Under mosaic a block of rows and columns shows its first one,
        // counted on the screen, never above or left of the sprite.
        const int row = s.mosaic ? std::max(0, iy - y % f.mosaic_obj_h) : iy;
        if (!s.affine && !s.mosaic) {
            // A tile row at a time: eight pixels from one fetch.
            const int ty = s.vflip ? s.h - 1 - row : row;
            const uint16_t* colors = colors_of(s);
            const int tiles = s.w / 8;
            for (int c = 0; c < tiles; ++c) {
                const int x0 = s.x + 8 * (s.hflip ? tiles - 1 - c : c);
                if (x0 >= screen_width || x0 + 8 <= 0) continue;
                uint64_t pixels = tile_row(s, static_cast<uint32_t>(ty >> 3), static_cast<uint32_t>(c),
                                           static_cast<uint32_t>(ty & 7));
                if (s.hflip) pixels = reverse_pixels(pixels);
                for (int b = 0; b < 8; ++b, pixels >>= 8) {
                    const int sx = x0 + b;
                    if (sx >= 0 && sx < screen_width) drawn |= plot(s, sx, colors[pixels & 255]);
                }
            }
            continue;
        }
        const int first = std::max(0, -s.x), last = std::min(s.box_w, screen_width - s.x);
        if (!s.mosaic) {
            // Affine: the texture position steps by (PA, PC) per column.
            affine_texel t = affine_at(s, first, row);
            for (int ix = first; ix < last; ++ix, t.step())
                if (t.inside(s)) drawn |= plot(s, s.x + ix, sample(s, t.x >> 8, t.y >> 8));
            continue;
        }
        // Mosaic: a block of columns shows its first one, sampled once; the
        // last block's sample runs on to the block's end, past the sprite's
        // right edge.
        const int right = s.x + s.box_w - 1;
        const int end =
            right < 0 ? last : std::min(right - right % f.mosaic_obj_w + f.mosaic_obj_w, screen_width) - s.x;
        int phase = (s.x + first) % f.mosaic_obj_w;
        int sampled_col = -1;
        uint16_t pixel = 0;
        bool inside = false;
        for (int ix = first; ix < end; ++ix) {
            const int col = std::max(0, ix - phase);
            if (++phase == f.mosaic_obj_w) phase = 0;
            if (col != sampled_col) {
                sampled_col = col;
                if (s.affine) {
                    const affine_texel t = affine_at(s, col, row);
                    inside = t.inside(s);
                    pixel = inside ? sample(s, t.x >> 8, t.y >> 8) : 0;
                } else {
                    inside = true;
                    pixel = sample(s, s.hflip ? s.w - 1 - col : col, s.vflip ? s.h - 1 - row : row);
                }
            }
            if (inside) drawn |= plot(s, s.x + ix, pixel);
        }
    }
    return drawn;
}

}  // namespace display_detail
