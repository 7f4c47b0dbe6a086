// orvalis-pacing-report [--last N] LOG: the frame rate and its error against the
// handheld's, the intro's duration, the present intervals, hitches and
// restarts of a run's present log; then, for common displays, the share of
// frames held for an uneven number of refreshes: as the run presented them,
// with the program's pacing on that display (the run's own work times, a
// display that really waits), and the best any pacing at that rate could do.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/pacing/present_log_file.h"
#include "host/pacing/present_replay.h"
#include "hw/timing.h"

namespace {

present_log run;
present_log replayed;
uint64_t intervals[present_log_capacity];

constexpr uint32_t displays_millihertz[] = {60000, 75000, 120000, 144000, 165000, 240000};

double ms(uint64_t ticks, uint64_t ticks_per_second) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(ticks_per_second);
}

// The least-squares slope of the shown times over the frame numbers: the
// rate the frames keep, not swayed by how long the first or last one took.
double fitted_period_ms(uint64_t tps) {
    const double n = run.count;
    double mean_x = (n - 1) / 2;
    double mean_y = 0;
    for (uint32_t i = 0; i < run.count; ++i) mean_y += ms(run.shown[i] - run.shown[0], tps) / n;
    double covariance = 0;
    double variance = 0;
    for (uint32_t i = 0; i < run.count; ++i) {
        covariance += (i - mean_x) * (ms(run.shown[i] - run.shown[0], tps) - mean_y);
        variance += (i - mean_x) * (i - mean_x);
    }
    return covariance / variance;
}

// Sorts the values and prints their median, 95th and 99th percentiles and maximum.
void print_spread(const char* what, uint64_t* values, uint32_t count, uint64_t tps) {
    std::sort(values, values + count);
    auto at = [&](double share) {
        return ms(values[std::min<uint32_t>(count - 1, static_cast<uint32_t>(share * count))], tps);
    };
    std::printf("%s: p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms", what, at(0.50), at(0.95), at(0.99),
                ms(values[count - 1], tps));
}

double percent(const hold_count& holds) { return holds.frames ? 100.0 * holds.uneven / holds.frames : 0.0; }

}  // namespace

// Keeps the last `last` frames of the run (all when 0).
void keep_last(uint32_t last) {
    if (last == 0 || last >= run.count) return;
    const uint32_t dropped = run.count - last;
    std::copy(run.begun + dropped, run.begun + run.count, run.begun);
    std::copy(run.shown + dropped, run.shown + run.count, run.shown);
    run.count = last;
    run.intro_end = 0;  // the intro began before the frames kept
}

int main(int argc, char** argv) {
    uint32_t last = 0;
    const char* path = nullptr;
    int usable = 1;
    for (int i = 1; i < argc && usable; ++i) {
        if (std::strcmp(argv[i], "--last") == 0 && i + 1 < argc) {
            char* end = nullptr;
            last = static_cast<uint32_t>(std::strtoul(argv[++i], &end, 10));
            usable = *end == '\0' && last >= 3;
        } else {
            usable = path == nullptr;
            path = argv[i];
        }
    }
    if (!usable) path = nullptr;
    if (!path) {
        std::fprintf(stderr, "usage: orvalis-pacing-report [--last FRAMES (3 or more)] PRESENT_LOG\n");
        return 2;
    }
    FILE* file = std::fopen(path, "r");
    present_log_summary summary{};
    const int read = file && read_present_log(file, run, summary);
    if (file) std::fclose(file);
    if (!read || run.count < 3) {
        std::fprintf(stderr, "orvalis-pacing-report: %s is not a present log of three frames or more\n",
                     path);
        return 1;
    }
    keep_last(last);
    const uint64_t tps = summary.ticks_per_second;
    const double period = static_cast<double>(handheld_frame_cycles) / handheld_cycles_per_second * 1000.0;
    const uint32_t n = run.count;
    const double rate = 1000.0 / fitted_period_ms(tps);
    const double handheld = 1000.0 / period;
    std::printf("frames: %u, restarts: %llu, display lock taken %llu, dropped %llu\n", n,
                static_cast<unsigned long long>(summary.restarts),
                static_cast<unsigned long long>(summary.locks_taken),
                static_cast<unsigned long long>(summary.locks_dropped));
    if (summary.unrecorded)
        std::printf("the log was full after %u frames: %llu frames after them are not in it\n",
                    static_cast<unsigned>(present_log_capacity),
                    static_cast<unsigned long long>(summary.unrecorded));
    std::printf("frame rate: %.4f Hz, fitted (%+.0f ppm against the handheld's %.4f Hz)\n", rate,
                (rate / handheld - 1.0) * 1e6, handheld);
    if (run.intro_end > 1 && run.intro_end <= n) {
        const uint32_t frames = run.intro_end - 1;
        const double took = ms(run.shown[run.intro_end - 1] - run.shown[0], tps) / 1000.0;
        const double due = frames * period / 1000.0;
        std::printf("intro: %u frames in %.3f s (the handheld takes %.3f s: %+.3f %%)\n", frames, took, due,
                    (took / due - 1.0) * 100.0);
    }
    for (uint32_t i = 1; i < n; ++i) intervals[i - 1] = run.shown[i] - run.shown[i - 1];
    const uint32_t count = n - 1;
    uint32_t hitches = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (ms(intervals[i], tps) > 1.5 * period) ++hitches;
    print_spread("present interval", intervals, count, tps);
    std::printf(" (period %.3f ms)\n", period);
    // Where the spread comes from: the waits' ends, and each frame's own work.
    for (uint32_t i = 1; i < n; ++i) intervals[i - 1] = run.begun[i] - run.begun[i - 1];
    print_spread("frame start interval", intervals, count, tps);
    std::printf("\n");
    for (uint32_t i = 0; i < n; ++i) intervals[i] = run.shown[i] - std::min(run.begun[i], run.shown[i]);
    print_spread("work to present", intervals, n, tps);
    std::printf("\n");
    std::printf("hitches (over 1.5 periods): %u\n", hitches);

    // The run's shown times, in nanoseconds from its first, for the display grids.
    static uint64_t shown_ns[present_log_capacity];
    for (uint32_t i = 0; i < n; ++i)
        shown_ns[i] = static_cast<uint64_t>(static_cast<unsigned __int128>(run.shown[i] - run.shown[0]) *
                                            sim_ticks_per_second / tps);
    std::printf("uneven holds   %-14s %-20s %s\n", "as presented", "the program's pacing", "best possible");
    for (const uint32_t refresh : displays_millihertz) {
        const sim_display display{refresh, refresh, sim_wait::honest, 0, 0};
        const hold_count as_run = count_holds(shown_ns, n, display);
        const hold_count paced = replay_on_display(run, tps, display, n, replayed);
        std::printf("%3u Hz         %6.2f %%       %6.2f %%             %6.2f %%\n", refresh / 1000,
                    percent(as_run), percent(paced), best_uneven_ppm(refresh, 1) / 10000.0);
    }
    return 0;
}
