// Fullscreen for the SDL2 window: F11 and Alt+Enter toggle a borderless
// window over the desktop of its display (SDL_WINDOW_FULLSCREEN_DESKTOP), Esc
// leaves, and leaving puts the window back where and as large as it was. The
// mouse pointer is hidden over the fullscreen picture while it stays still.
#include "host/fullscreen_keys.h"
#include "host/sdl/sdl_backend.h"
#include "host/sdl/sdl_keys.h"

namespace {
bool fullscreen;
int saved_x, saved_y, saved_width, saved_height;

bool pointer_hidden;
Uint32 pointer_moved_at;

void show_pointer() {
    pointer_moved_at = SDL_GetTicks();
    if (!pointer_hidden) return;
    pointer_hidden = false;
    SDL_ShowCursor(SDL_ENABLE);
}

void set_fullscreen(bool on) {
    if (!main_window || on == fullscreen) return;
    if (on) {
        SDL_GetWindowPosition(main_window, &saved_x, &saved_y);
        SDL_GetWindowSize(main_window, &saved_width, &saved_height);
        if (SDL_SetWindowFullscreen(main_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
        fullscreen = true;
    } else {
        SDL_SetWindowFullscreen(main_window, 0);
        fullscreen = false;
        SDL_SetWindowSize(main_window, saved_width, saved_height);
        SDL_SetWindowPosition(main_window, saved_x, saved_y);
    }
    show_pointer();
}

}  // namespace

int sdl_fullscreen() { return fullscreen; }

void sdl_fullscreen_event(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        show_pointer();
        return;
    }
    if (event.type != SDL_KEYDOWN || event.key.repeat) return;
    const SDL_Keycode key = event.key.keysym.sym;
    if (sdl_is_key(key, fullscreen_toggle_key) ||
        (sdl_is_key(key, fullscreen_toggle_with_alt_key) && (event.key.keysym.mod & KMOD_ALT))) {
        set_fullscreen(!fullscreen);
    } else if (sdl_is_key(key, fullscreen_leave_key)) {
        set_fullscreen(false);
    }
}

void sdl_fullscreen_frame_tick() {
    if (!fullscreen || pointer_hidden || SDL_GetTicks() - pointer_moved_at < fullscreen_pointer_still_ms)
        return;
    pointer_hidden = true;
    SDL_ShowCursor(SDL_DISABLE);
}
