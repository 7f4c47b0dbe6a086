// What the desktop back ends share about fullscreen: the pointer's hide
// delay, and the shortcut's Enter. Alt+Enter toggles fullscreen, and its
// Enter must not reach the game as Start. An Enter that goes down while Alt
// is held does not count until it has been released, whatever happens to Alt
// meanwhile; an Enter already held as Start stays Start.
#pragma once

// Over the fullscreen picture the pointer hides once it has been still this long.
constexpr unsigned fullscreen_pointer_still_ms = 1500;

struct enter_guard {
    bool was_down = false;
    bool held_back = false;
};

// Called once per key poll with the Enter keys' and the Alt keys' state;
// 1 when Enter holds the handheld's Start.
inline int enter_counts(enter_guard& guard, bool enter_down, bool alt_down) {
    if (!enter_down) {
        guard.held_back = false;
    } else if (!guard.was_down && alt_down) {
        guard.held_back = true;
    }
    guard.was_down = enter_down;
    return enter_down && !guard.held_back;
}
