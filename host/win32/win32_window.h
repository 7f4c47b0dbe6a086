// The Win32 window: its class, procedure and presentation of frame_buffer.
#pragma once

#include <windows.h>

#include "host/picture_fit.h"

// Describes frame_buffer to StretchDIBits; filled once by
// fill_presentation_header at start-up and never changed after.
extern BITMAPINFO presentation_header;
void fill_presentation_header();

// The main window while it exists, else null.
extern HWND main_window;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Stretches frame_buffer over the window's whole client area (in fullscreen,
// over its fullscreen shape, with black bars around it).
void present_frame(HWND window);

// Display scaling (win32_dpi.cpp): resizes the window so that its client area
// is client_width x client_height logical pixels at the DPI of the monitor it
// is on, with the frame measured at that DPI; WM_GETDPISCALEDSIZE's size for
// a move to another scale (1 when it was computed); WM_DPICHANGED's rectangle.
void fit_client_area_to_dpi(HWND window, LONG client_width, LONG client_height, DWORD style);
int dpi_scaled_size(HWND window, UINT new_dpi, SIZE* size);
void apply_suggested_rect(HWND window, const RECT& suggested);

// Fullscreen (win32_fullscreen.cpp): F11 and Alt+Enter toggle it, Esc leaves.
int win32_fullscreen();
void toggle_fullscreen(HWND window);
void leave_fullscreen(HWND window);
// Puts the fullscreen window over its monitor again (after a scale or display change).
void cover_monitor(HWND window);
// Where the picture goes in a client area of this size, now.
picture_rect picture_in_client(int client_width, int client_height);
// Paints the client area outside the picture black.
void paint_bars(HDC dc, int client_width, int client_height, const picture_rect& picture);
// The pointer over the fullscreen picture: shown when moved, hidden once still.
void fullscreen_pointer_moved(LPARAM position);
int fullscreen_pointer_hidden();
void fullscreen_frame_tick();

// The frame clock (win32_clock.cpp): gives back its timer, and the 1 ms timer
// period where older Windows needed it.
void win32_clock_end();
// The display (win32_display.cpp): the displays or their composition changed,
// so the refresh rate is asked again; the window moved, which asks it again
// when the move took it to another monitor.
void win32_displays_changed();
void win32_window_moved(HWND window);
