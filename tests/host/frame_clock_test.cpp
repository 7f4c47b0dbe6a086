// The frame clock's arithmetic, and the frame pacer on a simulated clock and
// display: the handheld's exact rate, the display lock where it applies and
// only where the display's waits really wait, and the restarts after a stall.
#include "host/pacing/frame_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "host/pacing/display_lock.h"
#include "host/pacing/display_wait_trust.h"
#include "host/pacing/frame_pacer.h"
#include "host/pacing/present_log_file.h"
#include "host/pacing/present_replay.h"
#include "host/pacing/simulated_display.h"
#include "host/pacing/wake_margin.h"

namespace {

using u128 = unsigned __int128;

// The handheld's period in nanoseconds, as a fraction: 280,896 x 10^9 / 2^24.
uint64_t exact_due(uint64_t start, uint64_t frame, uint64_t ticks_per_second) {
    // The due time is computed from the start each time, with one division at the end, never by
    // adding a rounded period, so no error builds up. The product needs 128 bits: a million frames
    // times 280,896 cycles times 10^9 ticks is about 2.8 x 10^20, past the 1.8 x 10^19 a uint64_t
    // holds.
    return start + static_cast<uint64_t>(static_cast<u128>(frame) * handheld_frame_cycles * ticks_per_second /
                                         handheld_cycles_per_second);
}

// frame_clock_next is fed the due time it just returned, so every call is exactly on time and any
// drift could only come from rounding.
TEST(frame_clock, due_times_stay_exact_over_a_million_frames) {
    // Nanoseconds (SDL on Linux), 10 MHz (Windows' performance counter),
    // microseconds (the page), 24 MHz (an arm64 counter).
    for (const uint64_t tps : {1000000000ull, 10000000ull, 1000000ull, 24000000ull}) {
        SCOPED_TRACE(tps);
        frame_clock clock{};
        frame_clock_start(clock, tps, 123456789);
        // Each frame starting exactly when due: no rounding ever accumulates.
        uint64_t now = 123456789;
        for (uint64_t frame = 1; frame <= 1000000; ++frame) {
            now = frame_clock_next(clock, now);
            // Stops at the first mismatch, so a drift reports one failure rather than up to a
            // million.
            if (now != exact_due(123456789, frame, tps)) {
                ADD_FAILURE() << "frame " << frame << " due at " << now;
                break;
            }
        }
        EXPECT_EQ(clock.restarts, 0u);
        // A million frames last 16,742.6 s of the handheld's time, to the tick.
        EXPECT_EQ(now - 123456789, static_cast<uint64_t>(u128{1000000} * 280896 * tps / 16777216));
    }
}

// The bound is kept on the schedule's side: two whole periods late still keeps the schedule, one
// tick more restarts it. At 10^9 ticks a second one period is about 16.74 ms.
TEST(frame_clock, starts_again_only_when_more_than_two_periods_behind) {
    const uint64_t tps = 1000000000;
    const uint64_t period = frame_clock_period(tps);
    struct row {
        uint64_t late;
        bool restarts;
    };
    for (const row r : {row{0, false}, row{period, false}, row{2 * period, false}, row{2 * period + 1, true},
                        row{5000000000ull, true}}) {
        SCOPED_TRACE(r.late);
        // Non-zero leftovers check that frame_clock_start clears both the frame count and the
        // restart count.
        frame_clock clock{7, 8, 9, 10};  // whatever a previous run left
        frame_clock_start(clock, tps, 0);
        EXPECT_EQ(clock.frame, 0u);
        EXPECT_EQ(clock.restarts, 0u);
        // The first frame's due time; each row's lateness is measured from it.
        const uint64_t due = frame_clock_due(clock, 1);
        const uint64_t next = frame_clock_next(clock, due + r.late);
        // After a restart the late call's own time becomes the due time and the next comes one
        // exact period after it; a resync moves the schedule to a new origin without adding to
        // restarts.
        if (r.restarts) {
            EXPECT_EQ(next, due + r.late) << "due at once, from now";
            EXPECT_EQ(clock.restarts, 1u);
            EXPECT_EQ(frame_clock_next(clock, next), next + exact_due(0, 1, tps)) << "then one period later";
            frame_clock_resync(clock, 77);
            EXPECT_EQ(clock.restarts, 1u) << "a resync keeps the count";
            EXPECT_EQ(frame_clock_next(clock, 77), 77 + exact_due(0, 1, tps));
        } else {
            // Within the bound the returned time is the missed due time itself, and frame 2 is due
            // where the original schedule put it.
            EXPECT_EQ(next, due) << "kept to the schedule";
            EXPECT_EQ(clock.restarts, 0u);
            EXPECT_EQ(frame_clock_next(clock, next), exact_due(0, 2, tps));
        }
    }
}

// k is returned when the rate is within half a percent of k times the handheld's 59.7275 Hz, for k
// up to 8, else 0. 60 Hz is 0.46 % above one multiple; 60.02 Hz is 0.49 % off and taken, 60.05 Hz
// 0.54 % and not; 477.82 Hz is eight times 59.7275 and locks, while 537.547 Hz would be nine and
// does not.
TEST(frame_clock, display_lock_takes_rates_within_half_a_percent_of_a_multiple) {
    struct row {
        uint32_t millihertz;
        uint32_t refreshes;
    };
    const row rows[] = {
        {60000, 1},  {59940, 1},  {59727, 1},       {120000, 2}, {119880, 2}, {240000, 4},
        {180000, 3}, {75000, 0},  {144000, 0},      {165000, 0}, {50000, 0},  {30000, 0},
        {59000, 0},  {0, 0},      {60020, 1},       {60050, 0},  // 0.49 % and 0.54 % off
        {477820, 8}, {537547, 0}, {4294967295u, 0},              // no lock past eight refreshes a frame
    };
    for (const row& r : rows) EXPECT_EQ(display_lock_refreshes(r.millihertz), r.refreshes) << r.millihertz;
}

TEST(frame_clock, waits_for_the_display_are_trusted_only_when_they_keep_its_time) {
    const uint64_t refresh = 16666667;  // 60 Hz in ns
    using intervals = std::array<uint64_t, 11>;
    // Eleven equal intervals, for the rows whose waits never vary.
    const auto steady = [](uint64_t ns) {
        intervals all;
        all.fill(ns);
        return all;
    };
    struct row {
        const char* name;
        intervals waits;
        int trusted;
    };
    // Trusted: intervals near the stated refresh with small jitter, two short first waits while a
    // queue fills, and a rate 0.1 % off the stated one. Refused: waits that return at once, a
    // steady 16 ms that is 4 % short, whole double refreshes, and a set with the right average
    // whose last five swing between 1 ms and 30 ms.
    const row rows[] = {
        {"a display's refreshes, with jitter",
         {16666667, 16700000, 16630000, 16666667, 16690000, 16650000, 16666667, 16666667, 16640000, 16680000,
          16666667},
         1},
        {"a driver's queue filling, then refreshes",
         {100000, 120000, 16666667, 16666667, 16666667, 16666667, 16666667, 16666667, 16666667, 16666667,
          16666667},
         1},
        {"59.94 Hz reported as 60", steady(16683350), 1},
        {"a wait that returns at once", steady(20000), 0},
        {"a sleep of its own 16 ms (62.5 Hz)", steady(16000000), 0},
        {"every other refresh", steady(33333333), 0},
        {"right on average, all over the place",
         {16666667, 16666667, 16666667, 16666667, 16666667, 16666667, 1000000, 30000000, 1000000, 30000000,
          1000000},
         0},
    };
    for (const row& r : rows)
        EXPECT_EQ(display_wait_trusted(r.waits.data(), r.waits.size(), refresh), r.trusted) << r.name;
    // Three intervals are refused however steady they are.
    EXPECT_EQ(display_wait_trusted(rows[0].waits.data(), 3, refresh), 0) << "too few to judge";
}

TEST(frame_clock, wake_margin_follows_the_sleeps_lateness_within_its_bounds) {
    wake_margin margin{};
    // At 10^6 ticks a second the margin is bounded to 100..2000 us and starts at 200 us.
    wake_margin_start(margin, 1000000);  // microseconds
    EXPECT_EQ(margin.least, 100u);
    EXPECT_EQ(margin.most, 2000u);
    EXPECT_EQ(margin.ticks, 200u);
    // A late wake moves the margin a quarter of the way to its target: 200 + (800 - 200) / 4 =
    // 350.
    wake_margin_update(margin, 5000, 5700);  // woke 700 us late: a quarter of the way up to 800
    EXPECT_EQ(margin.ticks, 350u);
    for (int i = 0; i < 20; ++i) wake_margin_update(margin, 5000, 5700);
    // After 21 such wakes the remaining gap is 600 x 0.75^21, under 2 us.
    EXPECT_GE(margin.ticks, 790u);
    EXPECT_LE(margin.ticks, 800u) << "never past the lateness seen";
    for (int i = 0; i < 40; ++i) wake_margin_update(margin, 5000, 9000);  // 4 ms late
    // A 4 ms lateness aims past the upper bound, which holds it at 2000 us.
    EXPECT_EQ(margin.ticks, 2000u) << "no more than 2 ms of spinning";
    for (int i = 0; i < 64; ++i) wake_margin_update(margin, 5000, 4990);  // on time: down slowly
    // On-time and early wakes lower it far more slowly than late ones raise it: 64 of them leave
    // it between 500 and 1000 us.
    EXPECT_LT(margin.ticks, 1000u);
    EXPECT_GT(margin.ticks, 500u);
    for (int i = 0; i < 2000; ++i) wake_margin_update(margin, 5000, 5000);
    // It settles near, and never below, the 100 us floor.
    EXPECT_GE(margin.ticks, 100u);
    EXPECT_LT(margin.ticks, 170u);
}

// ---- the pacer on a simulated display

constexpr uint64_t work_ns = 2000000;  // each frame's own work and present
constexpr uint32_t frames = 2000;

// The pacer's log, shared by every run in this file; each test reads a run's present times from it
// after that run's pacer_start.
present_log shown_log;

// What one run leaves: the pacer's final state, its frames' holds counted against the display, and
// the first and last present times.
struct run_result {
    frame_pacer pacer;
    hold_count holds;
    uint64_t first_shown;
    uint64_t last_shown;
};

// Runs `count` frames of work_ns each; pause_ns more before frame pause_at.
run_result run_frames(const sim_display& display, uint32_t count, uint32_t pause_at = 0,
                      uint64_t pause_ns = 0) {
    run_result result{};
    sim_reset(display, 1000000000);
    pacer_start(result.pacer, sim_ops(), &shown_log);
    for (uint32_t frame = 1; frame <= count; ++frame) {
        sim_work(work_ns);
        // pause_at defaults to 0, which no frame number reaches, so nothing pauses unless asked;
        // the pause falls after that frame's work and before its pacer call, so that frame reaches
        // the pacer late.
        if (frame == pause_at) sim_work(pause_ns);
        pacer_next_frame(result.pacer);
    }
    // Needs at least one logged present, since last_shown reads index count - 1.
    result.holds = count_holds(shown_log.shown, shown_log.count, display);
    result.first_shown = shown_log.shown[0];
    result.last_shown = shown_log.shown[shown_log.count - 1];
    return result;
}

// k while the display lock paces, else 0.
uint32_t locked_refreshes(const frame_pacer& pacer) {
    // 0 while the pacer keeps its own clock, so one comparison covers both the mode and k.
    return pacer.mode == pacer_mode::display_lock ? pacer.lock.refreshes : 0;
}

// A display whose true and reported rates agree and whose wait lasts until the refresh.
sim_display honest(uint32_t millihertz) { return {millihertz, millihertz, sim_wait::honest, 0, 777777}; }

// At 60, 59.94, 120 and 240 Hz the lock takes 1, 1, 2 and 4 refreshes a frame, never drops, and
// every frame is held exactly k refreshes.
TEST(frame_pacer, locks_to_displays_at_a_multiple_of_the_rate_without_an_uneven_hold) {
    for (const uint32_t millihertz : {60000u, 59940u, 120000u, 240000u}) {
        SCOPED_TRACE(millihertz);
        const sim_display display = honest(millihertz);
        const run_result run = run_frames(display, frames);
        const uint32_t k = display_lock_refreshes(millihertz);
        EXPECT_EQ(locked_refreshes(run.pacer), k);
        EXPECT_EQ(run.pacer.locks_dropped, 0u);
        EXPECT_EQ(run.holds.uneven, 0u);
        EXPECT_EQ(run.holds.usual, k);
        // One frame per k refreshes: the display's rate over k, exactly.
        const uint64_t first = sim_refresh_at_or_after(display, run.first_shown);
        // The first present lands on a refresh, and the last lands exactly 1,999 x k refreshes
        // after it.
        EXPECT_EQ(run.first_shown, sim_refresh_time(display, first));
        EXPECT_EQ(run.last_shown, sim_refresh_time(display, first + uint64_t{frames - 1} * k));
    }
}

// None of these displays can be locked: 75, 144 and 165 Hz are no multiple of the rate, and the
// others give no rate, no wait, a wait that returns at once, one that sleeps on its own, or a rate
// reported wrong. A sim_display's second field is the reported rate and its fourth the length of
// such a sleep.
TEST(frame_pacer, keeps_the_handhelds_exact_rate_where_the_display_cannot_carry_it) {
    struct row {
        const char* name;
        sim_display display;
    };
    const row rows[] = {
        {"75 Hz", honest(75000)},
        {"144 Hz", honest(144000)},
        {"165 Hz", honest(165000)},
        {"a rate the host does not know", {60000, 0, sim_wait::honest, 0, 0}},
        {"a display without a wait", {60000, 60000, sim_wait::none, 0, 0}},
        {"vsync that returns at once", {60000, 60000, sim_wait::instant, 0, 0}},
        {"vsync faked by a 16 ms sleep", {60000, 60000, sim_wait::own_sleep, 16000000, 0}},
        {"118 Hz reported as 119", {118000, 119000, sim_wait::honest, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const run_result run = run_frames(r.display, frames);
        EXPECT_EQ(locked_refreshes(run.pacer), 0u);
        EXPECT_EQ(sim_display_wait_on(), 0) << "the display's wait is off again";
        // Nothing restarts, and each present lands on the handheld schedule, so first to last
        // spans exactly the 1,999 periods exact_due gives.
        EXPECT_EQ(run.pacer.clock.restarts, 0u);
        // Frames shown exactly when due, frame 1 to frame 2000.
        EXPECT_EQ(run.last_shown - run.first_shown,
                  exact_due(0, frames, sim_ticks_per_second) - exact_due(0, 1, sim_ticks_per_second));
        // On the display, no worse than the best any pacing at this rate
        // gives without a wait for the display.
        const uint32_t best = best_uneven_ppm(r.display.refresh_millihertz, 0);
        // The uneven holds may exceed the best unlocked ratio only by rounding up and one more: at
        // 60 Hz, 4,562 ppm of 1,999 frames rounds up to 10, so at most 11.
        EXPECT_LE(run.holds.uneven, (uint64_t{best} * run.holds.frames + 999999) / 1000000 + 1);
    }
}

// A pause of more than two periods restarts the clock; one of exactly a period is caught up on the
// old schedule, so the frame after may follow at once; under the lock a 5 s stall restarts nothing
// and frames stay a refresh apart.
TEST(frame_pacer, starts_again_after_a_stall_without_a_burst) {
    const uint64_t period = frame_clock_period(sim_ticks_per_second);
    const uint64_t refresh = 16666667;
    struct row {
        const char* name;
        sim_display display;
        uint64_t pause;
        uint32_t restarts;
        uint64_t least_gap;  // between frames after the pause
    };
    const row rows[] = {
        {"a stall of 5 s", {60000, 0, sim_wait::none, 0, 0}, 5000000000ull, 1, period},
        {"minimised for a minute, then restored",
         {75000, 75000, sim_wait::honest, 0, 0},
         60000000000ull,
         1,
         period},
        // Kept to the schedule: the frame after comes at once, then on time.
        {"a late frame, caught up", {60000, 0, sim_wait::none, 0, 0}, period, 0, 0},
        {"a stall of 5 s under the lock", honest(60000), 5000000000ull, 0, refresh - 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // 600 frames with the pause before frame 300 reaches the pacer; shown[i] holds frame i +
        // 1, so shown[299] is the paused frame.
        const run_result run = run_frames(r.display, 600, 300, r.pause);
        EXPECT_EQ(run.pacer.clock.restarts, r.restarts);
        // No burst of frames to make up for the pause.
        for (uint32_t i = 301; i < shown_log.count; ++i)
            ASSERT_GE(shown_log.shown[i] - shown_log.shown[i - 1], r.least_gap) << "frame " << i;
        // least_gap 0 lets the caught-up row pass the gap check above; its own checks follow
        // below.
        const uint64_t resumed = shown_log.shown[300];
        const uint64_t last = shown_log.shown[599];
        // A restart starts a fresh schedule at shown[300], so the 299 gaps to shown[599] are exact
        // periods; the lock row reaches neither branch and is checked only by the lines above.
        if (r.restarts) {
            EXPECT_EQ(last - resumed, exact_due(0, 299, sim_ticks_per_second))
                << "a fresh schedule from the return";
        } else if (r.least_gap == 0) {
            EXPECT_LT(shown_log.shown[300] - shown_log.shown[299], period) << "the next frame at once";
            EXPECT_EQ(last - shown_log.shown[0], exact_due(0, 599, sim_ticks_per_second))
                << "on the old schedule";
        }
    }
}

// One pacer across three displays: it locks at 60 Hz, lets go and turns the wait off at 144 Hz,
// and locks again at two refreshes a frame at 120 Hz, so two locks have been taken.
TEST(frame_pacer, judges_the_display_again_when_it_changes_and_drops_waits_that_stop_waiting) {
    sim_reset(honest(60000), 0);
    frame_pacer pacer;
    pacer_start(pacer, sim_ops(), &shown_log);
    auto run = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            sim_work(work_ns);
            pacer_next_frame(pacer);
        }
    };
    run(100);
    EXPECT_EQ(locked_refreshes(pacer), 1u);
    sim_change_display(honest(144000));  // moved to a 144 Hz screen
    run(100);
    EXPECT_EQ(locked_refreshes(pacer), 0u);
    EXPECT_EQ(sim_display_wait_on(), 0);
    sim_change_display(honest(120000));  // and on to a 120 Hz one
    run(100);
    EXPECT_EQ(locked_refreshes(pacer), 2u);
    EXPECT_EQ(pacer.locks_taken, 2u);
    // The waits stop waiting (a compositor that stops syncing): the lock goes
    // within a window of frames, and no frame comes sooner than half a
    // refresh before it was due meanwhile.
    sim_change_display({120000, 120000, sim_wait::instant, 0, 0});
    // At 120 Hz a refresh is 8,333,333 ns and a locked frame two of them; half a refresh early and
    // one nanosecond of rounding give 16,666,666 - 4,166,666 - 1 = 12,499,999 ns as the least gap
    // allowed.
    const uint32_t before = shown_log.count;
    // pacer_lock_window frames, plus ten, give the pacer room to see that the waits no longer
    // wait.
    run(static_cast<uint32_t>(pacer_lock_window) + 10);
    EXPECT_EQ(locked_refreshes(pacer), 0u);
    EXPECT_EQ(pacer.locks_dropped, 1u);
    EXPECT_EQ(sim_display_wait_on(), 0);
    for (uint32_t i = before + 1; i < shown_log.count; ++i)
        EXPECT_GE(shown_log.shown[i] - shown_log.shown[i - 1], 2 * 8333333 - 8333333 / 2 - 1) << i;
}

// The log keeps present_log_capacity frames and counts the rest in unrecorded. Expected spans from
// begun to shown: 1.5 ms when the loop marks its present, the frame's whole 2 ms when it does not,
// and under the 60 Hz lock a refresh time at least 2 ms after begun.
TEST(frame_pacer, logs_the_presents_start_and_counts_the_frames_past_the_logs_end) {
    constexpr uint64_t before_present = 1500000;
    constexpr uint64_t present_ns = 500000;
    struct row {
        const char* name;
        sim_display display;
        int presenting;     // the loop says when its present begins
        uint64_t expected;  // shown - begun, in ns; 0: the refresh that showed it
    };
    const row rows[] = {
        {"the present's start", {75000, 75000, sim_wait::honest, 0, 0}, 1, before_present},
        {"no present's start: when the frame was done",
         {75000, 75000, sim_wait::honest, 0, 0},
         0,
         before_present + present_ns},
        {"under the display lock: the refresh", honest(60000), 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim_reset(r.display, 1000000000);
        frame_pacer pacer;
        pacer_start(pacer, sim_ops(), &shown_log);
        const uint32_t count = static_cast<uint32_t>(present_log_capacity) + 5;
        for (uint32_t frame = 0; frame < count; ++frame) {
            sim_work(before_present);
            if (r.presenting) pacer_presenting(pacer);
            sim_work(present_ns);
            pacer_next_frame(pacer);
        }
        ASSERT_EQ(shown_log.count, present_log_capacity) << "the log holds the run's first frames";
        EXPECT_EQ(shown_log.unrecorded, 5u) << "and counts the ones after them";
        // Every 997th entry samples the log across its whole length.
        for (uint32_t i = 0; i < shown_log.count; i += 997) {
            if (r.expected) {
                EXPECT_EQ(shown_log.shown[i] - shown_log.begun[i], r.expected) << i;
            } else {
                EXPECT_EQ(shown_log.shown[i],
                          sim_refresh_time(r.display, sim_refresh_at_or_after(r.display, shown_log.shown[i])))
                    << i;
                EXPECT_GE(shown_log.shown[i] - shown_log.begun[i], before_present + present_ns) << i;
            }
        }
    }
}

// ---- holds on a display, and the log's file

TEST(present_replay, holds_count_refreshes_between_frames) {
    // count_holds turns present times into refreshes held per frame: frames is the number of gaps,
    // usual the common hold, and uneven the frames held otherwise.
    const sim_display display{60000, 60000, sim_wait::honest, 0, 0};
    static uint64_t shown[200];
    struct row {
        const char* name;
        uint64_t step;        // ns between frames
        uint32_t drop_after;  // a frame shown twice as late after this one (0: none)
        uint32_t uneven;
        uint32_t usual;
    };
    const row rows[] = {
        {"60 frames a second on 60 Hz", 16666667, 0, 0, 1},
        {"30 frames a second on 60 Hz", 33333334, 0, 0, 2},
        {"one frame late", 16666667, 100, 2, 1},  // held 2, then the late one
        {"the handheld's rate on 60 Hz", 16742706, 0, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // In the late row frame 100 moves one step later, onto frame 101's time, so frame 99 is
        // held two refreshes and frame 100 none: two uneven holds.
        uint64_t t = 1000;
        for (uint32_t i = 0; i < 200; ++i) {
            shown[i] = t;
            t += r.step;
            if (r.drop_after && i == r.drop_after) shown[i] += r.step;
        }
        const hold_count holds = count_holds(shown, 200, display);
        EXPECT_EQ(holds.frames, 199u);
        EXPECT_EQ(holds.usual, r.usual);
        EXPECT_EQ(holds.uneven, r.uneven);
    }
    // Over enough frames the handheld's rate shows on a 60 Hz display: one in
    // 217 frames stays for two refreshes.
    static uint64_t many[2000];
    // 2,000 presents on the exact handheld schedule; 1,999 gaps at 4,562 ppm give 9 uneven holds.
    for (uint32_t i = 0; i < 2000; ++i) many[i] = exact_due(1000, i, sim_ticks_per_second);
    EXPECT_EQ(count_holds(many, 2000, display).uneven, 9u);
    EXPECT_EQ(best_uneven_ppm(60000, 1), 0u);
    EXPECT_EQ(best_uneven_ppm(60000, 0), 4562u);    // without the lock: the handheld's rate
    EXPECT_EQ(best_uneven_ppm(75000, 1), 255702u);  // 1.255702 refreshes a frame
    EXPECT_EQ(best_uneven_ppm(144000, 1), 410949u);
    EXPECT_EQ(best_uneven_ppm(165000, 1), 237454u);  // 2.762537: held 3, and 2 at best 23.7 %
}

// Round trip: the summary's fields, the counts, intro_end and the times, including the largest
// uint64_t, come back as written.
TEST(present_log_file, reads_back_what_it_wrote_and_refuses_what_it_did_not) {
    static present_log log;
    frame_pacer pacer{};
    pacer.log = &log;
    pacer.clock.ticks_per_second = 10000000;
    pacer.clock.restarts = 2;
    pacer.locks_taken = 4;
    pacer.locks_dropped = 3;
    log.count = 3;
    log.unrecorded = 70000;
    log.intro_end = 2;
    const uint64_t times[3][2] = {{5, 10}, {170000, 170010}, {340000, 18446744073709551615ull}};
    for (int i = 0; i < 3; ++i) {
        log.begun[i] = times[i][0];
        log.shown[i] = times[i][1];
    }
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(write_present_log(file, pacer), 1);
    std::rewind(file);
    static present_log back;
    present_log_summary summary{};
    ASSERT_EQ(read_present_log(file, back, summary), 1);
    std::fclose(file);
    EXPECT_EQ(summary.ticks_per_second, 10000000u);
    EXPECT_EQ(summary.restarts, 2u);
    EXPECT_EQ(summary.locks_taken, 4u);
    EXPECT_EQ(summary.locks_dropped, 3u);
    EXPECT_EQ(summary.unrecorded, 70000u);
    EXPECT_EQ(back.unrecorded, 70000u);
    EXPECT_EQ(back.intro_end, 2u);
    ASSERT_EQ(back.count, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.begun[i], times[i][0]);
        EXPECT_EQ(back.shown[i], times[i][1]);
    }

    // A header that reads on its own; each refused text below changes one thing against it.
    const std::string head =
        "# orvalis present log: ticks_per_second 10 restarts 0 locks 0 dropped 0 unrecorded 0";
    std::string too_many = head + " intro_end 0\n";
    for (size_t i = 0; i <= present_log_capacity; ++i) too_many += "1 2\n";
    // Refused: no text, a frame without a header, a zero tick rate, a header missing dropped or
    // unrecorded, intro_end or unrecorded of 2^32, which needs more than 32 bits, a frame line
    // with one time, a non-numeric time, and one frame more than the log can hold.
    for (const std::string& text :
         {std::string{}, std::string{"1 2\n"},
          std::string{"# orvalis present log: ticks_per_second 0 restarts 0 locks 0 dropped 0 unrecorded 0 "
                      "intro_end 0\n"},
          std::string{
              "# orvalis present log: ticks_per_second 10 restarts 0 locks 0 unrecorded 0 intro_end 0\n"},
          std::string{
              "# orvalis present log: ticks_per_second 10 restarts 0 locks 0 dropped 0 intro_end 0\n"},
          head + " intro_end 4294967296\n",
          std::string{"# orvalis present log: ticks_per_second 10 restarts 0 locks 0 dropped 0 unrecorded "
                      "4294967296 intro_end 0\n"},
          head + " intro_end 0\n1 2\n3\n", head + " intro_end 0\n1 x\n", too_many}) {
        SCOPED_TRACE(text.substr(0, 120));
        FILE* bad = std::tmpfile();
        ASSERT_NE(bad, nullptr);
        std::fputs(text.c_str(), bad);
        std::rewind(bad);
        EXPECT_EQ(read_present_log(bad, back, summary), 0);
        std::fclose(bad);
    }
    // The same header with a frame line reads.
    FILE* good = std::tmpfile();
    ASSERT_NE(good, nullptr);
    std::fputs((head + " intro_end 0\n1 2\n").c_str(), good);
    std::rewind(good);
    EXPECT_EQ(read_present_log(good, back, summary), 1);
    std::fclose(good);
}

}  // namespace
