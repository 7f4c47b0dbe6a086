// The frame clock's time and sleeps on SDL2: the performance counter, and an
// absolute sleep of the monotonic clock to just before the frame is due (by
// the sleeps' own measured lateness), then a short spin.
#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "host/pacing/wake_margin.h"
#include "platform/platform.h"

namespace {

wake_margin margin;

// Sleeps for about `ticks` of the performance counter.
void sleep_ticks(uint64_t ticks) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t nanoseconds = ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
#ifdef TIMER_ABSTIME
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    const uint64_t total = static_cast<uint64_t>(wake.tv_nsec) + nanoseconds;
    wake.tv_sec += static_cast<time_t>(total / 1000000000);
    wake.tv_nsec = static_cast<long>(total % 1000000000);
    // An absolute wake time: a signal that cuts the sleep short changes nothing.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
#else
    SDL_Delay(static_cast<Uint32>(nanoseconds / 1000000));
#endif
}

}  // namespace

uint64_t platform_ticks() { return SDL_GetPerformanceCounter(); }
uint64_t platform_ticks_per_second() { return SDL_GetPerformanceFrequency(); }

// Sleeps to the margin before due, then watches the counter.
void platform_wait_until(uint64_t due) {
    if (margin.most == 0) wake_margin_start(margin, SDL_GetPerformanceFrequency());
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now + margin.ticks < due) {
        const uint64_t target = due - margin.ticks;
        sleep_ticks(target - now);
        wake_margin_update(margin, target, SDL_GetPerformanceCounter());
    }
    while (SDL_GetPerformanceCounter() < due) {
    }
}
