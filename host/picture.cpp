// The two pictures of the simulated display and which one the frame loop
// paints.
#include <cstring>

#include "host/host.h"
#include "host/host_test_seam.h"
#include "hw/regions.h"
#include "render/display.h"
#include "render/sprite_layer.h"

namespace {
picture_kind picture = picture_kind::sprite_layer;
}

void picture_reset_globals() { picture = picture_kind::sprite_layer; }

picture_kind current_picture() { return picture; }

void set_picture(picture_kind kind) { picture = kind; }

void paint_picture() {
    if (picture == picture_kind::whole_display) {
        render_display(frame_buffer);  // writes every pixel
        return;
    }
    std::memset(frame_buffer, 0, frame_bytes);
    render_sprite_layer(frame_buffer);
}
