// What the key probes (Win32 and SDL2) share. Each runs the whole program
// (run_host, with the cartridge the chooser gives it) and looks at each frame
// of its loop through host_frame_hook, right after the loop has polled the
// buttons: it prints KEYINPUT (hexadecimal, one line) each time it changes,
// so that a test can press keys in the window and read back what the key
// register saw.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "hw/registers.h"
#include "platform/platform.h"

// Prints the cost of reading the buttons once (the keys and every pad), as a
// frame's poll does: the median and the slowest of 2001 reads in a row.
inline void print_buttons_read_cost() {
    static long long times[2001];
    for (long long& t : times) {
        const auto start = std::chrono::steady_clock::now();
        static_cast<void>(platform_buttons_held());
        t = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
    }
    const long long slowest = *std::max_element(times, times + 2001);
    std::nth_element(times, times + 1000, times + 2001);
    std::printf("buttons read in %lld ns (median of 2001; slowest %lld ns)\n", times[1000], slowest);
    std::fflush(stdout);
}

// Prints KEYINPUT when this frame's poll changed it (and on the first frame).
inline void print_keyinput_change() {
    static int last = -1;
    const int value = reg_load16(KEYINPUT);
    if (value == last) return;
    std::printf("KEYINPUT %04X\n", value);
    std::fflush(stdout);
    last = value;
}
