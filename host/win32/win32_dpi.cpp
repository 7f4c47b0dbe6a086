// Display scaling: the window is per-monitor DPI aware (its manifest says
// so), so Windows does not stretch a 96-DPI bitmap of it. At start its
// client area is the product's size in logical pixels, that size times the
// DPI of the monitor it opens on / 96 in device pixels, with the frame
// measured at that DPI (not the primary monitor's), as long as the window
// fits the monitor's work area (else the largest whole multiple that does); a move to a monitor of
// another scale keeps the client area exact (WM_GETDPISCALEDSIZE) and takes
// the rectangle Windows then suggests. The newer functions are looked up at
// run time: Windows 7 and 8.1 start without them.
#include "host/picture_fit.h"
#include "host/win32/win32_window.h"
#include "host/win32/window_size.h"

namespace {

using get_dpi_for_window_fn = UINT(WINAPI*)(HWND);
using adjust_for_dpi_fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename F>
F user32_function(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

adjust_for_dpi_fn adjust_for_dpi() {
    static const auto function = user32_function<adjust_for_dpi_fn>("AdjustWindowRectExForDpi");
    return function;
}

// The window's DPI (Windows 10 1607 and later), else the system's.
UINT dpi_of(HWND window) {
    static const auto get_dpi_for_window = user32_function<get_dpi_for_window_fn>("GetDpiForWindow");
    if (get_dpi_for_window) {
        const UINT dpi = get_dpi_for_window(window);
        if (dpi) return dpi;
    }
    UINT dpi = default_dpi;
    if (HDC screen = GetDC(nullptr)) {
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi ? dpi : default_dpi;
}

// The frame around the client area of a window of this style at dpi.
frame_insets frame_at(DWORD style, UINT dpi) {
    RECT frame{0, 0, 0, 0};
    // Without AdjustWindowRectExForDpi the process is system-DPI aware, and
    // AdjustWindowRect measures the frame at the system's DPI, its only one.
    if (const adjust_for_dpi_fn adjust = adjust_for_dpi()) {
        adjust(&frame, style, FALSE, 0, dpi);
    } else {
        AdjustWindowRect(&frame, style, FALSE);
    }
    return {-frame.left, -frame.top, frame.right, frame.bottom};
}

}  // namespace

void fit_client_area_to_dpi(HWND window, LONG client_width, LONG client_height, DWORD style) {
    const UINT dpi = dpi_of(window);
    const int dpi_value = static_cast<int>(dpi);
    const frame_insets frame = frame_at(style, dpi);
    // Where the window at that scale, with its frame, does not fit the
    // monitor's work area (a laptop at 150 %: 1462 x 1016 over 1920 x 1008),
    // the largest whole multiple of 240 x 160 that does, wholly inside it.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{0, 0, 0x7FFF, 0x7FFF};
    if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
    const int work_width = static_cast<int>(work.right - work.left);
    const int work_height = static_cast<int>(work.bottom - work.top);
    const client_extent client =
        start_client_area(scale_to_dpi(client_width, dpi_value), scale_to_dpi(client_height, dpi_value),
                          frame.left + frame.right, frame.top + frame.bottom, work_width, work_height);
    const window_extent size = window_for_client(client.width, client.height, frame);
    RECT placed{};
    GetWindowRect(window, &placed);
    const bool inside = placed.left >= work.left && placed.top >= work.top &&
                        placed.left + size.width <= work.right && placed.top + size.height <= work.bottom;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (inside) flags |= SWP_NOMOVE;  // where Windows put it, when that is wholly on the work area
    SetWindowPos(window, nullptr, start_position(static_cast<int>(work.left), work_width, size.width),
                 start_position(static_cast<int>(work.top), work_height, size.height), size.width,
                 size.height, flags);
}

int dpi_scaled_size(HWND window, UINT new_dpi, SIZE* size) {
    RECT client;
    if (!size || !GetClientRect(window, &client)) return 0;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    const window_extent extent = window_at_new_dpi(client.right - client.left, client.bottom - client.top,
                                                   static_cast<int>(dpi_of(window)),
                                                   static_cast<int>(new_dpi), frame_at(style, new_dpi));
    size->cx = extent.width;
    size->cy = extent.height;
    return 1;
}

void apply_suggested_rect(HWND window, const RECT& suggested) {
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
