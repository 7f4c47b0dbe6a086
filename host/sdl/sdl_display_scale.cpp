// The desktop's display scale on X11, from the resource database with Xlib's
// own parser (so wildcard entries such as "*dpi" count as X programs count them).
#include <SDL.h>

#include "host/sdl/sdl_backend.h"

#ifdef ORVALIS_X11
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

double sdl_desktop_scale() {
    // On Wayland (and macOS) SDL's high-DPI windows carry the scale themselves.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return 1.0;
    // A connection of its own: the window, made at this scale, does not exist yet.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1.0;
    const double scale = x11_desktop_scale(XResourceManagerString(display), SDL_getenv("GDK_SCALE"));
    XCloseDisplay(display);
    return scale;
}
#else
double sdl_desktop_scale() { return 1.0; }
#endif
