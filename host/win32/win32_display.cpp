// The display on Win32: the refresh rate of the monitor that shows the window
// and DWM's wait for its next composition. One rule for showing frames: while
// the display's wait paces them, the wait draws the frame and then waits for
// DWM to compose it, so that every wait follows a present (the trial's too);
// otherwise the present draws it.
#include <windows.h>
// after windows.h, which it builds on
#include <dwmapi.h>

#include "host/win32/win32_window.h"
#include "platform/platform.h"

namespace {

int display_wait_on;
int refresh_known;
uint32_t refresh;
HMONITOR shown_on;  // the monitor the window was last seen on

// The current mode's rate of the monitor that shows most of the window (whole
// hertz: 59 or 60 for 59.94), else 0.
uint32_t monitor_millihertz() {
    if (!main_window) return 0;
    MONITORINFOEXA monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(main_window, MONITOR_DEFAULTTONEAREST), &monitor)) return 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency <= 1)
        return 0;  // 0 and 1 mean the hardware's default rate
    return mode.dmDisplayFrequency * 1000;
}

// The rate DWM composes at (the primary monitor's), else 0.
uint32_t composition_millihertz() {
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof timing;
    if (FAILED(DwmGetCompositionTimingInfo(nullptr, &timing)) || timing.rateRefresh.uiDenominator == 0)
        return 0;
    const ULONGLONG rate =
        static_cast<ULONGLONG>(timing.rateRefresh.uiNumerator) * 1000 / timing.rateRefresh.uiDenominator;
    return rate > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(rate);
}

}  // namespace

// Asked once and again after a change of the displays or a move to another
// monitor: the loop asks for it every frame.
uint32_t platform_refresh_millihertz() {
    if (refresh_known) return refresh;
    refresh_known = 1;
    refresh = monitor_millihertz();
    if (refresh == 0) refresh = composition_millihertz();
    return refresh;
}

void win32_displays_changed() { refresh_known = 0; }

void win32_window_moved(HWND window) {
    const HMONITOR now_on = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (now_on == shown_on) return;
    shown_on = now_on;
    win32_displays_changed();
}

int platform_display_wait(int on) {
    BOOL composing = FALSE;
    if (FAILED(DwmIsCompositionEnabled(&composing)) || !composing) {
        display_wait_on = 0;
        return 0;
    }
    display_wait_on = on;
    return 1;
}

void platform_present() {
    if (!main_window) return;
    fullscreen_frame_tick();
    if (!display_wait_on) present_frame(main_window);
}

// Draws the frame, then waits for DWM to compose it.
void platform_wait_refresh() {
    if (!display_wait_on) return;
    if (main_window) present_frame(main_window);
    DwmFlush();
}
