// The Windows entry: fills the presentation header, runs the program and
// gives back the frame clock's timer.
#include <windows.h>

#include "host/host.h"
#include "host/win32/win32_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    const int show_command = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

    fill_presentation_header();
    const int exit_code = run_host(instance, command_line, show_command);
    win32_clock_end();
    return exit_code;
}
