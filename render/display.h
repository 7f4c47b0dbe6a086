// The whole display: what the handheld's screen shows, drawn in software
// from io_regs, vram, palette_ram and oam as they stand. Every video mode,
// text, affine and bitmap backgrounds, regular and affine sprites with the
// per-line sprite time, windows, colour effects, mosaic, forced blank.
#pragma once

#include <cstdint>

// Writes all 240 x 160 pixels of frame (0x00RRGGBB). Reads nothing outside
// the regions, whatever they hold.
void render_display(uint32_t* frame);
