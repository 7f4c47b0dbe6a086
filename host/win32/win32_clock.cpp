// The frame clock's time and waits on Win32: the performance counter; a
// high-resolution waitable timer to just before the frame is due (Windows 10
// 1803 and later; older Windows get a 1 ms timer period and Sleep, held only
// while the program runs), by the sleeps' own measured lateness, then a short
// spin.
#include <windows.h>
// after windows.h, which it builds on
#include <mmsystem.h>

#include "host/pacing/wake_margin.h"
#include "host/win32/win32_window.h"
#include "platform/platform.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Sleep counts whole milliseconds of the 1 ms period and may wake a tick late.
constexpr LONGLONG sleep_tick_microseconds = 1000;

LARGE_INTEGER frequency;
wake_margin margin;
HANDLE timer;
int timer_tried;
int period_raised;

LONGLONG counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG microseconds(LONGLONG ticks) {
    return ticks / frequency.QuadPart * 1000000 + ticks % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

void start_timer() {
    timer_tried = 1;
    timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer && timeBeginPeriod(1) == TIMERR_NOERROR) period_raised = 1;
}

}  // namespace

uint64_t platform_ticks() { return static_cast<uint64_t>(counter()); }

uint64_t platform_ticks_per_second() {
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    return static_cast<uint64_t>(frequency.QuadPart);
}

// Sleeps to the margin before due (the sleeps' own measured lateness), then
// watches the counter.
void platform_wait_until(uint64_t due) {
    if (!timer_tried) {
        start_timer();
        wake_margin_start(margin, platform_ticks_per_second());
    }
    const LONGLONG target = static_cast<LONGLONG>(due) - static_cast<LONGLONG>(margin.ticks);
    const LONGLONG left = microseconds(target - counter());
    if (timer && left > 0) {
        LARGE_INTEGER wake;
        wake.QuadPart = -left * 10;  // relative, in 100 ns units
        if (SetWaitableTimer(timer, &wake, 0, nullptr, nullptr, FALSE)) WaitForSingleObject(timer, INFINITE);
        wake_margin_update(margin, static_cast<uint64_t>(target), static_cast<uint64_t>(counter()));
    } else if (!timer && left > sleep_tick_microseconds) {
        Sleep(static_cast<DWORD>((left - sleep_tick_microseconds) / 1000));
        wake_margin_update(margin, static_cast<uint64_t>(target), static_cast<uint64_t>(counter()));
    }
    while (counter() < static_cast<LONGLONG>(due)) YieldProcessor();
}

void win32_clock_end() {
    if (timer) CloseHandle(timer);
    if (period_raised) timeEndPeriod(1);
    timer = nullptr;
    period_raised = 0;
    timer_tried = 0;
}
