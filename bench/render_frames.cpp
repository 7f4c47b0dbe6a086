/*
 * Builds the sprite-layer test inputs in the shared video memory and times a renderer against a
 * fixed table-lookup loop. fill_palette, fill_tiles and put_entry or put_mixed_entries write the
 * object palette, the object tile area and oam, which the renderer then reads. frame_ratio takes
 * batches of the renderer and of reference_paint in turn and keeps the fastest of each. The
 * reference tables are filled once, during static initialization. fill_tiles and put_mixed_entries
 * share noise_state, and each reseeds it before use.
 */
#include "bench/render_frames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "hw/oam.h"
#include "hw/regions.h"
#include "render/sprite_layer.h"

namespace {

uint8_t reference_indices[frame_pixels];
uint32_t reference_table[256];

const bool reference_ready = [] {
    // Each index is p*131+7 cut to a byte, so pixels 0, 1 and 2 read entries 7, 138 and 13 and
    // neighbours jump across the table.
    for (size_t p = 0; p < frame_pixels; ++p) reference_indices[p] = static_cast<uint8_t>(p * 131 + 7);
    for (int c = 0; c < 256; ++c) reference_table[c] = static_cast<uint32_t>(c * 0x010203);
    return true;
}();

// A fixed pseudo-random sequence, the same in every run.
uint32_t noise_state = 1;
// A linear congruential step that returns bits 16 to 31 of the state; callers reseed noise_state
// first, so a seed always gives the same sequence.
uint32_t noise() {
    noise_state = noise_state * 1103515245u + 12345u;
    return noise_state >> 16;
}

// Seconds per call of paint(frame_buffer) over a batch of `calls` calls.
template <typename paint_fn>
double batch_seconds(paint_fn paint, int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) {
        paint(frame_buffer);
        // Makes each call's stores count as visible, so repeated paints into frame_buffer are not
        // merged or dropped.
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / calls;
}

}  // namespace

void fill_palette() {
    for (int c = 0; c < 256; ++c) {
        const uint16_t v = static_cast<uint16_t>(c * 0x0421 + 7);
        std::memcpy(palette_ram + obj_palette_offset + std::ptrdiff_t{2} * c, &v, 2);
    }
}

void fill_tiles(pixels pattern, bool deep) {
    noise_state = 1;
    for (uint32_t i = 0; i < 0x8000; ++i) {
        uint8_t v = static_cast<uint8_t>(1 + i % 255);
        // For 16 colours both nibbles of every byte are made non-zero before the pattern applies:
        // 0x10 becomes 0x11 and 0x05 becomes 0x15.
        if (!deep) v = static_cast<uint8_t>((v & 0x0F ? v : v | 1) | (v & 0xF0 ? 0 : 0x10));
        switch (pattern) {
            case pixels::opaque:
                break;
            case pixels::alternate:  // even pixels transparent
                v = deep ? (i % 2 ? v : 0) : static_cast<uint8_t>(v & 0xF0);
                break;
            case pixels::one_in_eight:  // only the first pixel of each tile row
                // A 16-colour tile row is four bytes, so the first byte of each four keeps its low
                // nibble, the row's first pixel; a 256-colour row is eight bytes.
                v = deep ? (i % 8 == 0 ? v : 0) : (i % 4 == 0 ? static_cast<uint8_t>(v & 0x0F) : 0);
                break;
            case pixels::scattered:  // about half the pixels, at random
                if (deep) {
                    v = noise() & 1 ? v : 0;
                } else {
                    const uint32_t r = noise();
                    v = static_cast<uint8_t>((r & 1 ? v & 0x0F : 0) | (r & 2 ? v & 0xF0 : 0));
                }
                break;
            case pixels::none:
                v = 0;
                break;
        }
        vram[obj_tiles_offset + i] = v;
    }
}

void put_mixed_entries(uint32_t seed) {
    noise_state = seed;
    for (int n = 0; n < 128; ++n) {
        const uint32_t shape = noise() % 3, size = noise() % 4, deep = noise() % 2;
        const uint32_t x = noise() % 240, y = noise() % 160, flips = noise() % 4, tile = noise() % 1024;
        put_entry(n, static_cast<uint16_t>(shape << 14 | deep << 13 | y),
                  static_cast<uint16_t>(size << 14 | flips << 12 | x), static_cast<uint16_t>(tile));
    }
}

void put_entry(int n, uint16_t a0, uint16_t a1, uint16_t a2) {
    const oam_entry e{a0, a1, a2, 0};
    // Each entry takes eight bytes of oam and the fourth halfword is written as zero, so a caller
    // that sets it (as put_affine_sprites does at n*8+6) must do so after this call.
    std::memcpy(oam + static_cast<std::ptrdiff_t>(n) * 8, &e, sizeof e);
}

[[gnu::noinline]] void reference_paint(uint32_t* frame) {
    for (size_t p = 0; p < frame_pixels; ++p) frame[p] = reference_table[reference_indices[p]];
}

double frame_ratio(int rounds, void (*render)(uint32_t* frame)) {
    (void)reference_ready;
    // With rounds at zero no batch runs and both times stay at 1e9, giving a ratio of 1.
    if (!render) render = render_sprite_layer;
    double frame = 1e9, reference = 1e9;
    for (int round = 0; round < rounds; ++round) {
        frame = std::min(frame, batch_seconds(render, 20));
        reference = std::min(reference, batch_seconds(reference_paint, 20));
    }
    // A result of 2.5 means a renderer frame took two and a half times as long as one reference
    // pass.
    return frame / reference;
}
