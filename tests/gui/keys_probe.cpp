// The SDL2 program, printing KEYINPUT each time a frame's poll changes it
// (tests/support/key_probes.h).
//
// With --virtual-pad it also reads commands from standard input, one a line,
// at each frame, and plays them on one of SDL's virtual game controllers,
// which the back end finds and reads as it does a real one:
//   attach | detach | button N 0|1 | axis N VALUE   (SDL's button and axis numbers)
//   measure   (prints the median time of one platform_buttons_held, over 2001 calls)
// With --virtual-pad --attach-first the pad is plugged in before the window
// (and SDL's controller support) starts, and the commands after "--" are
// played on it then; with --print-guid as well, it prints the pad's GUID (for
// SDL_GAMECONTROLLERCONFIG) and ends.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_test_seam.h"
#include "platform/platform.h"
#include "tests/support/key_probes.h"

namespace {

SDL_Joystick* virtual_pad;
bool virtual_pad_wanted;

void attach() {
    if (virtual_pad) return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index >= 0) virtual_pad = SDL_JoystickOpen(index);
    std::printf("attached %s\n", virtual_pad ? "yes" : SDL_GetError());
}

void detach() {
    if (!virtual_pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(virtual_pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
        SDL_JoystickClose(virtual_pad);
        virtual_pad = nullptr;
        SDL_JoystickDetachVirtual(i);
        break;
    }
    std::printf("detached\n");
}

void run_command(const char* line) {
    int number = 0;
    int value = 0;
    if (std::strncmp(line, "measure", 7) == 0) {
        print_buttons_read_cost();
    } else if (std::strncmp(line, "attach", 6) == 0) {
        attach();
    } else if (std::strncmp(line, "detach", 6) == 0) {
        detach();
    } else if (std::sscanf(line, "button %d %d", &number, &value) == 2 && virtual_pad) {
        SDL_JoystickSetVirtualButton(virtual_pad, number, static_cast<Uint8>(value));
    } else if (std::sscanf(line, "axis %d %d", &number, &value) == 2 && virtual_pad) {
        SDL_JoystickSetVirtualAxis(virtual_pad, number, static_cast<Sint16>(value));
    }
    std::fflush(stdout);
}

// The commands that have arrived, without waiting for more.
void read_commands() {
    static char pending[4096];
    static size_t used;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        const ssize_t got = read(STDIN_FILENO, pending + used, sizeof pending - 1 - used);
        if (got <= 0) return;
        used += static_cast<size_t>(got);
        pending[used] = '\0';
        char* line = pending;
        while (char* end = std::strchr(line, '\n')) {
            *end = '\0';
            run_command(line);
            line = end + 1;
        }
        used = std::strlen(line);
        std::memmove(pending, line, used + 1);
        if (used == sizeof pending - 1) used = 0;  // a line too long to be a command
    }
}

void each_frame() {
    if (virtual_pad_wanted) read_commands();
    print_keyinput_change();
}

}  // namespace

int main(int argc, char** argv) {
    bool attach_first = false;
    bool print_guid = false;
    int first_command = argc;  // commands after "--" run once the pad is attached first
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            first_command = i + 1;
            break;
        }
        virtual_pad_wanted |= std::strcmp(argv[i], "--virtual-pad") == 0;
        attach_first |= std::strcmp(argv[i], "--attach-first") == 0;
        print_guid |= std::strcmp(argv[i], "--print-guid") == 0;
    }
    if (virtual_pad_wanted && attach_first) {
        SDL_SetMainReady();
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 1;
        attach();
        if (print_guid && virtual_pad) {
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(virtual_pad), guid, sizeof guid);
            std::printf("guid %s\n", guid);
            return 0;
        }
        for (int i = first_command; i < argc; ++i) run_command(argv[i]);
    }
    host_frame_hook = each_frame;
    const int exit_code = run_host(nullptr, "", platform_show_default);
    SDL_Quit();
    return exit_code;
}
