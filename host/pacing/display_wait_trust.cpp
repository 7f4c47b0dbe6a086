// The trial of the display's waits.
#include "host/pacing/display_wait_trust.h"

#include <algorithm>

namespace {

// Trust needs a few intervals to judge, and never more than this many.
constexpr size_t most_intervals = 64;

uint64_t difference(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

int display_wait_trusted(const uint64_t* intervals, size_t count, uint64_t refresh_ticks) {
    if (count < 4 || refresh_ticks == 0) return 0;
    count = std::min(count, most_intervals);
    uint64_t sorted[most_intervals];
    std::copy(intervals, intervals + count, sorted);
    std::nth_element(sorted, sorted + count / 2, sorted + count);
    const uint64_t median = sorted[count / 2];
    if (difference(median, refresh_ticks) * 50 > refresh_ticks) return 0;
    size_t close = 0;
    for (size_t i = 0; i < count; ++i)
        if (difference(intervals[i], refresh_ticks) * 10 <= refresh_ticks) ++close;
    return close * 4 >= count * 3;
}
