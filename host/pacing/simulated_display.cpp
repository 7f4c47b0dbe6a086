// The simulated clock and display.
#include "host/pacing/simulated_display.h"

namespace {

// One shared state for every caller; sim_reset replaces all of it.
struct sim_state {
    sim_display display;
    uint64_t now;
    uint64_t last_wait_return;
    int wait_on;
};
sim_state sim;

uint64_t ticks_per_second() { return sim_ticks_per_second; }
uint64_t now() { return sim.now; }
// Time never moves backward: a due time already past returns at once.
void wait_until(uint64_t due) {
    if (due > sim.now) sim.now = due;
}
uint32_t refresh_millihertz() { return sim.display.reported_millihertz; }
// A display with no wait leaves wait_on as it was and reports 0.
int set_display_wait(int on) {
    if (sim.display.wait == sim_wait::none) return 0;
    sim.wait_on = on;
    return 1;
}
void wait_refresh() {
    if (!sim.wait_on) return;
    switch (sim.display.wait) {
        case sim_wait::honest:
            // The +1 moves a wait that starts exactly on a refresh to the next one rather than
            // returning at once.
            sim.now = sim_refresh_time(sim.display, sim_refresh_at_or_after(sim.display, sim.now + 1));
            break;
        case sim_wait::own_sleep:
            // Counted from the last return, so work done since then shortens the sleep.
            wait_until(sim.last_wait_return + sim.display.own_sleep_ns);
            break;
        case sim_wait::none:
        case sim_wait::instant:
            break;
    }
    sim.last_wait_return = sim.now;
}

const pacing_ops ops = {ticks_per_second, now,         wait_until, refresh_millihertz,
                        set_display_wait, wait_refresh};

}  // namespace

void sim_reset(const sim_display& display, uint64_t start_ns) {
    // The wait starts off, and the last return is the start time.
    sim = sim_state{display, start_ns, start_ns, 0};
}
const pacing_ops* sim_ops() { return &ops; }
void sim_work(uint64_t ns) { sim.now += ns; }
uint64_t sim_now() { return sim.now; }
void sim_change_display(const sim_display& display) { sim.display = display; }
int sim_display_wait_on() { return sim.wait_on; }

uint64_t sim_refresh_time(const sim_display& display, uint64_t n) {
    // n x 10^12 / mHz nanoseconds, rounded up.
    const uint64_t mhz = display.refresh_millihertz;
    const uint64_t down = scale(n, 1000000000000ULL, mhz);
    // The extra 1 rounds up: at 60000 mHz, refresh 1 is 10^12 / 60000 = 16,666,666.67 ns, stored
    // as 16,666,667 after the phase.
    return display.phase_ns + down + (n % mhz * 1000000000000ULL % mhz != 0);
}

uint64_t sim_refresh_at_or_after(const sim_display& display, uint64_t t) {
    if (t <= display.phase_ns) return 0;
    // The estimate is rounded down and never past the answer, so the loop only climbs to the first
    // refresh not before t.
    uint64_t n = scale(t - display.phase_ns, display.refresh_millihertz, 1000000000000ULL);
    while (sim_refresh_time(display, n) < t) ++n;
    return n;
}
