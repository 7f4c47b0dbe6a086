// The picture's place and the window's size at start, on every host.
//
// Where the 240 x 160 picture goes on a whole screen (fullscreen, on every
// host): 3:2, centred on black bars, in the largest whole multiple of
// 240 x 160 that fits, so every game pixel is an even square block; unless
// that multiple would leave the picture much smaller than a plain 3:2 fit,
// where the fit wins. In a window the picture fills the client area instead.
#pragma once

#include "hw/regions.h"

struct picture_rect {
    int x, y, width, height;
};

// A whole multiple is taken while it is at least this share of the height
// (in percent) that a plain 3:2 fit of the same screen would have.
constexpr int whole_multiple_min_percent = 85;

constexpr picture_rect fullscreen_picture(int area_width, int area_height) {
    if (area_width <= 0 || area_height <= 0) return {0, 0, 0, 0};
    // The plain fit: the whole width or the whole height, at 3:2.
    int fit_width = area_width;
    int fit_height = static_cast<int>(static_cast<long long>(area_width) * screen_height / screen_width);
    if (fit_height > area_height) {
        fit_height = area_height;
        fit_width = static_cast<int>(static_cast<long long>(area_height) * screen_width / screen_height);
    }
    const int multiple = area_width / screen_width < area_height / screen_height
                             ? area_width / screen_width
                             : area_height / screen_height;
    int width = fit_width;
    int height = fit_height;
    if (multiple > 0 && static_cast<long long>(multiple) * screen_height * 100 >=
                            static_cast<long long>(fit_height) * whole_multiple_min_percent) {
        width = multiple * screen_width;
        height = multiple * screen_height;
    }
    return {(area_width - width) / 2, (area_height - height) / 2, width, height};
}

// The client area a window starts with: `wanted` (960 x 640 at the desktop's
// scale) where the window around it, frame_width x frame_height more, fits
// the work area; else the largest whole multiple of 240 x 160 whose window
// fits, so that game pixels stay even blocks; never under 240 x 160.
struct client_extent {
    int width, height;
};
constexpr client_extent start_client_area(int wanted_width, int wanted_height, int frame_width,
                                          int frame_height, int area_width, int area_height) {
    if (wanted_width + frame_width <= area_width && wanted_height + frame_height <= area_height)
        return {wanted_width, wanted_height};
    const int across = (area_width - frame_width) / screen_width;
    const int down = (area_height - frame_height) / screen_height;
    const int multiple = across < down ? across : down;
    return multiple < 1 ? client_extent{screen_width, screen_height}
                        : client_extent{multiple * screen_width, multiple * screen_height};
}

// Where a window of `outer` length starts along an area: centred, and never
// before the area's start (a window larger than the area keeps its top and
// left edges, with the title bar and the close button, on it).
constexpr int start_position(int area_start, int area_length, int outer) {
    return outer < area_length ? area_start + (area_length - outer) / 2 : area_start;
}
