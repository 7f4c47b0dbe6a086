// The frame clock's arithmetic.
#include "host/pacing/frame_clock.h"

#include <algorithm>

namespace {

// Trust needs a few intervals to judge, and never more than this many.
constexpr size_t most_intervals = 64;

uint64_t difference(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

void frame_clock_start(frame_clock& clock, uint64_t ticks_per_second, uint64_t now) {
    clock.ticks_per_second = ticks_per_second;
    clock.start = now;
    clock.frame = 0;
}

uint64_t frame_clock_due(const frame_clock& clock, uint64_t frame) {
    // frame x cycles split into whole seconds and a remainder below one
    // second keeps every product inside 64 bits.
    const uint64_t cycles = frame * handheld_frame_cycles;
    const uint64_t seconds = cycles / handheld_cycles_per_second;
    const uint64_t rest = cycles % handheld_cycles_per_second;
    return clock.start + seconds * clock.ticks_per_second +
           rest * clock.ticks_per_second / handheld_cycles_per_second;
}

uint64_t frame_clock_period(uint64_t ticks_per_second) {
    return ticks_per_second * handheld_frame_cycles / handheld_cycles_per_second;
}

uint64_t frame_clock_next(frame_clock& clock, uint64_t now) {
    ++clock.frame;
    const uint64_t due = frame_clock_due(clock, clock.frame);
    if (now > due && now - due > frame_clock_behind_limit * frame_clock_period(clock.ticks_per_second)) {
        frame_clock_start(clock, clock.ticks_per_second, now);
        ++clock.restarts;
        return now;
    }
    return due;
}

uint32_t display_lock_refreshes(uint32_t refresh_millihertz) {
    // The handheld's rate in millihertz is 16,777,216,000 / 280,896; compare
    // refresh x 280,896 with k x 16,777,216,000 to stay in integers.
    const uint64_t scaled = uint64_t{refresh_millihertz} * handheld_frame_cycles;
    const uint64_t one = handheld_cycles_per_second * 1000;
    const uint64_t k = (scaled + one / 2) / one;
    if (k == 0 || k > display_lock_most_refreshes) return 0;
    // |refresh - k x rate| <= 0.5 % of k x rate
    if (difference(scaled, k * one) * 200 > k * one) return 0;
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

void wake_margin_start(wake_margin& margin, uint64_t ticks_per_second) {
    margin.least = ticks_per_second / 10000;
    margin.most = ticks_per_second / 500;
    margin.ticks = 2 * margin.least;
}

void wake_margin_update(wake_margin& margin, uint64_t target, uint64_t woke) {
    const uint64_t late = woke > target ? woke - target : 0;
    // Up a quarter of the way to a late wake, down a sixty-fourth of the way
    // to the least after one on time: it settles where few wakes are late,
    // not at the latest one.
    const uint64_t wanted = std::min(late + margin.least, margin.most);
    if (wanted > margin.ticks) {
        margin.ticks += (wanted - margin.ticks + 3) / 4;
    } else if (wanted < margin.ticks) {
        margin.ticks -= (margin.ticks - margin.least) / 64;
    }
}
