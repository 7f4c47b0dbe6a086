// The present log as a text file: what a measurement run writes at its end
// (when ORVALIS_PRESENT_LOG names a file) and the measurement tool reads.
#pragma once

#include <cstdio>

#include "host/pacing/frame_pacer.h"

// The environment variable that names the file.
constexpr const char* present_log_variable = "ORVALIS_PRESENT_LOG";

// The run's figures beside the frames, in the header line's order.
struct present_log_summary {
    uint64_t ticks_per_second;
    uint64_t restarts;
    uint64_t locks_taken;
    uint64_t locks_dropped;
    uint64_t unrecorded;  // frames after the log was full
    uint64_t intro_end;   // the first frame after the intro, 0 if it did not end
};

// Returns 1 when everything was written.
int write_present_log(FILE* file, const frame_pacer& pacer);

// Returns 1 with the log and its summary, 0 on a malformed file.
int read_present_log(FILE* file, present_log& log, present_log_summary& summary);
