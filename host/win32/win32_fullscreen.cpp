// Fullscreen for the Win32 window: a borderless popup over the monitor the
// window is on, the picture at its fullscreen shape on black bars, and the
// mouse pointer hidden while it stays still. Leaving puts the window back
// exactly where and as large as it was.
#include "host/fullscreen_keys.h"
#include "host/picture_fit.h"
#include "host/win32/win32_window.h"

namespace {
bool fullscreen;
WINDOWPLACEMENT saved_placement;
LONG_PTR saved_style;

// The pointer: hidden once it has been still for a while over the picture.
bool pointer_hidden;
DWORD pointer_moved_at;
LPARAM pointer_position = -1;

void show_pointer() {
    pointer_moved_at = GetTickCount();
    if (!pointer_hidden) return;
    pointer_hidden = false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void paint_black(HDC dc, int x, int y, int width, int height) {
    if (width > 0 && height > 0) PatBlt(dc, x, y, width, height, BLACKNESS);
}
}  // namespace

int win32_fullscreen() { return fullscreen; }

void cover_monitor(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void toggle_fullscreen(HWND window) {
    if (!fullscreen) {
        saved_placement = WINDOWPLACEMENT{};
        saved_placement.length = sizeof(saved_placement);
        if (!GetWindowPlacement(window, &saved_placement)) return;
        saved_style = GetWindowLongPtrA(window, GWL_STYLE);
        fullscreen = true;
        SetWindowLongPtrA(window, GWL_STYLE,
                          (saved_style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
        cover_monitor(window);
        show_pointer();
    } else {
        fullscreen = false;
        SetWindowLongPtrA(window, GWL_STYLE, saved_style);
        SetWindowPlacement(window, &saved_placement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        show_pointer();
    }
    InvalidateRect(window, nullptr, FALSE);
}

void leave_fullscreen(HWND window) {
    if (fullscreen) toggle_fullscreen(window);
}

void fullscreen_pointer_moved(LPARAM position) {
    // Windows also sends a move when the window changes under a still pointer.
    if (position == pointer_position) return;
    pointer_position = position;
    show_pointer();
}

int fullscreen_pointer_hidden() { return fullscreen && pointer_hidden; }

void fullscreen_frame_tick() {
    if (!fullscreen || pointer_hidden || GetTickCount() - pointer_moved_at < fullscreen_pointer_still_ms)
        return;
    pointer_hidden = true;
    POINT at;
    RECT client;
    if (main_window && GetCursorPos(&at) && ScreenToClient(main_window, &at) &&
        GetClientRect(main_window, &client) && PtInRect(&client, at)) {
        SetCursor(nullptr);
    }
}

picture_rect picture_in_client(int client_width, int client_height) {
    if (!fullscreen) return {0, 0, client_width, client_height};
    return fullscreen_picture(client_width, client_height);
}

void paint_bars(HDC dc, int client_width, int client_height, const picture_rect& picture) {
    const int right = picture.x + picture.width;
    const int bottom = picture.y + picture.height;
    paint_black(dc, 0, 0, client_width, picture.y);
    paint_black(dc, 0, bottom, client_width, client_height - bottom);
    paint_black(dc, 0, picture.y, picture.x, picture.height);
    paint_black(dc, right, picture.y, client_width - right, picture.height);
}
