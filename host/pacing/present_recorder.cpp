// The measurement run's record, kept in place: a frame never allocates.
#include "host/pacing/present_recorder.h"

#include <cstdio>
#include <cstdlib>

#include "host/pacing/present_log_file.h"

namespace {

present_log recorded;
const char* recording_path = nullptr;

}  // namespace

present_log* present_recorder_start() {
    recording_path = std::getenv(present_log_variable);
    return recording_path ? &recorded : nullptr;
}

void present_recorder_frame(int intro_ended) {
    // The pass number (from 1) of the first frame after the intro: the frame
    // just presented, which the pacer is about to log.
    if (recording_path && !recorded.intro_end && intro_ended)
        recorded.intro_end = recorded.count + recorded.unrecorded + 1;
}

void present_recorder_finish(const frame_pacer& pacer) {
    if (!recording_path || pacer.log != &recorded) return;
    FILE* file = std::fopen(recording_path, "w");
    const int written = file && write_present_log(file, pacer);
    if (file && std::fclose(file) != 0) file = nullptr;
    if (!written || !file) std::fprintf(stderr, "cannot write the present log %s\n", recording_path);
}
