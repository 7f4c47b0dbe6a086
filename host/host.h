// The program's entry over the platform seam: self-tests, window, loader,
// boot and the frame loop.
#pragma once

// Returns the process exit code (0 or 1).
int run_host(void* instance, const char* command_line, int show_command);

// Stores the ten buttons, from the keys and any game controller, into
// KEYINPUT (active low). A press of the picture switch reported beside them
// (platform/platform.h) changes the picture instead; it never reaches KEYINPUT.
void poll_keyboard();

// The picture the frame loop paints: the sprite layer (the default at every
// start) or the whole display. Only the painting differs; the game runs the same.
enum class picture_kind { sprite_layer, whole_display };
picture_kind current_picture();
void set_picture(picture_kind kind);
// Fills frame_buffer with the current picture of the simulated display.
void paint_picture();

// The game's own answer (game/game.h), offered to the back ends: 1 while the
// intro plays, 0 once it no longer does (it has ended, or the game has asked
// for a mode this program does not hold). Either way the picture stays as it
// is for the rest of the run.
int intro_playing();
