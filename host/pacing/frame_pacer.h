// The frame loop's pace: after each present, shows the frame as the display
// allows and returns when the next frame is due. It runs over a table of time
// and display operations: the platform's in the program, a simulated display
// in the tests and the measurement tool.
//
// By default the frame clock alone paces, at the handheld's exact rate. Where
// the display's refresh rate carries the game's (display_lock_refreshes) and a
// short trial of waits for it shows that they really wait, the game runs one
// frame per k refreshes instead; the lock is dropped as soon as the waits stop
// keeping time, and judged again when the rate changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pacing/frame_clock.h"

struct pacing_ops {
    uint64_t (*ticks_per_second)();
    uint64_t (*now)();
    void (*wait_until)(uint64_t due);  // returns at or after due
    uint32_t (*refresh_millihertz)();  // the display's rate; 0 where unknown
    int (*set_display_wait)(int on);   // 1 when wait_refresh now waits for the display
    void (*wait_refresh)();            // shows the last present, returns after the next refresh
};

// Per frame: when it began (its wait returned) and when it was handed to the
// display (its present began; under the display lock, the refresh that
// showed it). It holds a run's first present_log_capacity frames (2 min 17 s
// at the handheld's rate: the whole intro and more) and counts the frames
// after those.
constexpr size_t present_log_capacity = 8192;
struct present_log {
    uint32_t count;
    uint32_t unrecorded;  // frames after the log was full
    uint32_t intro_end;   // the first frame after the intro, 0 while it plays
    uint64_t begun[present_log_capacity];
    uint64_t shown[present_log_capacity];
};

// Waits for the display judged per trial, per lock window.
constexpr size_t pacer_trial_refreshes = 12;
constexpr size_t pacer_lock_window = 32;

// Who paces the frames: the frame clock, or the display's waits.
enum class pacer_mode { clock, display_lock };

// What the display lock knows, meaningful only in pacer_mode::display_lock.
struct display_lock_state {
    uint32_t refreshes;      // k: refreshes per frame
    uint64_t refresh_ticks;  // one refresh, as the trial measured it
    uint64_t last_shown;     // when the last frame's waits ended
    uint64_t intervals[pacer_lock_window];
    uint32_t interval_count;
};

struct frame_pacer {
    const pacing_ops* ops;
    present_log* log;  // may be null
    frame_clock clock;
    pacer_mode mode;
    display_lock_state lock;
    uint32_t refresh_millihertz;  // the rate the display was last judged at
    uint64_t begun;               // when the running frame began
    uint64_t presenting;          // when its present began
    uint32_t locks_taken;
    uint32_t locks_dropped;
};

// Starts the clock at now, judging the display (a short trial of waits on
// whatever the window shows).
void pacer_start(frame_pacer& pacer, const pacing_ops* ops, present_log* log);

// Called as the frame's present begins (only the present log uses it).
void pacer_presenting(frame_pacer& pacer);

// Called once a frame has been presented: shows it, records it, and returns
// when the next frame may begin.
void pacer_next_frame(frame_pacer& pacer);
