// The program's entry in a web page.
#include "host/host.h"
#include "host/web/web_backend.h"
#include "platform/platform.h"

int main() {
    // Nothing asked of the show state: the page always shows its window.
    const int exit_code = run_host(nullptr, "", platform_show_default);
    web_program_ended(exit_code);
    return exit_code;
}
