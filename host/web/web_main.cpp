// The program's entry in a web page.
#include <emscripten.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "platform/platform.h"
#include "host/pacing/present_log_file.h"
#include "host/web/web_backend.h"
#include "hw/registers.h"

#ifdef ORVALIS_WEB_TEST_PROBES
// Only in the tests' build of the page (preset web-test), never shipped:
// the key register as the game sees it, the bytes of the heap in use
// (frames must not change it), and the frame clock's present log.
extern "C" EMSCRIPTEN_KEEPALIVE int web_keyinput() { return reg_load16(KEYINPUT); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_heap_in_use() { return static_cast<int>(mallinfo().uordblks); }

// The run's present log, which the program writes into the page's file
// system when it ends; the text, empty before then.
constexpr const char* probe_present_log = "/orvalis-present.log";
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_present_log() {
    static char text[512 * 1024];
    FILE* file = std::fopen(probe_present_log, "r");
    const size_t length = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
    if (file) std::fclose(file);
    text[length] = '\0';
    return text;
}
#endif

int main() {
#ifdef ORVALIS_WEB_TEST_PROBES
    setenv(present_log_variable, probe_present_log, 1);
#endif
    // Nothing asked of the show state: the page always shows its window.
    const int exit_code = run_host(nullptr, "", platform_show_default);
    web_program_ended(exit_code);
    return exit_code;
}
