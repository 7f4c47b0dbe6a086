// The intro's backgrounds: 256 x 256 pictures of 16 colours, drawn from text
// art (stamps, skylines, colour bands), and the colour banks they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cartridge/sprite_art.h"

// The pictures: "sky" (behind the text scenes), "portal" (under the zoom),
// "castle" (scene 2), "sea" (scene 4), "tower" (scene 6, 256 tall, shown
// from its lower part up). Colour 0 is transparent; every picture is opaque
// wherever it can be seen.
const art_grid& background_picture(const std::string& name);

// The 16 colours (15-bit) of a picture's bank; entry 0 is the backdrop the
// picture's scene shows where nothing is drawn.
std::vector<uint16_t> background_colours(const std::string& name);
