// The handheld's clock and frame: 280,896 cycles of its 16,777,216 Hz clock
// make one frame (228 lines of 1,232 cycles: 16.7427 ms, 59.7275 frames a
// second).
#pragma once

#include <cstdint>

constexpr uint64_t handheld_cycles_per_second = 16777216;
constexpr uint64_t handheld_frame_cycles = 280896;
