// Holds of frames on a display, and the pacer replayed on a simulated one.
#include "host/pacing/present_replay.h"

#include <algorithm>

#include "host/pacing/display_lock.h"
#include "hw/timing.h"

namespace {

// Holds of 16 refreshes or more all share this last histogram bucket.
constexpr uint32_t most_counted_hold = 16;

uint64_t to_ns(uint64_t ticks, uint64_t ticks_per_second) {
    return scale(ticks, sim_ticks_per_second, ticks_per_second);
}

}  // namespace

hold_count count_holds(const uint64_t* shown, size_t count, const sim_display& display) {
    hold_count result{};
    if (count < 2) return result;
    uint32_t histogram[most_counted_hold + 1] = {};
    // A frame's refresh index; holds are counted as the difference between successive frames'
    // indices.
    uint64_t appears = sim_refresh_at_or_after(display, shown[0]);
    for (size_t i = 1; i < count; ++i) {
        // The max keeps a frame that is shown earlier than its predecessor from appearing before
        // it; it gets a hold of 0, which lands in bucket 0 as never seen.
        const uint64_t next = std::max(appears, sim_refresh_at_or_after(display, shown[i]));
        ++histogram[std::min<uint64_t>(next - appears, most_counted_hold)];
        appears = next;
    }
    result.frames = static_cast<uint32_t>(count - 1);
    result.usual =
        static_cast<uint32_t>(std::max_element(histogram, histogram + most_counted_hold + 1) - histogram);
    result.uneven = result.frames - histogram[result.usual];
    return result;
}

uint32_t best_uneven_ppm(uint32_t refresh_millihertz, int display_wait) {
    // With the display wait on and the lock covering this rate, every frame can be held evenly.
    if (display_wait && display_lock_refreshes(refresh_millihertz)) return 0;
    // Refreshes per frame, in millionths: refresh x 280,896 / 16,777,216,000.
    const uint64_t ratio =
        uint64_t{refresh_millihertz} * handheld_frame_cycles * 1000 / handheld_cycles_per_second;
    // Only the part past whole refreshes matters, and the answer is its distance to the nearest
    // whole: a fraction of 4,562 gives 4,562 and one of 990,000 gives 10,000.
    const uint64_t fraction = ratio % 1000000;
    return static_cast<uint32_t>(std::min(fraction, 1000000 - fraction));
}

hold_count replay_on_display(const present_log& log, uint64_t log_ticks_per_second,
                             const sim_display& display, uint32_t frames, present_log& out) {
    // The clock restarts at 0 with the display's wait off until the pacer asks for it.
    sim_reset(display, 0);
    frame_pacer pacer;
    pacer_start(pacer, sim_ops(), &out);
    for (uint32_t frame = 0; frame < frames && log.count > 0; ++frame) {
        const uint32_t i = frame % log.count;
        // A log entry whose shown time is not after its begun time counts as no work.
        const uint64_t work = log.shown[i] > log.begun[i] ? log.shown[i] - log.begun[i] : 0;
        sim_work(to_ns(work, log_ticks_per_second));
        pacer_next_frame(pacer);
    }
    // The replayed frames are judged against the same display they were paced on.
    return count_holds(out.shown, out.count, display);
}
