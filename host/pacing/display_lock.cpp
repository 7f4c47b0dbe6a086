// The display lock's arithmetic.
#include "host/pacing/display_lock.h"

#include <algorithm>

#include "hw/timing.h"

uint32_t display_lock_refreshes(uint32_t refresh_millihertz) {
    // The handheld's rate in millihertz is 16,777,216,000 / 280,896; compare
    // refresh x 280,896 with k x 16,777,216,000 to stay in integers.
    const uint64_t scaled = uint64_t{refresh_millihertz} * handheld_frame_cycles;
    const uint64_t one = handheld_cycles_per_second * 1000;
    const uint64_t k = (scaled + one / 2) / one;
    if (k == 0 || k > display_lock_most_refreshes) return 0;
    // |refresh - k x rate| <= 0.5 % of k x rate
    const uint64_t off = scaled > k * one ? scaled - k * one : k * one - scaled;
    if (off * 200 > k * one) return 0;
    return static_cast<uint32_t>(k);
}

uint64_t display_refresh_ticks(uint64_t ticks_per_second, uint32_t refresh_millihertz) {
    if (refresh_millihertz == 0) return 0;
    return ticks_per_second * 1000 / refresh_millihertz;
}

uint32_t measured_refresh_millihertz(uint64_t ticks_per_second, uint64_t refreshes, uint64_t span) {
    if (span == 0) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(refreshes * 1000 * ticks_per_second / span, UINT32_MAX));
}
