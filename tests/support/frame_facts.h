// What the end-to-end tests note of a presented frame: whether any pixel is
// lit, and a digest (FNV-1a 64 over the pixels) to compare frames by.
#pragma once

#include <cstdint>

#include "hw/regions.h"

struct frame_facts {
    bool lit;
    uint64_t digest;
};

inline frame_facts facts_of_frame_buffer() {
    frame_facts facts{false, 1469598103934665603ull};
    for (uint32_t p : frame_buffer) {
        facts.lit = facts.lit || p != 0;
        facts.digest = (facts.digest ^ p) * 1099511628211ull;
    }
    return facts;
}
