// The size arithmetic of the Win32 window at a display scale, kept free of
// Windows types so that it can be tested on any host (Wine has one DPI).
#pragma once

constexpr int default_dpi = 96;  // 100 %

// What the window's frame adds around its client area at one DPI, as
// AdjustWindowRectExForDpi measures it (left and top as positive widths).
struct frame_insets {
    int left, top, right, bottom;
};

struct window_extent {
    int width, height;
};

// A length in logical pixels (96 DPI) at dpi, rounded to the nearest device
// pixel as MulDiv rounds.
constexpr int scale_to_dpi(int length, int dpi, int from_dpi = default_dpi) {
    const long long product = static_cast<long long>(length) * dpi;
    return static_cast<int>((product + from_dpi / 2) / from_dpi);
}

// The outer size of a window whose client area is client_width x
// client_height device pixels, with the frame measured at the same DPI.
constexpr window_extent window_for_client(int client_width, int client_height, frame_insets frame) {
    return {client_width + frame.left + frame.right, client_height + frame.top + frame.bottom};
}

// WM_GETDPISCALEDSIZE: the window moves from old_dpi to new_dpi; its client
// area keeps its size in logical pixels, so it is scaled exactly, and the
// frame is the one measured at the new DPI (which does not scale linearly).
constexpr window_extent window_at_new_dpi(int client_width, int client_height, int old_dpi, int new_dpi,
                                          frame_insets new_frame) {
    if (old_dpi <= 0 || new_dpi <= 0) return window_for_client(client_width, client_height, new_frame);
    return window_for_client(scale_to_dpi(client_width, new_dpi, old_dpi),
                             scale_to_dpi(client_height, new_dpi, old_dpi), new_frame);
}
