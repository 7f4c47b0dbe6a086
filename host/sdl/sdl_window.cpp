// The main window, its event drain and the presentation of frame_buffer, on
// SDL2, with the display's refresh rate and its wait (vsync), which presents
// the frames while the display lock paces them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/picture_fit.h"
#include "host/sdl/sdl_backend.h"
#include "host/sdl/sdl_wayland.h"
#include "hw/regions.h"
#include "platform/platform.h"
#include "platform/product.h"

SDL_Window* main_window;

namespace {
constexpr const char* window_title = product_window_title;
constexpr int client_width = product_client_width;
constexpr int client_height = product_client_height;

SDL_Renderer* renderer;
SDL_Texture* texture;
int video_state;      // 0 not tried, 1 ready, -1 failed
int display_wait_on;  // 1 while vsync is on: the display's wait shows the frames

// 1 when the renderer is OpenGL drawn by a software rasteriser (as on a
// virtual display or a machine without a GPU driver): there SDL's own
// nearest-neighbour scaler into the window's shared-memory image costs a
// fifth of the time per frame.
int software_gl(SDL_Renderer* candidate) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(candidate, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return 0;
    using get_string_fn = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return 0;
    constexpr unsigned gl_renderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(get_string(gl_renderer));
    if (!name) return 0;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(name, software)) return 1;
    }
    return 0;
}

int is_exposure(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
}

// The application icon, 64 x 64, as the window's own (docks and task
// switchers show it).
constexpr int window_icon_size = 64;
const uint32_t window_icon_pixels[window_icon_size * window_icon_size] = {
#include "orvalis-pc-window-icon.inc"
};

void set_window_icon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(window_icon_pixels), window_icon_size, window_icon_size, 32,
        window_icon_size * static_cast<int>(sizeof window_icon_pixels[0]), SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;  // the window goes without: nothing else depends on it
    SDL_SetWindowIcon(main_window, icon);
    SDL_FreeSurface(icon);
}

// The size the window was asked for at start (the desktop's scale).
SDL_Point start_wanted;

// Once the window manager has framed the shown window: where the window with
// its frame does not fit the usable area, the size and place the start rule
// gives for that frame. (Only at start; later the user's size is kept.)
// A frame no window manager exceeds (a title bar and borders), so that the
// frame is waited for only where the window may not fit with it.
constexpr int widest_frame = 64;

// Whether the window, with a frame this wide on every side, lies inside the area.
bool inside_with_frame(const SDL_Rect& area, int top, int left, int bottom, int right) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(main_window, &x, &y);
    SDL_GetWindowSize(main_window, &width, &height);
    return x - left >= area.x && y - top >= area.y && x + width + right <= area.x + area.w &&
           y + height + bottom <= area.y + area.h;
}

void fit_frame_in_usable_area() {
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(main_window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    if (inside_with_frame(usable, widest_frame, widest_frame, widest_frame, widest_frame)) return;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // The frame's extents arrive as a property change shortly after the map.
    for (int i = 0; i < 20 && SDL_GetWindowBordersSize(main_window, &top, &left, &bottom, &right) == 0 &&
                    top + left + bottom + right == 0;
         ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    if (inside_with_frame(usable, top, left, bottom, right)) return;
    const int frame_width = left + right;
    const int frame_height = top + bottom;
    const client_extent size =
        start_client_area(start_wanted.x, start_wanted.y, frame_width, frame_height, usable.w, usable.h);
    SDL_SetWindowSize(main_window, size.width, size.height);
    SDL_SetWindowPosition(main_window, start_position(usable.x, usable.w, size.width + frame_width) + left,
                          start_position(usable.y, usable.h, size.height + frame_height) + top);
}

}  // namespace

int sdl_video_ready() {
    if (video_state == 0) {
        SDL_SetMainReady();
        // The window's class on X11 and its app id on Wayland: the desktop
        // entry's name, so that a dock shows the entry's icon and name for it
        // (SDL 2 reads these from the environment; a value already set wins).
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", ORVALIS_APP_ID, 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", ORVALIS_APP_ID, 0);
        video_state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        // Without a display SDL falls back to drivers that show nothing.
        const char* driver = video_state == 1 ? SDL_GetCurrentVideoDriver() : nullptr;
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_SetError("no display available (SDL chose its %s video driver)", driver);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            video_state = -1;
        }
    }
    return video_state == 1;
}

window_open_result platform_open_window(void*) {
    if (!sdl_video_ready()) {
        std::fprintf(stderr, "%s: cannot open the window: %s\n", window_title, SDL_GetError());
        return window_open_result::window_failed;
    }
    // Nearest-neighbour stretching; no vertical-sync wait until the frame
    // clock has measured that the display's wait can be trusted.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");

    // The size at start is in the desktop's units: on a scaled desktop the
    // window is that many times larger, every game pixel an even block, as
    // long as it fits the screen's usable area (else the largest whole
    // multiple that does), centred on it. The frame is not known before the
    // window is shown; platform_show_window makes room for it.
    const double scale = sdl_desktop_scale();
    const int wanted_width = static_cast<int>(std::lround(client_width * scale));
    const int wanted_height = static_cast<int>(std::lround(client_height * scale));
    SDL_Rect usable{0, 0, wanted_width, wanted_height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, wanted_width, wanted_height};
    const client_extent size = start_client_area(wanted_width, wanted_height, 0, 0, usable.w, usable.h);
    main_window = SDL_CreateWindow(window_title, start_position(usable.x, usable.w, size.width),
                                   start_position(usable.y, usable.h, size.height), size.width, size.height,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (main_window) start_wanted = SDL_Point{wanted_width, wanted_height};
    if (main_window) set_window_icon();
    if (main_window) renderer = SDL_CreateRenderer(main_window, -1, 0);
    if (renderer && software_gl(renderer)) {
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(main_window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            // SDL's own renderer cannot draw into every window (a Wayland
            // one has no window surface for it): the software GL still can.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
            renderer = SDL_CreateRenderer(main_window, -1, 0);
        }
    }
    if (renderer) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    screen_width, screen_height);
    }
    if (!texture) {
        std::fprintf(stderr, "%s: cannot open the window: %s\n", window_title, SDL_GetError());
        platform_destroy_window();
        return window_open_result::window_failed;
    }
    sdl_map_keys();
    sdl_start_controllers();
    return window_open_result::ok;
}

void platform_show_window(int) {
    // SDL has no start-up show state to honour: the window is always shown.
    if (!main_window) return;
    SDL_ShowWindow(main_window);
    sdl_wayland_start(main_window);
    fit_frame_in_usable_area();
}

void platform_destroy_window() {
    sdl_wayland_end();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (main_window) SDL_DestroyWindow(main_window);
    texture = nullptr;
    renderer = nullptr;
    main_window = nullptr;
}

namespace {

// Draws the texture over the window (in fullscreen, at the fullscreen shape
// on black bars) and presents it.
void show_texture() {
    int width = 0;
    int height = 0;
    if (sdl_fullscreen() && SDL_GetRendererOutputSize(renderer, &width, &height) == 0) {
        const picture_rect picture = fullscreen_picture(width, height);
        const SDL_Rect destination{picture.x, picture.y, picture.width, picture.height};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &destination);
    } else {
        // A null destination is the whole output, whatever size the window has now.
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl_wayland_before_present();
    SDL_RenderPresent(renderer);
}

void upload_frame() {
    SDL_UpdateTexture(texture, nullptr, frame_buffer,
                      screen_width * static_cast<int>(sizeof(frame_buffer[0])));
}

void handle_event(const SDL_Event& event) {
    if (is_exposure(event)) sdl_present_frame();
    sdl_fullscreen_event(event);
    sdl_input_event(event);
}

int minimised() { return main_window && (SDL_GetWindowFlags(main_window) & SDL_WINDOW_MINIMIZED); }

}  // namespace

void sdl_present_frame() {
    if (!texture) return;
    upload_frame();
    show_texture();
}

int platform_drain_messages() {
    SDL_Event event;
    // SDL_PollEvent pumps the window system first, which also brings the
    // keyboard state up to date for the poll that follows.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return 0;
        handle_event(event);
    }
    // Minimised, nothing runs: the events are waited for until the window is
    // back (or closed); the frame clock then starts again from now. Out of
    // sight on native Wayland (no event says so) the same, until the
    // compositor answers the last present again.
    while (minimised()) {
        if (!SDL_WaitEvent(&event)) break;
        if (event.type == SDL_QUIT) return 0;
        handle_event(event);
    }
    while (sdl_wayland_hidden()) {
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        if (event.type == SDL_QUIT) return 0;
        handle_event(event);
    }
    sdl_events_drained();
    return 1;
}

void sdl_service_exposures() {
    if (!main_window) return;
    SDL_PumpEvents();
    SDL_Event events[16];
    int count;
    int exposed = 0;
    while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)) > 0) {
        for (int i = 0; i < count; ++i) exposed |= is_exposure(events[i]);
    }
    if (exposed) sdl_present_frame();
}

// One rule for showing frames: while the display's wait paces them (vsync
// on), the wait for the refresh presents the frame; otherwise the present does.
void platform_present() {
    sdl_fullscreen_frame_tick();
    if (!texture) return;
    upload_frame();
    if (!display_wait_on) show_texture();
}

int platform_display_wait(int on) {
    if (!renderer || SDL_RenderSetVSync(renderer, on) != 0) {
        display_wait_on = 0;
        return 0;
    }
    display_wait_on = on;
    return 1;
}

void platform_wait_refresh() {
    if (display_wait_on && texture) show_texture();
}

// The desktop mode of the display that shows most of the window; SDL looks
// it up again as the window moves, and a mode change updates it.
uint32_t platform_refresh_millihertz() {
    if (!main_window) return 0;
    const int display = SDL_GetWindowDisplayIndex(main_window);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 0;
    return static_cast<uint32_t>(mode.refresh_rate) * 1000;
}
