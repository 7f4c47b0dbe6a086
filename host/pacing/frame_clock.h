// The frame clock: when each of the handheld's frames is due, in exact
// integer arithmetic over any time source. Pure: no time source of its own.
#pragma once

#include <cstdint>

#include "hw/timing.h"

// The clock falls back to now, rather than catch up, when a frame would start
// more than this many periods after it was due.
constexpr uint64_t frame_clock_behind_limit = 2;

struct frame_clock {
    uint64_t ticks_per_second;
    uint64_t start;  // when frame 0 of this run was due
    uint64_t frame;  // the number of the frame now running, from start
    uint32_t restarts;
};

// A new clock: frame 0 is due at now, no restarts yet.
void frame_clock_start(frame_clock& clock, uint64_t ticks_per_second, uint64_t now);

// Frame 0 is due at now again; the rate and the restart count stay.
void frame_clock_resync(frame_clock& clock, uint64_t now);

// start + frame x the period, rounded down to a tick: exact, without drift,
// for as long as the result fits in 64 bits (centuries of nanoseconds).
uint64_t frame_clock_due(const frame_clock& clock, uint64_t frame);

// One period, rounded down to a tick (for comparisons, never for scheduling).
uint64_t frame_clock_period(uint64_t ticks_per_second);

// Moves to the next frame and returns when it is due. When now is already
// more than frame_clock_behind_limit periods past that, the clock starts
// again: the next frame is due now (counted in restarts).
uint64_t frame_clock_next(frame_clock& clock, uint64_t now);
