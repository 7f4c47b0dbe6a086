// For tests only: a way to make the start-up self-tests fail, and a look at
// each frame of the loop. The program never sets them; they stay null.
#pragma once

#include <cstdint>

// Self-test numbers passed to the hook.
constexpr int self_test_register = 0;
constexpr int self_test_copy = 1;
constexpr int self_test_fill = 2;

// Called after each self-test's operation and before its result is checked,
// with the test's 16-byte destination (unused by the register test, which
// reads DISPCNT). A test may change what is about to be checked.
extern void (*host_self_test_hook)(int test, uint8_t* destination);

// Called in each pass of the frame loop right after the buttons are polled
// into KEYINPUT (before the game reads them): the key probes print KEYINPUT
// here, so that they test the program's own loop.
extern void (*host_frame_hook)();

// Back to program start for the host's own state: no hooks, the
// sprite-layer picture, the picture switch released.
void host_reset_globals();
void picture_reset_globals();
void keyboard_reset_globals();
