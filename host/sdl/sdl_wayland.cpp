// Whether the compositor still shows the window, on native Wayland. xdg-shell
// sends no event when a window is minimised or put out of sight (SDL 2 then
// reports nothing), but a compositor stops answering a surface's frame
// callbacks while it does not show the surface: each present asks for one,
// and an answer that does not come for half a second means hidden.
#include "host/sdl/sdl_wayland.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>

namespace {

constexpr Uint64 hidden_after_ms = 500;

wl_surface* surface;
wl_callback* pending;  // asked for with a present, not answered yet
Uint64 asked_at;

void answered(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    if (callback == pending) pending = nullptr;
}
const wl_callback_listener listener = {answered};

}  // namespace

void sdl_wayland_start(SDL_Window* window) {
    surface = nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || std::strcmp(driver, "wayland") != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        surface = info.info.wl.surface;
}

void sdl_wayland_before_present() {
    if (!surface || pending) return;
    // Part of the commit the present makes.
    pending = wl_surface_frame(surface);
    if (pending) {
        wl_callback_add_listener(pending, &listener, nullptr);
        asked_at = SDL_GetTicks64();
    }
}

int sdl_wayland_hidden() { return pending && SDL_GetTicks64() - asked_at >= hidden_after_ms; }

void sdl_wayland_end() {
    if (pending) wl_callback_destroy(pending);
    pending = nullptr;
    surface = nullptr;
}
