// The game's own start: reset, the per-frame game-mode step and the
// soft-reset check, as the host's frame loop calls them.
#pragma once

void game_reset();
void game_mode_step();
void check_soft_reset();

// 1 once the intro has played to its end (the picture stays black from then
// on), else 0.
int intro_has_ended();

// 1 while the boot fade or the intro plays; 0 once the intro has ended or the
// game has asked for a mode this program does not hold (a soft reset, the
// boot-time mode), where the picture stays as it is for the rest of the run.
int intro_playing();
