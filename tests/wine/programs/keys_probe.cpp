// The Windows program through its own entry (WinMain), printing KEYINPUT each
// time a frame's poll changes it (tests/support/key_probes.h). With --measure
// it first prints, on the first frame, what reading the buttons costs.
#include <windows.h>

#include <cstring>

#include "host/host_test_seam.h"
#include "tests/support/key_probes.h"

namespace {
bool measure;

void each_frame() {
    if (measure) {
        print_buttons_read_cost();
        measure = false;
    }
    print_keyinput_change();
}
}  // namespace

int main(int argc, char** argv) {
    measure = argc > 1 && std::strcmp(argv[1], "--measure") == 0;
    host_frame_hook = each_frame;
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
}
