// Keyboard, file chooser, message boxes and SHA-1 on Win32.
#include <windows.h>
// after windows.h, which they build on
#include <commdlg.h>
#include <sys/stat.h>
#include <wincrypt.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/fullscreen_keys.h"
#include "host/win32/win32_keys.h"
#include "host/win32/win32_window.h"
#include "host/win32/win32_xinput.h"
#include "hw/keys.h"
#include "platform/platform.h"
#include "platform/product.h"

namespace {
// Windows' longest path, in UTF-16 units (the dialog's buffer, and the file
// functions' with the long-path prefix).
constexpr DWORD longest_path = 32767;
constexpr DWORD sha1_size = 20;
}  // namespace

#ifdef _WIN64
static_assert(sizeof(OPENFILENAMEW) == 152);
#endif

namespace {
int key_down(int virtual_key) {
    return (static_cast<unsigned short>(GetAsyncKeyState(virtual_key)) & 0x8000) != 0;
}
enter_guard fullscreen_enter;

// The ten keys' codes, worked out from the table when the program is compiled.
struct polled_key {
    int virtual_key;
    uint16_t button;
    bool alt_toggles_fullscreen;  // Alt and this key toggle fullscreen
};
constexpr auto polled_keys = [] {
    std::array<polled_key, std::size(keyboard_buttons)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) {
        const key_binding& binding = keyboard_buttons[i];
        keys[i] = {virtual_key(binding.key), binding.button,
                   binding.key.key == fullscreen_toggle_with_alt_key.key};
    }
    return keys;
}();
constexpr int picture_switch_virtual_key = virtual_key(picture_switch_key);
}  // namespace

// Each key is taken from the keyboard at this moment; the Enter of Alt+Enter
// (fullscreen) is not Start.
uint16_t platform_buttons_held() {
    uint16_t held = 0;
    // The keyboard plays only while the window has it: keys typed into
    // another program are that program's (and whatever was held counts as
    // released). Controllers play whatever has the keyboard.
    if (!main_window || GetForegroundWindow() != main_window) return xinput_buttons_held();
    for (const polled_key& k : polled_keys) {
        int down = key_down(k.virtual_key);
        // The Enter of Alt+Enter (fullscreen) does not hold Start.
        if (k.alt_toggles_fullscreen) down = enter_counts(fullscreen_enter, down, down && key_down(VK_MENU));
        if (down) held |= k.button;
    }
    if (key_down(picture_switch_virtual_key)) held |= platform_picture_switch;
    return static_cast<uint16_t>(held | xinput_buttons_held());
}

namespace {
// Pairs of a filter's name and pattern, each ended by a NUL, and one more NUL.
constexpr auto chooser_filters = join_text(product_rom_filter_name, "\0", product_rom_filter_pattern, "\0",
                                           product_all_filter_name, "\0", "*.*", "\0");

// The product's words (UTF-8) as the wide functions take them; size counts
// every unit of the text, embedded NULs included. 0 on failure.
int widen(const char* text, int size, wchar_t* wide, int room) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, wide, room);
}

wchar_t chooser_buffer[longest_path + 1];
wchar_t open_buffer[longest_path + 1];
}  // namespace

// The wide-character dialog: any path Windows can show, whatever the ANSI
// code page (Windows 7 and 8.1 have no UTF-8 one), handed over in UTF-8.
int platform_choose_file(char* path, size_t capacity) {
    static wchar_t filters[256];
    static wchar_t title[256];
    if (!widen(chooser_filters.data(), static_cast<int>(chooser_filters.size()), filters, 256) ||
        !widen(product_chooser_title, -1, title, 256))
        return 0;
    chooser_buffer[0] = L'\0';
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(OPENFILENAMEW);
    // Owned by the main window: modal over it, so that the window (and its
    // fullscreen keys) takes no input until the dialog has closed.
    dialog.hwndOwner = main_window;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chooser_buffer;
    dialog.nMaxFile = longest_path + 1;
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    static_assert((OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY) == 0x1804);
    if (!GetOpenFileNameW(&dialog)) return 0;

    // The caller's buffer must hold the whole path: a cut one is refused.
    if (!path || capacity == 0 || capacity > 0x7FFFFFFF) return 0;
    return WideCharToMultiByte(CP_UTF8, 0, chooser_buffer, -1, path, static_cast<int>(capacity), nullptr,
                               nullptr) > 0;
}

// Windows has no FIFOs to block on; a directory is refused by its type. A
// path of MAX_PATH or more takes the long-path prefix, which the file
// functions accept on every Windows (the path is a whole one from the dialog).
FILE* platform_open_regular_file(const char* path) {
    constexpr wchar_t long_prefix[] = L"\\\\?\\";
    constexpr wchar_t unc_prefix[] = L"\\\\?\\UNC";
    constexpr int prefix_room = 8;
    if (!path) return nullptr;
    wchar_t* wide = open_buffer + prefix_room;
    const int length = widen(path, -1, wide, longest_path + 1 - prefix_room);
    if (length <= 0) return nullptr;
    const bool drive = length > 3 && wide[1] == L':' && wide[2] == L'\\';
    const bool unc = length > 2 && wide[0] == L'\\' && wide[1] == L'\\' && wide[2] != L'?';
    if (length - 1 >= MAX_PATH && (drive || unc)) {
        if (drive) {
            wide -= 4;
            std::memcpy(wide, long_prefix, 4 * sizeof(wchar_t));
        } else {
            // \\server\share becomes \\?\UNC\server\share: the prefix takes one of the two backslashes.
            wide -= 6;
            std::memcpy(wide, unc_prefix, 7 * sizeof(wchar_t));
        }
    }
    struct _stat64 info;
    if (_wstat64(wide, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
    return _wfopen(wide, L"rb");
}

void platform_message_box(message_owner owner, const char* text, const char* caption, message_kind kind) {
    UINT type = MB_OK;
    if (kind == message_kind::error) type = MB_ICONERROR;
    if (kind == message_kind::information) type = MB_ICONINFORMATION;
    HWND owner_window = owner == message_owner::main_window ? main_window : nullptr;
    // The texts are UTF-8 (a path in one may be any script): the wide box
    // shows them whatever the ANSI code page.
    static wchar_t wide_text[4096];
    static wchar_t wide_caption[256];
    if (text && caption && widen(text, -1, wide_text, 4096) && widen(caption, -1, wide_caption, 256)) {
        MessageBoxW(owner_window, wide_text, wide_caption, type);
    } else {
        MessageBoxA(owner_window, text, caption, type);
    }
}

int platform_sha1(const uint8_t* data, size_t size, uint8_t digest[20]) {
    // CryptHashData takes the whole block in one call, so its size must fit a DWORD.
    if (size > 0xFFFFFFFFu || (!data && size != 0)) return 0;
    static const BYTE empty = 0;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BYTE value[sha1_size] = {};
    DWORD length = sha1_size;
    const BOOL ok = CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
                    CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) &&
                    CryptHashData(hash, data ? data : &empty, static_cast<DWORD>(size), 0) &&
                    CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0);
    if (hash) CryptDestroyHash(hash);
    if (provider) CryptReleaseContext(provider, 0);
    if (!ok || length != sha1_size) return 0;
    std::memcpy(digest, value, sha1_size);
    return 1;
}
