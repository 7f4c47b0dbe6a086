// Whether a wait for the display really waits for it, judged from when
// consecutive waits returned.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when the intervals' median lies within 2 % of one refresh (hosts report
// whole hertz: 60 for 59.94) and three in four lie within 10 % of it; 0 with
// fewer than four intervals. Only the first 64 are judged. A wait that
// returns at once, or sleeps its own idea of a refresh (16 ms for 60 Hz), is
// not trusted.
int display_wait_trusted(const uint64_t* intervals, size_t count, uint64_t refresh_ticks);
