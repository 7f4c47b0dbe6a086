// Opens a path as the program does: takes it from the command line as
// Unicode, converts it to UTF-8 as the program's chooser hands paths over,
// opens it with the program's own platform_open_regular_file and reads a
// byte; prints the path's length in UTF-16 units and the result.
#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include <cstdio>

#include "platform/platform.h"

namespace {
char path[platform_path_capacity];
}

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return 2;
    if (!WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, path, sizeof path, nullptr, nullptr)) return 2;
    std::printf("length %u\n", static_cast<unsigned>(lstrlenW(arguments[1])));
    FILE* file = platform_open_regular_file(path);
    const int byte = file ? std::fgetc(file) : EOF;
    std::printf("open %s, first byte %d\n", file ? "ok" : "failed", byte);
    if (file) std::fclose(file);
    return 0;
}
