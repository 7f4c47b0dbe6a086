// The whole display's frame times: the heaviest frame of the demo intro and
// adversarial states (four backgrounds, 128 affine double-size sprites, both
// windows and the object window, blending, mosaic), each also as a ratio to
// the reference loop that paints all 38,400 pixels from a byte per pixel
// through a 256-entry table (counter x_ref, measured in turn with the frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/render_frames.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "hw/regions.h"
#include "hw/registers.h"
#include "render/display.h"

namespace {

void run_frames(benchmark::State& state) {
    for (auto _ : state) {
        render_display(frame_buffer);
        benchmark::DoNotOptimize(frame_buffer[0]);
        benchmark::ClobberMemory();
    }
    state.counters["x_ref"] = frame_ratio(15, render_display);
}

// ---- the heaviest frame of the demo intro

struct display_state {
    uint8_t io[io_regs_size], pal[palette_ram_size], video[vram_size], sprites[oam_size];
};

display_state heaviest;
uint32_t heaviest_frame;
double heaviest_seconds;

// After each frame of the intro: time the whole display of this state (the
// fastest of three), and keep the state of the slowest frame.
void time_frame(uint32_t frame) {
    static uint32_t scratch[frame_pixels];
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        render_display(scratch);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    if (best <= heaviest_seconds) return;
    heaviest_seconds = best;
    heaviest_frame = frame;
    std::memcpy(heaviest.io, io_regs, io_regs_size);
    std::memcpy(heaviest.pal, palette_ram, palette_ram_size);
    std::memcpy(heaviest.video, vram, vram_size);
    std::memcpy(heaviest.sprites, oam, oam_size);
}

void bm_intro_heaviest(benchmark::State& state) {
    static const bool found = [] {
        std::FILE* f = std::fopen(ORVALIS_DEMO_ROM, "rb");
        if (!f) return false;
        std::fclose(f);
        headless_reset();
        headless_set_rom_path(ORVALIS_DEMO_ROM);
        headless_set_frame_limit(1130);
        headless_set_present_hook(time_frame);
        return run_host(nullptr, "", 1) == 0 && heaviest_frame != 0;
    }();
    if (!found) {
        state.SkipWithError("no demo cartridge at " ORVALIS_DEMO_ROM);
        return;
    }
    std::memcpy(io_regs, heaviest.io, io_regs_size);
    std::memcpy(palette_ram, heaviest.pal, palette_ram_size);
    std::memcpy(vram, heaviest.video, vram_size);
    std::memcpy(oam, heaviest.sprites, oam_size);
    state.counters["frame"] = heaviest_frame;
    run_frames(state);
}
BENCHMARK(bm_intro_heaviest)->Unit(benchmark::kMicrosecond);

// ---- adversarial states

void put16(uint8_t* area, uint32_t at, uint16_t v) { std::memcpy(area + at, &v, 2); }

// Every byte of vram and both palettes busy; the registers set by `setup`.
void fill_busy() {
    hw_reset_globals();
    for (uint32_t i = 0; i < vram_size; ++i) vram[i] = static_cast<uint8_t>(i * 37 + 11 + (i >> 11));
    for (uint32_t i = 0; i < palette_ram_size; i += 2) put16(palette_ram, i, static_cast<uint16_t>(i * 613));
}

// 128 affine double-size sprites of 64 x 64 (boxes of 128), spread over the
// screen, in every object mode and priority, mosaic on half of them.
void put_affine_sprites() {
    for (int n = 0; n < 128; ++n) {
        const uint16_t y = static_cast<uint16_t>((n * 23) % 160 - 32) & 0xFF;
        const uint16_t x = static_cast<uint16_t>((n * 41) % 240 - 64) & 0x1FF;
        const uint16_t mode = static_cast<uint16_t>((n % 3) << 10);
        const uint16_t attr0 = static_cast<uint16_t>(0x0300 | mode | (n & 1) << 12 | (n & 2) << 12 | y);
        const uint16_t attr1 = static_cast<uint16_t>(0xC000 | (n % 32) << 9 | x);
        const uint16_t attr2 = static_cast<uint16_t>((n % 4) << 10 | ((n * 8) & 0x3FF));
        put_entry(n, attr0, attr1, attr2);
        // Matrices that turn and shrink a little, so most of each box is sampled.
        const int16_t p[4] = {static_cast<int16_t>(200 + n), static_cast<int16_t>(60 - n),
                              static_cast<int16_t>(n - 60), static_cast<int16_t>(200 + n)};
        put16(oam, static_cast<uint32_t>(n * 8 + 6), static_cast<uint16_t>(p[n % 4]));
    }
}

void windows_blend_mosaic(uint16_t dispcnt) {
    reg_store16(DISPCNT, static_cast<uint16_t>(dispcnt | 0xF000 | 0x0040));
    reg_store16(WIN0H, 20 << 8 | 200);
    reg_store16(WIN0V, 10 << 8 | 120);
    reg_store16(WIN1H, 60 << 8 | 240);
    reg_store16(WIN1V, 40 << 8 | 160);
    reg_store16(WININ, 0x3F3F);
    reg_store16(WINOUT, 0x3F3F);
    reg_store16(BLDCNT, 0x3F7F);  // every layer both targets, alpha
    reg_store16(BLDALPHA, 0x0709);
    reg_store16(MOSAIC, 0x3131);
}

void bm_worst_text(benchmark::State& state) {
    fill_busy();
    // Four 512 x 512 text backgrounds, two of 256 colours, all with mosaic.
    for (int n = 0; n < 4; ++n)
        reg_store16(BG0CNT + 2u * static_cast<uint32_t>(n),
                    static_cast<uint16_t>(0xC040 | (n & 1) << 7 | (8 + 4 * n) << 8 | n << 2 | n));
    for (int n = 0; n < 4; ++n) {
        reg_store16(BG0HOFS + 4u * static_cast<uint32_t>(n), static_cast<uint16_t>(37 * n + 3));
        reg_store16(BG0VOFS + 4u * static_cast<uint32_t>(n), static_cast<uint16_t>(91 * n + 5));
    }
    put_affine_sprites();
    windows_blend_mosaic(0x0F00);
    run_frames(state);
}
BENCHMARK(bm_worst_text)->Unit(benchmark::kMicrosecond);

void bm_worst_affine(benchmark::State& state) {
    fill_busy();
    // Mode 2: two 1024 x 1024 affine backgrounds, turned and wrapping.
    for (int n = 2; n < 4; ++n) {
        reg_store16(BG0CNT + 2u * static_cast<uint32_t>(n),
                    static_cast<uint16_t>(0xE040 | (16 + 8 * (n - 2)) << 8));
        const uint32_t base = n == 2 ? BG2PA : BG3PA;
        reg_store16(base, 0x00F0);
        reg_store16(base + 2, 0x0050);
        reg_store16(base + 4, static_cast<uint16_t>(-0x50));
        reg_store16(base + 6, 0x00F0);
    }
    put_affine_sprites();
    windows_blend_mosaic(0x0C02);
    run_frames(state);
}
BENCHMARK(bm_worst_affine)->Unit(benchmark::kMicrosecond);

void bm_reference(benchmark::State& state) {
    for (auto _ : state) {
        reference_paint(frame_buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_reference)->Unit(benchmark::kMicrosecond);

}  // namespace
