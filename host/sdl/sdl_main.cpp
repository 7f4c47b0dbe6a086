// The program's entry on Linux and macOS.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "host/host.h"
#include "platform/platform.h"

int main(int, char**) {
    // Nothing asked of the show state: this back end always shows its window.
    const int exit_code = run_host(nullptr, "", platform_show_default);
    SDL_Quit();
    return exit_code;
}
