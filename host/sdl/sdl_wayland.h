// Whether a native Wayland compositor still shows the main window (its
// answers to the presents' frame callbacks); elsewhere never hidden.
#pragma once

#include <SDL.h>

#ifdef ORVALIS_WAYLAND
// Once the window exists, and ends before it is destroyed.
void sdl_wayland_start(SDL_Window* window);
void sdl_wayland_end();
// Before each present: asks for the compositor's answer to it.
void sdl_wayland_before_present();
// 1 while a present has gone unanswered for half a second.
int sdl_wayland_hidden();
#else
inline void sdl_wayland_start(SDL_Window*) {}
inline void sdl_wayland_end() {}
inline void sdl_wayland_before_present() {}
inline int sdl_wayland_hidden() { return 0; }
#endif
