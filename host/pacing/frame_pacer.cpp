// The frame loop's pace over the frame clock and the display's waits.
#include "host/pacing/frame_pacer.h"

#include "host/pacing/display_lock.h"
#include "host/pacing/display_wait_trust.h"

namespace {

// Hosts report whole hertz: a rate within one of a lockable one is tried.
int may_lock(uint32_t refresh_millihertz) {
    if (refresh_millihertz == 0) return 0;
    return display_lock_refreshes(refresh_millihertz) || display_lock_refreshes(refresh_millihertz + 1000) ||
           display_lock_refreshes(refresh_millihertz - 1000);
}

// Whether the display's waits keep time, tried on pacer_trial_refreshes
// waits; the lock's rate is the one measured over them. Leaves the pacer in
// display_lock mode when they do, else in clock mode with the waits off.
void judge_display(frame_pacer& pacer) {
    const pacing_ops& ops = *pacer.ops;
    pacer.refresh_millihertz = ops.refresh_millihertz();
    pacer.mode = pacer_mode::clock;
    pacer.lock = display_lock_state{};
    if (!may_lock(pacer.refresh_millihertz) || !ops.set_display_wait(1)) return;
    const uint64_t tps = pacer.clock.ticks_per_second;
    uint64_t intervals[pacer_trial_refreshes - 1];
    ops.wait_refresh();
    const uint64_t first = ops.now();
    uint64_t last = first;
    for (uint64_t& interval : intervals) {
        ops.wait_refresh();
        const uint64_t now = ops.now();
        interval = now - last;
        last = now;
    }
    const uint32_t measured = measured_refresh_millihertz(tps, pacer_trial_refreshes - 1, last - first);
    const uint32_t k = display_lock_refreshes(measured);
    if (k == 0 || !display_wait_trusted(intervals, pacer_trial_refreshes - 1,
                                        display_refresh_ticks(tps, pacer.refresh_millihertz))) {
        ops.set_display_wait(0);
        return;
    }
    pacer.mode = pacer_mode::display_lock;
    pacer.lock.refreshes = k;
    pacer.lock.refresh_ticks = (last - first) / (pacer_trial_refreshes - 1);
    pacer.lock.last_shown = last;
    ++pacer.locks_taken;
}

// Judges the display, then the clock starts from now: the pacer's start, and
// again whenever the display's rate changes.
void start_on_display(frame_pacer& pacer) {
    judge_display(pacer);
    pacer.begun = pacer.ops->now();
    frame_clock_resync(pacer.clock, pacer.begun);
}

void record(frame_pacer& pacer, uint64_t shown) {
    present_log* log = pacer.log;
    if (!log) return;
    if (log->count == present_log_capacity) {
        if (log->unrecorded < UINT32_MAX) ++log->unrecorded;
        return;
    }
    log->begun[log->count] = pacer.begun;
    log->shown[log->count] = shown;
    ++log->count;
}

// One frame per k refreshes; the waits' intervals are judged every window,
// and the lock dropped when they no longer keep time.
void next_locked(frame_pacer& pacer) {
    const pacing_ops& ops = *pacer.ops;
    display_lock_state& lock = pacer.lock;
    const uint64_t frame_ticks = lock.refresh_ticks * lock.refreshes;
    // Never sooner than half a refresh before the frame is due, whatever the
    // waits do until they are judged.
    const uint64_t earliest = lock.last_shown + frame_ticks - lock.refresh_ticks / 2;
    ops.wait_refresh();
    record(pacer, ops.now());
    for (uint32_t i = 1; i < lock.refreshes; ++i) ops.wait_refresh();
    ops.wait_until(earliest);
    const uint64_t now = ops.now();
    lock.intervals[lock.interval_count++] = now - lock.last_shown;
    lock.last_shown = now;
    if (lock.interval_count == pacer_lock_window) {
        lock.interval_count = 0;
        if (!display_wait_trusted(lock.intervals, pacer_lock_window, frame_ticks)) {
            ops.set_display_wait(0);
            pacer.mode = pacer_mode::clock;
            pacer.lock = display_lock_state{};
            ++pacer.locks_dropped;
        }
    }
    // The clock follows the display, ready to take over from now.
    frame_clock_resync(pacer.clock, now);
    pacer.begun = now;
}

}  // namespace

void pacer_start(frame_pacer& pacer, const pacing_ops* ops, present_log* log) {
    pacer = frame_pacer{};
    pacer.ops = ops;
    pacer.log = log;
    if (log) {
        log->count = 0;
        log->unrecorded = 0;
        log->intro_end = 0;
    }
    frame_clock_start(pacer.clock, ops->ticks_per_second(), ops->now());
    start_on_display(pacer);
}

void pacer_presenting(frame_pacer& pacer) {
    if (pacer.log) pacer.presenting = pacer.ops->now();
}

void pacer_next_frame(frame_pacer& pacer) {
    const pacing_ops& ops = *pacer.ops;
    const uint64_t now = ops.now();
    // Without the present's start, the frame counts as handed over now.
    const uint64_t presented = pacer.log && pacer.presenting >= pacer.begun ? pacer.presenting : now;
    if (ops.refresh_millihertz() != pacer.refresh_millihertz) {
        // Another display or mode: judged again, then the clock restarts from now.
        if (pacer.mode == pacer_mode::display_lock) ops.set_display_wait(0);
        record(pacer, presented);
        start_on_display(pacer);
        return;
    }
    if (pacer.mode == pacer_mode::display_lock) {
        next_locked(pacer);
        return;
    }
    record(pacer, presented);
    ops.wait_until(frame_clock_next(pacer.clock, now));
    pacer.begun = ops.now();
}
