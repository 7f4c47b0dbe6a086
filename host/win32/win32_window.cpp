// The main window, its messages and the presentation of frame_buffer.
#include "host/win32/win32_window.h"

#include "host/win32/win32_keys.h"
#include "hw/regions.h"
#include "platform/platform.h"
#include "platform/product.h"

BITMAPINFO presentation_header;
HWND main_window;

namespace {
constexpr const char* window_class_name = product_window_class;
constexpr const char* window_title = product_window_title;
constexpr LONG client_width = product_client_width;
constexpr LONG client_height = product_client_height;
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
static_assert(WS_OVERLAPPEDWINDOW == 0x00CF0000);
}  // namespace

void fill_presentation_header() {
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = screen_width;
    header.bmiHeader.biHeight = -screen_height;  // top row first
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    presentation_header = header;
}
static_assert(sizeof(BITMAPINFOHEADER) == 40);

void present_frame(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    if (!dc) return;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const picture_rect picture = picture_in_client(width, height);
    // Nearest-neighbour scaling keeps the colours exact when the window is
    // smaller than the picture (the default mode darkens them).
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, picture.x, picture.y, picture.width, picture.height, 0, 0, screen_width, screen_height,
                  frame_buffer, &presentation_header, DIB_RGB_COLORS, SRCCOPY);
    if (picture.width != width || picture.height != height) paint_bars(dc, width, height, picture);
    ReleaseDC(window, dc);
}

namespace {
constexpr LPARAM alt_held = LPARAM{1} << 29;      // a key message's context code
constexpr LPARAM already_down = LPARAM{1} << 30;  // an auto-repeat

// The fullscreen keys; 1 when the message was one of them.
int fullscreen_key(HWND window, UINT message, WPARAM key, LPARAM flags) {
    constexpr int toggle = virtual_key(fullscreen_toggle_key);
    constexpr int toggle_with_alt = virtual_key(fullscreen_toggle_with_alt_key);
    constexpr int leave = virtual_key(fullscreen_leave_key);
    const int code = static_cast<int>(key);
    if (code == toggle || (message == WM_SYSKEYDOWN && code == toggle_with_alt && (flags & alt_held))) {
        if (!(flags & already_down)) toggle_fullscreen(window);
        return 1;
    }
    if (code == leave && win32_fullscreen()) {
        leave_fullscreen(window);
        return 1;
    }
    return 0;
}

// The icon at both the sizes Windows shows it (the taskbar's and Alt+Tab's,
// the title bar's), each drawn at its own size from the resource. Shared
// icons of the system's sizes: Windows frees them, the program does not.
void set_window_icons(HWND window, HINSTANCE instance) {
    const struct {
        WPARAM which;
        int width_metric, height_metric;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& size : sizes) {
        HANDLE icon =
            LoadImageA(instance, MAKEINTRESOURCEA(ORVALIS_ICON_RESOURCE), IMAGE_ICON,
                       GetSystemMetrics(size.width_metric), GetSystemMetrics(size.height_metric), LR_SHARED);
        if (icon) SendMessageA(window, WM_SETICON, size.which, reinterpret_cast<LPARAM>(icon));
    }
}
}  // namespace

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            present_frame(window);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the picture and its bars cover the whole client area
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (fullscreen_key(window, message, wparam, lparam)) return 0;
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_SYSCHAR:
            // Alt+Enter's character: taken, so that no menu is looked for and nothing beeps.
            if (wparam == VK_RETURN) return 0;
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_SYSCOMMAND:
            // Alt or F10 alone would put the window in menu mode, a loop of
            // Windows' own in which no frame runs; as in games, they do
            // nothing. Alt+Space and the mouse still open the system menu.
            if ((wparam & 0xFFF0) == SC_KEYMENU && lparam == 0) return 0;
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_MOUSEMOVE:
            fullscreen_pointer_moved(lparam);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT && fullscreen_pointer_hidden()) {
                SetCursor(nullptr);
                return TRUE;
            }
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_GETDPISCALEDSIZE:  // about to move to a monitor of another scale
            if (win32_fullscreen()) return FALSE;
            return dpi_scaled_size(window, static_cast<UINT>(wparam), reinterpret_cast<SIZE*>(lparam));
        case WM_DPICHANGED:  // moved to a monitor of another scale
            if (win32_fullscreen()) {
                cover_monitor(window);
            } else {
                apply_suggested_rect(window, *reinterpret_cast<const RECT*>(lparam));
            }
            return 0;
        case WM_WINDOWPOSCHANGED:  // moved, perhaps to another monitor
            win32_window_moved(window);
            return DefWindowProcA(window, message, wparam, lparam);
        case WM_DISPLAYCHANGE:
            win32_displays_changed();
            if (win32_fullscreen()) cover_monitor(window);
            return 0;
        case WM_DWMCOMPOSITIONCHANGED:
            win32_displays_changed();
            return 0;
        case WM_DESTROY:
            if (window == main_window) main_window = nullptr;
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

window_open_result platform_open_window(void* instance) {
    WNDCLASSA window_class{};
    window_class.style = 0;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = static_cast<HINSTANCE>(instance);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconA(window_class.hInstance, MAKEINTRESOURCEA(ORVALIS_ICON_RESOURCE));
    window_class.lpszClassName = window_class_name;
    if (!RegisterClassA(&window_class)) return window_open_result::class_failed;

    RECT frame{0, 0, client_width, client_height};
    AdjustWindowRect(&frame, window_style, FALSE);
    main_window = CreateWindowExA(0, window_class_name, window_title, window_style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, static_cast<HINSTANCE>(instance), nullptr);
    if (!main_window) return window_open_result::window_failed;
    set_window_icons(main_window, static_cast<HINSTANCE>(instance));
    fit_client_area_to_dpi(main_window, client_width, client_height, window_style);
    return window_open_result::ok;
}

static_assert(platform_show_default == SW_SHOWDEFAULT, "a plain start's show command is Windows' own");

void platform_show_window(int show_command) {
    if (main_window) ShowWindow(main_window, show_command);
}

void platform_destroy_window() {
    if (main_window) DestroyWindow(main_window);
    main_window = nullptr;
}

int platform_drain_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return 0;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Minimised, nothing runs: the messages are waited for until the window
    // is back (or closed); the frame clock then starts again from now.
    while (main_window && IsIconic(main_window)) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) return 0;  // WM_QUIT
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 1;
}
