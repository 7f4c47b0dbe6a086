// The display scale an X11 desktop states, read from its resource database
// text and GDK_SCALE as SDL 3 reads them.
#include "host/sdl/desktop_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(desktop_scale, from_resources_and_gdk_scale) {
    const struct {
        const char* resources;
        const char* gdk_scale;
        double scale;
    } rows[] = {
        {"Xft.dpi:\t144\n", nullptr, 1.5},
        {"Xft.dpi:\t192\n", nullptr, 2.0},
        {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", nullptr, 1.25},
        {"*dpi:\t144\n", nullptr, 1.5},     // a wildcard entry counts, as for any X program
        {"Xft.dpi:\t96\n", "2", 1.0},       // the resource wins over GDK_SCALE
        {"Xcursor.size:\t24\n", "2", 2.0},  // no Xft.dpi: GDK_SCALE
        {nullptr, "3", 3.0},                // no resources at all
        {nullptr, nullptr, 1.0},
        {"Xft.dpi:\tlarge\n", nullptr, 1.0},   // unreadable: 100 %
        {"Xft.dpi:\t72\n", nullptr, 1.0},      // never smaller than the described window
        {"Xft.dpi:\t100000\n", nullptr, 8.0},  // never absurd
        {"Xft.dpi:\t-192\n", "0", 1.0},
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(x11_desktop_scale(r.resources, r.gdk_scale), r.scale)
            << (r.resources ? r.resources : "(none)")
            << " GDK_SCALE=" << (r.gdk_scale ? r.gdk_scale : "(unset)");
    }
}

}  // namespace
