// How the fuzz targets spread an input over the simulated memories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Fills area with the next `take` bytes of the input, repeated, so short
// inputs still reach every byte; with no input left, area is cleared.
inline void fill_from(uint8_t* area, size_t area_size, const uint8_t*& data, size_t& size, size_t take) {
    take = take < size ? take : size;
    if (take == 0) {
        std::memset(area, 0, area_size);
        return;
    }
    for (size_t i = 0; i < area_size; ++i) area[i] = data[i % take];
    data += take;
    size -= take;
}
