// What a run's presents look like on a display: how many refreshes each frame
// stays up, and the program's pacing replayed on a simulated display with the
// run's own work times. Shared by the measurement tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pacing/frame_pacer.h"
#include "host/pacing/simulated_display.h"

struct hold_count {
    uint32_t frames;  // frames judged (all but the last)
    uint32_t uneven;  // held for another number of refreshes than the usual one
    uint32_t usual;   // the most common hold, in refreshes
};

// shown[] in nanoseconds; a frame appears at the first refresh at or after it
// is shown, and stays until the next frame appears (0 refreshes: never seen).
hold_count count_holds(const uint64_t* shown, size_t count, const sim_display& display);

// The share of uneven holds, in millionths, that the best pacing at the
// handheld's rate could reach on a display at refresh_millihertz: none where
// the lock applies (and a wait for the display is available), else the
// smaller of the rate ratio's fraction and its rest.
uint32_t best_uneven_ppm(uint32_t refresh_millihertz, int display_wait);

// Runs the frame pacer on a display that really waits for frames frames, each
// working as long as the log's frame of the same number (cycling through it);
// the frames' shown times (ns) land in out. Returns how the holds came out.
hold_count replay_on_display(const present_log& log, uint64_t log_ticks_per_second,
                             const sim_display& display, uint32_t frames, present_log& out);
