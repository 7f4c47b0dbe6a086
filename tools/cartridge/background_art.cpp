// The intro's backgrounds. Each picture is made of colour bands (a gradient
// dithered in 4 x 4 blocks, so rows of tiles repeat and pack well), skylines
// (a text line of heights, one character per 8 columns), scattered stars and
// stamps of text art.
#include "tools/cartridge/background_art.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

constexpr int side = 256;

const char stamps_source[] = R"(
[castle]
....b...................b.......
...bbb.................bbb......
...bbb........b........bbb......
..bbbbb......bbb......bbbbb.....
..b.b.b......bbb......b.b.b.....
..bbbbb.....bbbbb.....bbbbb.....
..bbcbb.....b.b.b.....bbcbb.....
..bbbbb.....bbbbb.....bbbbb.....
..bbbbb.....bbcbb.....bbbbb.....
..bbbbbb.b.bbbbbbb.b.bbbbbb.....
..bbbbbbbbbbbbbbbbbbbbbbbbb.....
..bbbcbbbbbbbbbbbbbbbbbcbbb.....
..bbbbbbbbbbbbbbbbbbbbbbbbb.....
..bbbbbbbbbbbbcbbbbbbbbbbbb.....
..bbbbbbbbbbbccbbbbbbbbbbbb.....
..bbbbbbbbbbbccbbbbbbbbbbbb.....
.bbbbbbbbbbbbbbbbbbbbbbbbbbb....
bbbbbbbbbbbbbbbbbbbbbbbbbbbbb...
[cloud]
..........777777................
.......7776666667777............
.....776666666666666777.........
...7766666666666666666677.......
..766666666666666666666667777...
.76666666666666666666666666667..
7777777777777777777777777777777.
[roof]
...............f................
..............fef...............
.............fefee..............
............fefeeee.............
...........fefeeeeee............
..........fefeeeeeeee...........
.........fefeeeeeeeeee..........
........fefeeeeeeeeeeee.........
.......fefeeeeeeeeeeeeee........
......fefeeeeeeeeeeeeeeee.......
.....fefeeeeeeeeeeeeeeeeee......
....fefeeeeeeeeeeeeeeeeeeee.....
...fffffffffffffffffffffffff....
....aaaaaaaaaaaaaaaaaaaaaaa.....
[stones]
9999999a8999999a88999999a8999999
8888888a8888888a88888888a8888888
8888888a8888888a88888888a8888888
aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
999a8999999a8999999a8999999a8999
888a8888888a8888888a8888888a8888
888a8888888a8888888a8888888a8888
aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
[window]
...aa...
..abba..
.abbbba.
.abbbba.
.abbbba.
.aaaaaa.
[tree]
.......c........
......ccc.......
.....ccccc......
......ccc.......
....ccccccc.....
.....ccccc......
...ccccccccc....
....ccccccc.....
..ccccccccccc...
...ccccccccc....
.ccccccccccccc..
.......c........
.......c........
)";

const art_grid& stamp(const std::string& name) {
    static const std::map<std::string, art_grid> grids = parse_art_grids(stamps_source);
    const auto it = grids.find(name);
    if (it == grids.end()) {
        std::fprintf(stderr, "background art: no stamp \"%s\"\n", name.c_str());
        std::exit(1);
    }
    return it->second;
}

struct canvas {
    art_grid g{side, side, std::vector<uint8_t>(size_t{side} * side, 0)};
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && x < side && y >= 0 && y < side) g.pixels[size_t(y) * side + size_t(x)] = c;
    }
    uint8_t get(int x, int y) const {
        return g.pixels[size_t(y & (side - 1)) * side + size_t(x & (side - 1))];
    }
};

// Ordered-dither thresholds of a 4 x 4 block, 0..15.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Colour bands from the top: (row, colour) stops; between two stops the
// colours mix in a dithered gradient. Rows after the last stop keep its colour.
void bands(canvas& c, const std::vector<std::pair<int, uint8_t>>& stops, int x0 = 0, int x1 = side) {
    for (int y = 0; y < side; ++y) {
        size_t i = 0;
        while (i + 1 < stops.size() && stops[i + 1].first <= y) ++i;
        for (int x = x0; x < x1; ++x) {
            uint8_t colour = stops[i].second;
            if (i + 1 < stops.size() && y >= stops[i].first) {
                const int span = stops[i + 1].first - stops[i].first;
                const int t = (y - stops[i].first) * 16 / span;  // 0..15
                if (bayer[y & 3][x & 3] < t) colour = stops[i + 1].second;
            }
            c.set(x, y, colour);
        }
    }
}

// A skyline: one character per 8 columns gives the height above base in
// units of 4 rows ('0'-'9', then 'a'-'z' for 10-35), joined by straight
// slopes; filled down to the bottom, its top row drawn in the rim colour.
void skyline(canvas& c, const char* heights, int base, uint8_t fill, uint8_t rim) {
    const auto height_at = [&](int k) {
        const char h = heights[k % 32];
        return 4 * (h >= 'a' ? h - 'a' + 10 : h - '0');
    };
    for (int x = 0; x < side; ++x) {
        const int k = x / 8, f = x % 8;
        const int h = (height_at(k) * (8 - f) + height_at(k + 1) * f) / 8;
        const int top = base - h;
        for (int y = top; y < side; ++y) c.set(x, y, y == top ? rim : fill);
    }
}

void place(canvas& c, const art_grid& a, int x0, int y0) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t p = a.pixels[size_t(y) * size_t(a.width) + size_t(x)];
            if (p) c.set(x0 + x, y0 + y, p);
        }
}

// Stars at fixed places from a small generator: a bright pixel with a dim
// cross around some of them.
void stars(canvas& c, int count, int y0, int y1, uint8_t bright, uint8_t dim, uint32_t seed) {
    for (int k = 0; k < count; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int((seed >> 8) % side);
        seed = seed * 1664525u + 1013904223u;
        const int y = y0 + int((seed >> 8) % uint32_t(y1 - y0));
        c.set(x, y, bright);
        if (k % 3 == 0) {
            c.set(x - 1, y, dim);
            c.set(x + 1, y, dim);
            c.set(x, y - 1, dim);
            c.set(x, y + 1, dim);
        }
    }
}

// A disc (or, with inner > 0, a ring) about (cx, cy).
void disc(canvas& c, int cx, int cy, double outer, double inner, uint8_t colour) {
    for (int y = cy - int(outer) - 1; y <= cy + int(outer) + 1; ++y)
        for (int x = cx - int(outer) - 1; x <= cx + int(outer) + 1; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= outer && d >= inner) c.set(x, y, colour);
        }
}

uint16_t rgb(uint32_t hex) {
    const uint32_t r = (hex >> 16) & 0xFF, g = (hex >> 8) & 0xFF, b = hex & 0xFF;
    return uint16_t((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
}

// ---- the pictures

// Behind the text: a night sky over low hills. Colours 1-6 the sky, 7-8
// stars, 9-10 the hills.
art_grid sky() {
    canvas c;
    bands(c, {{0, 1}, {40, 2}, {76, 3}, {106, 4}, {128, 5}, {146, 6}});
    stars(c, 22, 4, 70, 7, 8, 0x51A7u);
    skyline(c, "34565432234566543223456654322345", 160, 9, 10);
    return c.g;
}

// Under the zoom: the same sky with a glowing ring where the zoom settles.
art_grid portal() {
    canvas c;
    bands(c, {{0, 1}, {40, 2}, {76, 3}, {106, 4}, {128, 5}, {146, 6}});
    stars(c, 30, 4, 150, 7, 8, 0x9071u);
    disc(c, 120, 100, 58, 52, 11);
    disc(c, 120, 100, 56, 54, 12);
    disc(c, 120, 100, 55.4, 54.6, 13);
    skyline(c, "11222111112221111122211111222111", 160, 9, 10);
    return c.g;
}

// Scene 2: a castle on a hill against a sunset. Colours 1-7 the sky, 8 and
// 14 the sun, 9 and 13 far mountains, 10 the hill, 11 and 12 the castle.
art_grid castle() {
    canvas c;
    bands(c, {{0, 1}, {28, 2}, {56, 3}, {80, 4}, {98, 5}, {112, 6}, {124, 7}});
    disc(c, 168, 112, 14, 0, 8);
    disc(c, 168, 112, 9, 0, 14);
    skyline(c, "7899a9876789abba9877654567899877", 140, 9, 13);
    skyline(c, "33445566778899aa9988776655443333", 172, 10, 10);
    place(c, stamp("castle"), 104, 118);
    for (int x = 0; x < side; ++x)  // the shake shows the last rows above the first
        for (int y = 250; y < side; ++y) c.set(x, y, 1);
    return c.g;
}

// Scene 4: the sea at night under a moon, for the lighthouse and the boat.
// Colours 1-5 the sky, 6-7 stars, 8-10 the sea, 11 wave crests, 12 the
// moon's path, 13 a far island, 14-15 the moon.
art_grid sea() {
    canvas c;
    bands(c, {{0, 1}, {28, 2}, {56, 3}, {80, 4}, {96, 5}, {100, 10}, {118, 9}, {140, 8}});
    stars(c, 26, 4, 90, 6, 7, 0x5EA5u);
    disc(c, 200, 34, 12, 0, 15);
    disc(c, 198, 32, 10, 0, 14);
    skyline(c, "00000000000000000000012321000000", 100, 13, 13);
    for (int y = 101; y < 160; ++y) {
        // Wave crests every 6 rows, shifted row by row; the moon's path below it.
        for (int x = 0; x < side; ++x) {
            if ((y - 101) % 6 == 0 && ((x + y * 5) % 24) < 7) c.set(x, y, 11);
            if (x >= 190 && x < 210 && ((x + y) % 4 < 2) && (y % 3 != 0)) c.set(x, y, 12);
        }
    }
    return c.g;
}

// Scene 6: a tall tower over a forest under the night sky, first seen from
// below. Colours 1-5 the sky, 6-7 stars, 8-10 stone, 11 lit windows, 12-13
// the forest and its rim, 14-15 the roof.
art_grid tower() {
    canvas c;
    bands(c, {{0, 1}, {70, 2}, {130, 3}, {180, 4}, {214, 5}});
    stars(c, 40, 4, 200, 6, 7, 0x70E5u);
    const art_grid& stones = stamp("stones");
    for (int y = 62; y < side; y += stones.height) place(c, stones, 40, y);
    place(c, stamp("roof"), 36, 48);
    for (int y : {90, 130, 170, 206}) place(c, stamp("window"), 52, y);
    skyline(c, "989a98767898a9878766789a98987678", 256, 12, 13);
    for (int x = 0; x < side; x += 12) place(c, stamp("tree"), x + (x % 5), 218 - (x % 7));
    return c.g;
}

}  // namespace

const art_grid& background_picture(const std::string& name) {
    static const std::map<std::string, art_grid> pictures = {
        {"sky", sky()}, {"portal", portal()}, {"castle", castle()}, {"sea", sea()}, {"tower", tower()},
    };
    const auto it = pictures.find(name);
    if (it == pictures.end()) {
        std::fprintf(stderr, "background art: no picture \"%s\"\n", name.c_str());
        std::exit(1);
    }
    return it->second;
}

std::vector<uint16_t> background_colours(const std::string& name) {
    static const std::map<std::string, std::vector<uint32_t>> banks = {
        // sky and portal share one bank (background colours 240-255).
        {"sky",
         {0x050A1C, 0x050A1C, 0x0A1430, 0x0F1E44, 0x162A58, 0x20386C, 0x2C4A80, 0xF0F4FF, 0x8AA8E0, 0x03050C,
          0x141C38, 0x6A58B8, 0xA890F0, 0xF0E0FF, 0x384C90, 0x1C2650}},
        {"castle",
         {0x050A1C, 0x1A0F3A, 0x2E1650, 0x4A1E62, 0x702A6A, 0xA03C64, 0xD0605A, 0xF09858, 0xFFD080, 0x2A1838,
          0x1A1028, 0x0C0814, 0xFFE8A0, 0x3C2448, 0xFFF4D0, 0x503060}},
        {"sea",
         {0x0A1430, 0x0A1430, 0x10204A, 0x182E60, 0x223E74, 0x2E5088, 0xC8D4F0, 0x7088C0, 0x06183A, 0x0A2450,
          0x123468, 0x3A6AA8, 0x8AB4E8, 0x1A2A50, 0xF4F0D0, 0xB0B8D8}},
        {"tower",
         {0x060C24, 0x060C24, 0x0A1432, 0x101E44, 0x182A58, 0x22386C, 0xF0F0FF, 0x8898D0, 0x3A3448, 0x524A60,
          0x241E30, 0xFFD870, 0x0A0C18, 0x141C30, 0x6A2A30, 0xA04840}},
    };
    const auto it = banks.find(name == "portal" ? std::string("sky") : name);
    if (it == banks.end()) {
        std::fprintf(stderr, "background art: no colours for \"%s\"\n", name.c_str());
        std::exit(1);
    }
    std::vector<uint16_t> out;
    for (uint32_t hex : it->second) out.push_back(rgb(hex));
    return out;
}
