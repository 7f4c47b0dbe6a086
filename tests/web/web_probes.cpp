// The probes of the tests' build of the page (preset web-test), linked into
// its program only, never shipped: the key register as the game sees it, the
// bytes of the heap in use (frames must not change it), and the frame
// clock's present log, which the program writes into the page's file system
// when it ends.
#include <emscripten.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "host/pacing/present_log_file.h"
#include "hw/registers.h"

namespace {

constexpr const char* probe_present_log = "/orvalis-present.log";

// Asks for the present log before main runs.
struct ask_for_present_log {
    ask_for_present_log() { setenv(present_log_variable, probe_present_log, 1); }
} asked;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_keyinput() { return reg_load16(KEYINPUT); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_heap_in_use() { return static_cast<int>(mallinfo().uordblks); }

// The present log's text; empty before the program has ended.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_present_log() {
    static char text[512 * 1024];
    FILE* file = std::fopen(probe_present_log, "r");
    const size_t length = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
    if (file) std::fclose(file);
    text[length] = '\0';
    return text;
}
