// The frame clock: when each of the handheld's frames is due, in exact
// integer arithmetic over any time source, and the arithmetic of the display
// lock (which refresh rates carry the game's rate, and whether a wait for the
// display has been seen to really wait). Pure: no time source of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The handheld's frame: 280,896 cycles of its 16,777,216 Hz clock
// (16.7427 ms, 59.7275 frames a second).
constexpr uint64_t handheld_frame_cycles = 280896;
constexpr uint64_t handheld_cycles_per_second = 16777216;

// The clock falls back to now, rather than catch up, when a frame would start
// more than this many periods after it was due.
constexpr uint64_t frame_clock_behind_limit = 2;

struct frame_clock {
    uint64_t ticks_per_second;
    uint64_t start;  // when frame 0 of this run was due
    uint64_t frame;  // the number of the frame now running, from start
    uint32_t restarts;
};

// Frame 0 is due at now.
void frame_clock_start(frame_clock& clock, uint64_t ticks_per_second, uint64_t now);

// start + frame x the period, rounded down to a tick: exact, without drift,
// for as long as the result fits in 64 bits (centuries of nanoseconds).
uint64_t frame_clock_due(const frame_clock& clock, uint64_t frame);

// One period, rounded down to a tick (for comparisons, never for scheduling).
uint64_t frame_clock_period(uint64_t ticks_per_second);

// Moves to the next frame and returns when it is due. When now is already
// more than frame_clock_behind_limit periods past that, the clock starts
// again: the next frame is due now (counted in restarts).
uint64_t frame_clock_next(frame_clock& clock, uint64_t now);

// The lock's limit: a frame over eight refreshes (478 Hz).
constexpr uint64_t display_lock_most_refreshes = 8;

// How many refreshes of a display at refresh_millihertz make one of the
// handheld's frames when that rate lies within 0.5 % of a whole multiple of
// the handheld's (60, 59.94, 120 and 240 Hz do); 0 otherwise (75, 144, 165 Hz
// or an unknown rate).
uint32_t display_lock_refreshes(uint32_t refresh_millihertz);

// A display refresh in ticks, for a known rate.
uint64_t display_refresh_ticks(uint64_t ticks_per_second, uint32_t refresh_millihertz);

// The rate in millihertz of refreshes measured over span ticks.
uint32_t measured_refresh_millihertz(uint64_t ticks_per_second, uint64_t refreshes, uint64_t span);

// Whether a wait for the display really waited for it: given the intervals
// between the returns of consecutive waits, 1 when their median lies within
// 2 % of one refresh (hosts report whole hertz: 60 for 59.94) and three in four
// lie within 10 % of it. A wait that returns at once, or sleeps its own idea
// of a refresh (16 ms for 60 Hz), is not trusted.
int display_wait_trusted(const uint64_t* intervals, size_t count, uint64_t refresh_ticks);

// How long before a frame is due a host's sleep should end, the rest spun:
// it follows the sleeps' own lateness (up a quarter of the way after a late
// wake, back down slowly), between 0.1 ms and 2 ms, so that the spin stays as
// short as keeps most frames on time to well within a millisecond.
struct wake_margin {
    uint64_t ticks;
    uint64_t least;
    uint64_t most;
};
void wake_margin_start(wake_margin& margin, uint64_t ticks_per_second);
// After a sleep meant to end at `target` woke at `woke`.
void wake_margin_update(wake_margin& margin, uint64_t target, uint64_t woke);
