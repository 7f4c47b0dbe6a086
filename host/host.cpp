// The program's start-up and frame loop, written once over the platform seam.
#include "host/host.h"

#include <cstring>

#include "game/game.h"
#include "host/host_test_seam.h"
#include "host/pacing/frame_pacer.h"
#include "host/pacing/present_recorder.h"
#include "hw/interrupts.h"
#include "hw/iwram_data.h"
#include "hw/keys.h"
#include "hw/regions.h"
#include "hw/registers.h"
#include "hw/transfer.h"
#include "platform/platform.h"
#include "platform/product.h"
#include "rom/rom.h"

void (*host_self_test_hook)(int test, uint8_t* destination) = nullptr;
void (*host_frame_hook)() = nullptr;

// Clears both test hooks and resets the picture and keyboard state, so each test run starts from
// the same host state as a fresh program start.
void host_reset_globals() {
    host_self_test_hook = nullptr;
    host_frame_hook = nullptr;
    picture_reset_globals();
    keyboard_reset_globals();
}

namespace {

// Reads the index-th 32-bit word in host byte order through memcpy, so the byte buffer needs no
// word alignment; callers pass indexes 0 to 3 over 16-byte buffers.
uint32_t word_at(const uint8_t* bytes, int index) {
    uint32_t value;
    std::memcpy(&value, bytes + static_cast<std::ptrdiff_t>(index) * 4, 4);
    return value;
}

void run_self_test_hook(int test, uint8_t* destination) {
    if (host_self_test_hook) host_self_test_hook(test, destination);
}

// The three checks that the simulated handheld behaves as the game expects.
// Returns 1 when all pass; otherwise shows the failing test's message.
int run_self_tests() {
    // The hook runs between this store and the read-back, so a test can change DISPCNT and make
    // the comparison fail.
    reg_store16(DISPCNT, 0x1234);
    run_self_test_hook(self_test_register, nullptr);
    if (reg_load16(DISPCNT) != 0x1234) {
        // Each test returns at its first failure, so at most one message box is shown and the
        // later tests never run.
        platform_message_box(message_owner::none, product_register_test_failed, product_self_test_caption,
                             message_kind::error);
        return 0;
    }

    static const uint32_t words[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    uint8_t source[16];
    uint8_t destination[16] = {};
    // Building the source from the words by memcpy makes its bytes the words in host order, which
    // is how word_at reads them back after the copy.
    std::memcpy(source, words, sizeof source);
    cpu_copy(source, destination, 16);
    run_self_test_hook(self_test_copy, destination);
    for (int i = 0; i < 4; ++i) {
        if (word_at(destination, i) != words[i]) {
            platform_message_box(message_owner::none, product_copy_test_failed, product_self_test_caption,
                                 message_kind::plain);
            return 0;
        }
    }

    // The fill overwrites what the copy test left in destination, so every one of the four words
    // must now read 0xCAFEBABE.
    cpu_fill32(0xCAFEBABE, destination, 16);
    run_self_test_hook(self_test_fill, destination);
    for (int i = 0; i < 4; ++i) {
        if (word_at(destination, i) != 0xCAFEBABE) {
            platform_message_box(message_owner::none, product_fill_test_failed, product_self_test_caption,
                                 message_kind::plain);
            return 0;
        }
    }
    return 1;
}

void run_imports() {
    import_sprite_half_sizes();
    import_run_record_pointers();
    import_completion_constants();
    import_save_constants();
    import_sine_table();
}

// The initialiser follows pacing_ops' field order: ticks_per_second, now, wait_until,
// refresh_millihertz, set_display_wait, wait_refresh.
const pacing_ops platform_pacing = {platform_ticks_per_second, platform_ticks,
                                    platform_wait_until,       platform_refresh_millihertz,
                                    platform_display_wait,     platform_wait_refresh};

// One pass per frame until the window system asks to quit, each frame
// beginning when the frame clock has it due.
int frame_loop() {
    frame_pacer pacer;
    // The pacer is handed whatever present log present_recorder_start returns and judges the
    // display once here, before the first pass.
    pacer_start(pacer, &platform_pacing, present_recorder_start());
    for (;;) {
        // The drain is checked before each pass; when it reports quit, the recorder is finished
        // with the pacer's figures and the process exits with 0.
        if (!platform_drain_messages()) {
            present_recorder_finish(pacer);
            return 0;
        }
        poll_keyboard();
        // The hook runs after KEYINPUT is stored and before update_key_state reads it, so it sees
        // exactly what the game will see this frame.
        if (host_frame_hook) host_frame_hook();
        update_key_state();
        check_soft_reset();
        ++iwram_data.frame_counter;
        ++iwram_data.frame_counter_16;
        game_mode_step();
        // in_frame stays 1 across the vblank step, the paint and the present, and vblank_flag is
        // cleared just before vblank_step.
        iwram_data.in_frame = 1;
        iwram_data.vblank_flag = 0;
        vblank_step();
        paint_picture();
        // The present's start is noted before platform_present, so the log can tell when a frame
        // was handed over as well as when it began.
        pacer_presenting(pacer);
        platform_present();
        iwram_data.in_frame = 0;
        present_recorder_frame(intro_has_ended());
        pacer_next_frame(pacer);
    }
}

}  // namespace

int run_host(void* instance, const char*, int show_command) {
    // The frame buffer is zeroed before the self-tests and the window.
    std::memset(frame_buffer, 0, frame_bytes);
    // A failed self-test exits with 1 before any window opens.
    if (!run_self_tests()) return 1;

    if (platform_open_window(instance) != window_open_result::ok) return 1;
    platform_show_window(show_command);

    // Without a ROM the window is closed again and the exit code is 0, not 1.
    if (!load_rom()) {
        platform_message_box(message_owner::main_window, product_no_image_text, product_no_image_caption,
                             message_kind::information);
        platform_destroy_window();
        return 0;
    }

    run_imports();
    // This single poll before the reset fills KEYINPUT, so game_reset sees the buttons held at
    // start; the loop's first pass polls again.
    poll_keyboard();
    game_reset();
    return frame_loop();
}
