// Reports where the program's main window opened, for a test that runs both
// in one Wine desktop (where the X server sees no window of theirs): waits
// for the window, writes its outer rectangle, its client size and its
// monitor's work area to the file named on the command line, then closes the
// chooser and the notice after it, so that the program ends.
#include <windows.h>

#include <cstdio>

#include "platform/product.h"

namespace {

HWND wait_window(const char* title) {
    for (int i = 0; i < 300; ++i) {
        if (HWND window = FindWindowA(nullptr, title)) return window;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HWND main_window = wait_window(product_window_title);
    if (!main_window) return 1;
    // The chooser opens once the window stands at its start size.
    HWND chooser = wait_window(product_chooser_title);
    RECT outer{};
    RECT client{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetWindowRect(main_window, &outer);
    GetClientRect(main_window, &client);
    GetMonitorInfoA(MonitorFromWindow(main_window, MONITOR_DEFAULTTONEAREST), &monitor);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "window %ld %ld %ld %ld\nclient %ld %ld\nwork %ld %ld %ld %ld\n", outer.left, outer.top,
                 outer.right, outer.bottom, client.right, client.bottom, monitor.rcWork.left,
                 monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom);
    std::fclose(out);
    if (chooser) PostMessageA(chooser, WM_CLOSE, 0, 0);
    if (HWND notice = wait_window(product_no_image_caption)) PostMessageA(notice, WM_CLOSE, 0, 0);
    return 0;
}
