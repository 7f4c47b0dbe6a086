// The whole display over arbitrary registers, vram, palette and OAM: it must
// stay inside the regions and the frame (the sanitizers report any stray
// access) and write every pixel as 0x00RRGGBB.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hw/regions.h"
#include "render/display.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/reset_all.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_all_globals();
    // The display registers first (DISPCNT to MOSAIC and the effects), then
    // the sprites, the palette and the rest for vram.
    fill_from(io_regs, 0x60, data, size, 0x60);
    fill_from(oam, oam_size, data, size, oam_size);
    fill_from(palette_ram, palette_ram_size, data, size, 128);
    fill_from(vram, vram_size, data, size, size);

    // On the heap, exactly 240 x 160, so a stray write is reported.
    static std::vector<uint32_t> frame(frame_pixels);
    std::memset(frame.data(), 0xFF, frame_pixels * sizeof(uint32_t));
    render_display(frame.data());
    for (uint32_t p : frame)
        if (p >> 24) __builtin_trap();  // a pixel left unwritten
    return 0;
}
