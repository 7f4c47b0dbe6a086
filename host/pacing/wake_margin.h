// How long before a frame is due a desktop host's sleep should end, the rest
// of the wait spun: a margin that follows how late the sleeps wake.
#pragma once

#include <cstdint>

struct wake_margin {
    uint64_t ticks;
    uint64_t least;  // 0.1 ms
    uint64_t most;   // 2 ms
};

// Starts at 0.2 ms, between 0.1 ms and 2 ms.
void wake_margin_start(wake_margin& margin, uint64_t ticks_per_second);

// After a sleep meant to end at `target` woke at `woke`: with `late` how far
// past target it woke (0 when it did not), the margin moves a quarter of the
// way up to late + 0.1 ms (at most 2 ms) when that is more than the margin,
// and a sixty-fourth of the way down to 0.1 ms when it is less. One late
// wake raises it quickly; it comes down only over many wakes on time.
void wake_margin_update(wake_margin& margin, uint64_t target, uint64_t woke);
