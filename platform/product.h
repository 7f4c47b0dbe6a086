// The product's own words and sizes: the window's title, class and starting
// size, the chooser's title and filters, and the texts and captions of every
// message the program shows (two are formats: the loader's path, and the
// sizes found and expected). They are written once, in product_words.json,
// which the build turns into product_words.h for the program and into the
// files it generates (the web page), and which the GUI, Wine and browser
// tests load themselves. Every back end, the core and the tests take them
// from there.
#pragma once

#include <array>
#include <cstddef>

#include "platform/product_words.h"

// Joins texts at compile time into one NUL-terminated array, so that a back
// end can build its own form of these words (a command-line option, a
// dialog's filter list) without typing them again.
template <size_t... n>
constexpr std::array<char, (n + ...) - sizeof...(n) + 1> join_text(const char (&... parts)[n]) {
    std::array<char, (n + ...) - sizeof...(n) + 1> joined{};
    size_t at = 0;
    const auto append = [&](const char* part, size_t size) {
        for (size_t i = 0; i + 1 < size; ++i) joined[at++] = part[i];
    };
    (append(parts, n), ...);
    joined[at] = '\0';
    return joined;
}
