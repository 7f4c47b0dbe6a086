// The desktop's display scale on X11, from the resource database with Xlib's
// own parser (so wildcard entries such as "*dpi" count as X programs count them).
#include <SDL.h>

#include "host/sdl/sdl_backend.h"

#ifdef ORVALIS_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// after Xlib.h, which it builds on
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>

#include "host/sdl/desktop_scale.h"

namespace {
constexpr double dpi_at_100_percent = 96.0;
constexpr double largest_scale = 8.0;

double xft_dpi(const char* resources) {
    if (!resources) return 0.0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0.0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0.0;
    if (XrmGetResource(database, "Xft.dpi", "String", &type, &value) && value.addr && type &&
        std::strcmp(type, "String") == 0) {
        dpi = std::strtod(value.addr, nullptr);
    }
    XrmDestroyDatabase(database);
    return dpi;
}
}  // namespace

double x11_desktop_scale(const char* resources, const char* gdk_scale) {
    double scale = xft_dpi(resources) / dpi_at_100_percent;
    if (!(scale > 0.0) && gdk_scale) scale = static_cast<double>(std::atoi(gdk_scale));
    if (!(scale >= 1.0)) return 1.0;  // also a NaN; the desktop never asks for smaller than 100 %
    return scale > largest_scale ? largest_scale : scale;
}

double sdl_desktop_scale(SDL_Window* window) {
    // On Wayland (and macOS) SDL's high-DPI windows carry the scale themselves.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1.0;
    return x11_desktop_scale(XResourceManagerString(info.info.x11.display), SDL_getenv("GDK_SCALE"));
}
#else
double sdl_desktop_scale(SDL_Window*) { return 1.0; }
#endif
