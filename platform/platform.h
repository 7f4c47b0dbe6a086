// The platform seam: everything a host back end supplies, and nothing else.
// The start-up order and the frame loop (host/host.cpp) are written once over
// these calls; each executable links exactly one back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/seam_facts.h"

enum class window_open_result { ok, class_failed, window_failed };
enum class message_owner { none, main_window };
enum class message_kind { error, information, plain };

// Registers the window class and creates the main window, its client area
// product_client_width x product_client_height (platform/product.h).
window_open_result platform_open_window(void* instance);
void platform_show_window(int show_command);

// The show command of a start with nothing asked for: Windows'
// SW_SHOWDEFAULT, which the hosts without show commands pass.
constexpr int platform_show_default = 10;
void platform_destroy_window();

// Handles every pending message without blocking (presenting on a paint
// request); while the window is minimised, waits for messages until it is
// back, so that nothing runs. Returns 0 when the program must quit, else 1.
int platform_drain_messages();

// Presents frame_buffer stretched over the whole client area.
void platform_present();

// Not a handheld button: the switch between the two pictures (F2, a pad's
// right stick pressed, the page's own control), reported held beside them.
// platform_picture_switch (0x8000) is written once in platform/seam.json.

// The handheld's buttons held at this moment, by the keyboard or any game
// controller: a mask of hw/keys.h's bits, 1 = held, with
// platform_picture_switch while the switch is held (bits 10-14 zero). Each
// back end maps its own keys and passes its pads through host/controller.h.
uint16_t platform_buttons_held();

// Room for the longest path a host hands over, in UTF-8: Windows' 32,767
// UTF-16 units at up to three bytes each, and the NUL.
constexpr size_t platform_path_capacity = 32767 * 3 + 1;

// The file chooser (product_chooser_title, the ROM filter first, then All
// Files, existing files only). Returns 1 with a NUL-terminated path in UTF-8,
// 0 when cancelled.
int platform_choose_file(char* path, size_t capacity);

// Opens path (UTF-8) for reading ("rb") only when it names a regular file,
// without waiting on it (a directory or a FIFO gives null). Null on any failure.
FILE* platform_open_regular_file(const char* path);

// A modal message box; returns when dismissed.
void platform_message_box(message_owner owner, const char* text, const char* caption, message_kind kind);

// SHA-1 of a block. Returns 1 with the 20-byte digest, 0 on failure.
int platform_sha1(const uint8_t* data, size_t size, uint8_t digest[20]);

// The frame clock's time: a monotonic count of ticks, and ticks per second.
uint64_t platform_ticks();
uint64_t platform_ticks_per_second();

// Returns once platform_ticks() has reached due (at once when it has passed),
// as closely as the host can manage. The headless back end never waits.
void platform_wait_until(uint64_t due);

// The refresh rate of the display that shows the window, in millihertz; 0
// where the host does not know it.
uint32_t platform_refresh_millihertz();

// Makes platform_wait_refresh wait for the display (on = 1) or return at once
// (on = 0, the start). Returns 1 where the host can wait for the display at
// all; whether it really does is measured, not assumed.
int platform_display_wait(int on);

// Shows the last presented picture and, while the display wait is on, returns
// after the display's next refresh.
void platform_wait_refresh();
