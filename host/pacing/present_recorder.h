// The measurement run's recorder: when ORVALIS_PRESENT_LOG names a file, the
// pacer logs the run's presents, the recorder notes the first frame after
// the intro, and the log is written to the file when the run ends. Without
// the variable it does nothing.
#pragma once

#include "host/pacing/frame_pacer.h"

// The log to hand the pacer: null unless a file is named.
present_log* present_recorder_start();

// After each frame's present, with whether the intro has reached its end.
void present_recorder_frame(int intro_ended);

// Writes the log to the named file (a message on stderr if it cannot).
void present_recorder_finish(const frame_pacer& pacer);
