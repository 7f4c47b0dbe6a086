// The game's own start: reset, the per-frame game-mode step and the
// soft-reset check, as the host's frame loop calls them.
#pragma once

void game_reset();
void game_mode_step();
void check_soft_reset();

// 1 once the intro has played to its end (the picture stays black from then
// on until a soft reset starts the game over), else 0.
int intro_has_ended();
