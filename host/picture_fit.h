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
