// A simulated clock and display for the frame pacer: time moves only when the
// program waits or works, the display refreshes on an exact grid, and its
// waits behave as a real display's, or as the stand-ins' that do not wait.
#pragma once

#include <cstdint>

#include "host/pacing/frame_pacer.h"

// How a wait for the display behaves once it is asked for.
enum class sim_wait {
    none,       // the display offers no wait
    honest,     // returns at the next refresh
    instant,    // returns at once (a wait that does nothing)
    own_sleep,  // sleeps its own interval since the last return (a faked vsync)
};

struct sim_display {
    uint32_t refresh_millihertz;   // the display's real rate (never 0)
    uint32_t reported_millihertz;  // the rate the program is told; 0: unknown
    sim_wait wait;
    uint64_t own_sleep_ns;  // for own_sleep
    uint64_t phase_ns;      // when refresh 0 happened
};

// a x b / c, rounded down: exact while (c - 1) x b and the result fit in 64
// bits (for the rates and tick counts here, by a wide margin), in plain
// 64-bit arithmetic for every target.
constexpr uint64_t scale(uint64_t a, uint64_t b, uint64_t c) { return a / c * b + a % c * b / c; }
static_assert(scale(3, 1000000000, 7) == 428571428);

// Nanosecond ticks; time starts at start_ns.
constexpr uint64_t sim_ticks_per_second = 1000000000;

void sim_reset(const sim_display& display, uint64_t start_ns);
// The table the pacer runs over.
const pacing_ops* sim_ops();
// The program works (or stalls) for ns.
void sim_work(uint64_t ns);
uint64_t sim_now();
// Another display from now on (a move, a mode change).
void sim_change_display(const sim_display& display);
// Whether the pacer has the display's wait switched on.
int sim_display_wait_on();

// When refresh n happens, and the first refresh at or after t.
uint64_t sim_refresh_time(const sim_display& display, uint64_t n);
uint64_t sim_refresh_at_or_after(const sim_display& display, uint64_t t);
