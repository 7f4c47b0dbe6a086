// The generated demo cartridge: its digest is the default accepted one, and
// its layout is what the program reads; the layout checks reject damaged
// images.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "tools/cartridge/cartridge.h"
#include "tools/cartridge/layout.h"

namespace {

// Reads the whole file in 64 KiB chunks; a file that cannot be opened yields an empty vector,
// which the size assertion in the first test then reports.
std::vector<uint8_t> read_file(const char* path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path, "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Hashes through OpenSSL's EVP interface and spells the digest as lowercase hex, two characters
// per byte, so 20 bytes give 40 characters; if any EVP step fails it returns an empty string.
std::string sha1_hex(const std::vector<uint8_t>& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
              EVP_DigestUpdate(ctx, data.data(), data.size()) == 1 && EVP_DigestFinal_ex(ctx, md, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return "";
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(two, sizeof two, "%02x", md[i]);
        hex += two;
    }
    return hex;
}

// Little-endian 16-bit read: bytes 0x34 then 0x12 at `at` give 0x1234.
uint16_t rd16(const std::vector<uint8_t>& img, uint32_t at) { return uint16_t(img[at] | (img[at + 1] << 8)); }

// Built once, on first use, and shared by every test; the damage test copies it before changing
// anything so the shared image stays intact.
const demo_cartridge& built() {
    static const demo_cartridge cart = build_demo_cartridge();
    return cart;
}

// Each char goes through unsigned char first, because std::tolower on a negative char value is
// undefined.
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Checks three things: the file the build step wrote has the expected digest, it matches an
// in-process build byte for byte, and two builds give identical bytes.
TEST(DemoCartridge, GeneratedImageHasTheDefaultDigestAndIsDeterministic) {
    std::vector<uint8_t> file = read_file(ORVALIS_DEMO_ROM);
    ASSERT_EQ(file.size(), cartridge_size) << ORVALIS_DEMO_ROM;
    EXPECT_EQ(sha1_hex(file), lower(ORVALIS_DEMO_SHA1))
        << "the artwork changed: run scripts/update-demo-digest";
    EXPECT_TRUE(file == built().image) << "a fresh build gives other bytes than the build step wrote";
    EXPECT_TRUE(build_demo_cartridge().image == built().image);
}

// 8388608 is 8 MiB. The filler probes include bytes just before and just after the 0xA0–0xAF
// header span, and the last byte of the image.
TEST(DemoCartridge, SizeHeaderAndFiller) {
    const auto& img = built().image;
    ASSERT_EQ(img.size(), 8388608u);
    EXPECT_EQ(std::memcmp(&img[demo::header_title.offset], demo::title_text, demo::header_title.length), 0);
    EXPECT_EQ(
        std::memcmp(&img[demo::header_game_code.offset], demo::game_code_text, demo::header_game_code.length),
        0);
    // Bytes far from every asset are filler.
    for (uint32_t at : {0x0u, 0x9Fu, 0xB0u, 0x100000u, 0x500000u, 0x7FFFFFu})
        EXPECT_EQ(img[at], cartridge_filler) << at;
}

// Each collected error becomes its own failure, so every broken layout rule shows rather than only
// the verdict.
TEST(DemoCartridge, LayoutChecksPass) {
    std::vector<std::string> errors;
    EXPECT_TRUE(verify_demo_cartridge(built(), errors));
    for (auto& e : errors) ADD_FAILURE() << e;
}

// Each sprite table is a 16-bit entry count followed by 6 bytes per entry, so a count of 17 needs
// 2 + 102 = 104 bytes.
TEST(DemoCartridge, SpriteTablesHoldTheStatedCounts) {
    const auto& img = built().image;
    const std::pair<const demo::area&, uint16_t> tables[] = {
        {demo::text_table_0, 17}, {demo::text_table_3, 54},    {demo::text_table_5, 52},
        {demo::cursor_table, 3},  {demo::zoom_table_a, 6},     {demo::zoom_table_b, 9},
        {demo::scene_4_front, 4}, {demo::scene_4_back_12, 12}, {demo::scene_4_back_24, 24},
        {demo::scene_7_table, 17}};
    for (auto& [table, count] : tables) {
        EXPECT_EQ(rd16(img, table.offset), count) << table.name;
        EXPECT_EQ(table.length, 2u + 6u * count) << table.name;
    }
}

// Walks each scene's code list up to its first 5, adding the sprites each code reveals; codes
// above 5 count like code 0. For example codes 1, 3, 0, 5 reveal 2 + 2 + 1 = 5. A list with no 5
// leaves five_at at -1 and fails.
TEST(DemoCartridge, CodeListsRevealExactlyTheirTables) {
    const auto& img = built().image;
    const int reveals[6] = {1, 2, 1, 2, 2, 0};
    for (const demo::text_scene& s : demo::text_scenes) {
        int shown = 0, five_at = -1;
        for (uint32_t i = 0; i < s.codes->length; ++i) {
            uint8_t code = img[s.codes->offset + i];
            if (code == 5) {
                five_at = int(i);
                break;
            }
            shown += reveals[code > 5 ? 0 : code];
        }
        EXPECT_GE(five_at, 0) << s.codes->name;
        EXPECT_EQ(shown, int(s.count)) << s.codes->name;
    }
}

// Sine entries are signed, 256 steps per turn, scaled by 256. The 320 entries run a quarter turn
// past a full circle, so index a + 64 serves as cosine: a = 64 gives 256 and a = 192 gives -256.
// Each run record must carry the 8-byte end marker at byte 568.
TEST(DemoCartridge, ImportedTablesHoldTrueValues) {
    const auto& img = built().image;
    const auto sine = [&](uint32_t a) { return int16_t(rd16(img, demo::sine_table.offset + 2 * a)); };
    for (uint32_t a = 0; a < 320; ++a) {
        int16_t v = sine(a);
        ASSERT_EQ(v, int16_t(std::lround(256.0 * std::sin(2.0 * std::numbers::pi * a / 256.0)))) << a;
    }
    EXPECT_EQ(sine(64), 256);  // cosine of 0
    EXPECT_EQ(sine(192), -256);
    const uint8_t half_w[12] = {4, 8, 16, 32, 8, 16, 16, 32, 4, 4, 8, 16};
    const uint8_t half_h[12] = {4, 8, 16, 32, 4, 4, 8, 16, 8, 16, 16, 32};
    EXPECT_EQ(std::memcmp(&img[demo::obj_half_width.offset], half_w, 12), 0);
    EXPECT_EQ(std::memcmp(&img[demo::obj_half_height.offset], half_h, 12), 0);
    for (uint32_t k = 0; k < 12; ++k)
        EXPECT_NE(img[demo::completion_divisors.offset + k], 0) << "divisor " << k;
    for (int i = 0; i < demo::run_record_count; ++i)
        EXPECT_EQ(std::memcmp(&img[demo::run_record_at(i) + 568], "ATRUNEND", 8), 0) << i;
}

// Writes a byte into a copy of the image and into every asset that claims
// it, so that only the layout itself is wrong.
void poke(demo_cartridge& c, uint32_t at, uint8_t v) {
    // Keeps the image and its assets in agreement, so the verifier sees only a layout fault and
    // not an image/asset mismatch.
    c.image[at] = v;
    // The range test checks at >= offset first, so the unsigned subtraction cannot wrap.
    for (auto& a : c.assets)
        if (at >= a.offset && at - a.offset < a.bytes.size()) a.bytes[at - a.offset] = v;
}

// Returns the position of the first byte equal to code, or the list's start if none matches, so a
// damage still lands inside the list.
uint32_t first_code(const demo_cartridge& c, const demo::area& list, uint8_t code) {
    for (uint32_t i = 0; i < list.length; ++i)
        if (c.image[list.offset + i] == code) return list.offset + i;
    return list.offset;
}

// Changes the bits of mask in the byte at offset `at` into an area.
void flip(demo_cartridge& c, const demo::area& a, uint32_t at, uint8_t mask) {
    // XOR toggles exactly the bits in mask.
    poke(c, a.offset + at, uint8_t(c.image[a.offset + at] ^ mask));
}
// OR sets the given bits and leaves the other bits of the byte as they were.
void set_bits(demo_cartridge& c, const demo::area& a, uint32_t at, uint8_t bits) {
    poke(c, a.offset + at, uint8_t(c.image[a.offset + at] | bits));
}

// Damaged copies of the image: the layout checks must reject each one.
TEST(DemoCartridge, LayoutChecksRejectDamagedImages) {
    // The damage lambdas capture nothing, so each converts to this plain function pointer.
    struct fault {
        const char* what;
        void (*damage)(demo_cartridge&);
    };
    const fault faults[] = {
        {"text count off by one", [](demo_cartridge& c) { poke(c, demo::text_table_0.offset, 18); }},
        {"code list without its 5",
         [](demo_cartridge& c) { poke(c, first_code(c, demo::code_list_5, 5), 0); }},
        {"code revealing two where one was meant",
         [](demo_cartridge& c) { poke(c, first_code(c, demo::code_list_5, 0), 1); }},
        {"text sprite moved off its cursor cell",
         [](demo_cartridge& c) {
             // Skips the 2-byte count and five 6-byte entries to reach entry 5, then its third
             // byte; adding 3 shifts that sprite away from its cursor cell.
             const uint32_t at = demo::text_table_3.offset + 2 + 6 * 5 + 2;
             poke(c, at, uint8_t(c.image[at] + 3));
         }},
        {"cursor sprite made affine", [](demo_cartridge& c) { set_bits(c, demo::cursor_table, 3, 0x01); }},
        {"scene 7 sprite moved off screen",
         [](demo_cartridge& c) { poke(c, demo::scene_7_table.offset + 2, 0x50); }},
        {"sprite wider than its sheet row",
         [](demo_cartridge& c) { set_bits(c, demo::scene_7_table, 2 + 4, 0x1F); }},
        {"sprite set stream size changed", [](demo_cartridge& c) { flip(c, demo::sprite_set_1, 1, 0x40); }},
        {"background map unpacking past its area",
         [](demo_cartridge& c) { poke(c, demo::setup_bg1_map.offset + 3, 0x01); }},
        {"boat's sail colour black",
         [](demo_cartridge& c) {
             // Colour 2 of bank 4 is colour 66 of the palette, at byte 132 with two bytes per
             // colour; zeroing both bytes gives colour 0x0000.
             poke(c, demo::palette_160.offset + (4 * 16 + 2) * 2, 0);
             poke(c, demo::palette_160.offset + (4 * 16 + 2) * 2 + 1, 0);
         }},
        {"closing sprite outside bank 0",
         [](demo_cartridge& c) { set_bits(c, demo::scene_7_table, 2 + 5, 0x10); }},
        {"sine entry changed", [](demo_cartridge& c) { flip(c, demo::sine_table, 10, 1); }},
        {"half height changed", [](demo_cartridge& c) { poke(c, demo::obj_half_height.offset, 5); }},
        {"divisor zero", [](demo_cartridge& c) { poke(c, demo::completion_divisors.offset + 5, 0); }},
        {"run-end marker damaged", [](demo_cartridge& c) { poke(c, demo::run_record_at(3) + 570, 'x'); }},
        {"stray byte in the filler", [](demo_cartridge& c) { poke(c, 0x600000, 0); }},
        {"image byte differing from its asset",
         [](demo_cartridge& c) { c.image[demo::cursor_table.offset + 2] ^= 1; }},
        {"asset overlapping its neighbour",
         [](demo_cartridge& c) {
             // Growing the cursor table's claimed length by 2 makes it cover the first bytes of
             // whatever follows it.
             for (auto& a : c.assets)
                 if (a.name == demo::cursor_table.name) a.length += 2;
         }},
        {"shared byte claimed differently",
         [](demo_cartridge& c) {
             // Only the asset's copy changes, so two assets that claim byte 9's position now
             // disagree about its value.
             for (auto& a : c.assets)
                 if (a.name == demo::palette_frames[3].name) a.bytes[9] ^= 0x80;
         }},
    };
    // Each fault damages a fresh copy of built(). A rejection must both return false and give at
    // least one error text.
    for (const auto& f : faults) {
        demo_cartridge copy = built();
        f.damage(copy);
        std::vector<std::string> errors;
        EXPECT_FALSE(verify_demo_cartridge(copy, errors)) << f.what;
        EXPECT_FALSE(errors.empty()) << f.what;
    }
}

namespace {

// A missing asset is recorded as a failure, and a static empty asset is returned so that callers
// get a valid reference to empty data.
const cartridge_asset& asset_named(const demo_cartridge& cart, const demo::area& area) {
    for (const cartridge_asset& a : cart.assets)
        if (a.name == area.name) return a;
    static const cartridge_asset none{};
    ADD_FAILURE() << "no asset " << area.name;
    return none;
}

}  // namespace

// Background 1 (behind the text scenes, map at vram 0x9000) keeps the map the
// setup loads, while the setup, scene 2 and scene 4 each load their own
// background tiles at vram 0: every tile its map names must be the same in
// all three sets, its colours in bank 15 (which no later load replaces), and
// no set may reach the maps at 0x8000 and 0x9000.
TEST(DemoCartridge, BackgroundOneLooksTheSameWhicheverTilesAreLoaded) {
    const demo_cartridge& cart = built();
    const std::vector<uint8_t>& map = asset_named(cart, demo::setup_bg1_map).unpacked;
    const demo::area* tile_sets[] = {&demo::setup_bg_tiles, &demo::scene_2_bg_tiles, &demo::scene_4_bg_tiles};
    // 2048 bytes is a 32 × 32 map at 2 bytes per entry.
    ASSERT_EQ(map.size(), 2048u) << "a whole 32 x 32 map";
    // 0x8000 bytes is 1024 tiles of 32 bytes; a set loaded at vram 0 and larger than this would
    // overwrite the map at 0x8000.
    for (const demo::area* set : tile_sets)
        EXPECT_LE(asset_named(cart, *set).unpacked.size(), 0x8000u) << set->name << " reaches the maps";
    // Every tile the map names, as the setup loads it, is the same in the
    // scenes' sets (a tile a set lacks counts as different).
    const std::vector<uint8_t>& setup = asset_named(cart, demo::setup_bg_tiles).unpacked;
    int drawn = 0, other_banks = 0, missing = 0;
    int differing[2] = {};
    for (size_t i = 0; i < map.size(); i += 2) {
        // The low 10 bits of an entry give the tile and the top 4 bits the palette bank; at 32
        // bytes per tile, entry 0xF005 means bank 15 with tile 5 at bytes 160–191.
        const uint16_t entry = rd16(map, uint32_t(i));
        const size_t at = size_t{entry & 0x3FFu} * 32;
        other_banks += entry >> 12 != 15;
        // Tile 0 is not counted as drawn and is not compared across the sets.
        if (at == 0) continue;
        ++drawn;
        if (at + 32 > setup.size()) {
            ++missing;
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            const std::vector<uint8_t>& tiles = asset_named(cart, *tile_sets[k + 1]).unpacked;
            // A scene set too short to hold the tile counts as differing.
            differing[k] +=
                at + 32 > tiles.size() || !std::equal(setup.begin() + long(at), setup.begin() + long(at + 32),
                                                      tiles.begin() + long(at));
        }
    }
    EXPECT_EQ(other_banks, 0) << "map entries outside bank 15";
    EXPECT_EQ(missing, 0) << "map entries whose tile the setup's set lacks";
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(differing[k], 0) << "entries whose tile differs in " << tile_sets[k + 1]->name;
    // More than 600 of the 1024 entries must name a nonzero tile.
    EXPECT_GT(drawn, 600) << "the map fills the screen";
}
