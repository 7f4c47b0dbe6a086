// The desktop sleeps' wake margin.
#include "host/pacing/wake_margin.h"

#include <algorithm>

void wake_margin_start(wake_margin& margin, uint64_t ticks_per_second) {
    // With 10^9 ticks a second, the least is 100,000 ticks, the most 2,000,000 and the start
    // 200,000.
    margin.least = ticks_per_second / 10000;
    margin.most = ticks_per_second / 500;
    margin.ticks = 2 * margin.least;
}

void wake_margin_update(wake_margin& margin, uint64_t target, uint64_t woke) {
    const uint64_t late = woke > target ? woke - target : 0;
    const uint64_t wanted = std::min(late + margin.least, margin.most);
    if (wanted > margin.ticks) {
        // Rounding up: with margin 200,000 and wanted 600,000, the margin rises by 100,000.
        margin.ticks += (wanted - margin.ticks + 3) / 4;
    } else if (wanted < margin.ticks) {
        margin.ticks -= (margin.ticks - margin.least) / 64;
    }
}
