// The frame clock's arithmetic.
#include "host/pacing/frame_clock.h"

void frame_clock_start(frame_clock& clock, uint64_t ticks_per_second, uint64_t now) {
    // Frame and restarts both start at 0.
    clock = frame_clock{ticks_per_second, now, 0, 0};
}

void frame_clock_resync(frame_clock& clock, uint64_t now) {
    clock.start = now;
    clock.frame = 0;
}

uint64_t frame_clock_due(const frame_clock& clock, uint64_t frame) {
    // frame x cycles split into whole seconds and a remainder below one
    // second keeps every product inside 64 bits.
    const uint64_t cycles = frame * handheld_frame_cycles;
    // Example at 1,000,000,000 ticks per second: frame 60 is 16,853,760 cycles, 1 second and
    // 76,544 cycles; 76,544 x 10^9 / 16,777,216 rounds down to 4,562,377, so it is due
    // 1,004,562,377 ticks after start.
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
    // At 10^9 ticks per second a period rounds down to 16,742,706, so only a frame more than
    // 33,485,412 ticks late makes the clock restart from now, with frame back at 0.
    if (now > due && now - due > frame_clock_behind_limit * frame_clock_period(clock.ticks_per_second)) {
        frame_clock_resync(clock, now);
        ++clock.restarts;
        return now;
    }
    return due;
}
