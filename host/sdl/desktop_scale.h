// The display scale a Linux desktop states for its windows, read as SDL 3
// reads it on X11: the Xft.dpi resource (96 is 100 %), else GDK_SCALE (a
// whole number), else 1.
#pragma once

// resources: the X server's resource database as text (RESOURCE_MANAGER),
// or null; gdk_scale: GDK_SCALE's value, or null. Always at least 1 and
// never absurdly large.
double x11_desktop_scale(const char* resources, const char* gdk_scale);
