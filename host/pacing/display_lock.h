// The display lock's arithmetic: which refresh rates carry the handheld's
// frame rate, and a refresh's length.
#pragma once

#include <cstdint>

// The lock's limit: a frame over eight refreshes (478 Hz).
constexpr uint64_t display_lock_most_refreshes = 8;

// How many refreshes of a display at refresh_millihertz make one of the
// handheld's frames when that rate lies within 0.5 % of a whole multiple of
// the handheld's (60, 59.94, 120 and 240 Hz do); 0 otherwise (75, 144, 165 Hz
// or an unknown rate).
uint32_t display_lock_refreshes(uint32_t refresh_millihertz);

// A display refresh in ticks, for a known rate; 0 for an unknown one.
uint64_t display_refresh_ticks(uint64_t ticks_per_second, uint32_t refresh_millihertz);

// The rate in millihertz of refreshes measured over span ticks.
uint32_t measured_refresh_millihertz(uint64_t ticks_per_second, uint64_t refreshes, uint64_t span);
