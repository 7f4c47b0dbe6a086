// The shape of the fullscreen picture, the Enter of Alt+Enter, and the Win32
// window's size arithmetic at a display scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/fullscreen_keys.h"
#include "host/picture_fit.h"
#include "host/win32/window_size.h"

namespace {

TEST(fullscreen_picture, screens_players_have) {
    const struct {
        int width, height;
        picture_rect expected;
    } rows[] = {
        {1920, 1080, {240, 60, 1440, 960}},   // 6 x
        {1280, 800, {40, 0, 1200, 800}},      // 5 x, no bars above or below
        {2560, 1440, {200, 0, 2160, 1440}},   // 9 x
        {3840, 2160, {360, 40, 3120, 2080}},  // 13 x
        {1366, 768, {107, 0, 1152, 768}},     // 4 x would be 640 of 768: the 3:2 fit
        {1280, 1024, {40, 112, 1200, 800}},   // wider screens' rule holds for taller ones too
        {768, 1366, {24, 443, 720, 480}},     // a portrait screen: 3 x is 480 of the fit's 512
        {240, 160, {0, 0, 240, 160}},
        {200, 100, {25, 0, 150, 100}},  // smaller than one picture: the fit
        {0, 1080, {0, 0, 0, 0}},
        {1920, -1, {0, 0, 0, 0}},
    };
    for (const auto& r : rows) {
        const picture_rect got = fullscreen_picture(r.width, r.height);
        EXPECT_EQ(got.x, r.expected.x) << r.width << "x" << r.height;
        EXPECT_EQ(got.y, r.expected.y) << r.width << "x" << r.height;
        EXPECT_EQ(got.width, r.expected.width) << r.width << "x" << r.height;
        EXPECT_EQ(got.height, r.expected.height) << r.width << "x" << r.height;
    }
}

TEST(fullscreen_picture, always_3_to_2_inside_the_screen) {
    for (int width = 1; width <= 4000; width += 37) {
        for (int height = 1; height <= 2500; height += 41) {
            const picture_rect p = fullscreen_picture(width, height);
            ASSERT_GE(p.x, 0);
            ASSERT_GE(p.y, 0);
            ASSERT_LE(p.x + p.width, width);
            ASSERT_LE(p.y + p.height, height);
            // Centred to the pixel, and 3:2 to within the pixel lost by rounding.
            ASSERT_LE(std::abs((width - p.width) - 2 * p.x), 1);
            ASSERT_LE(std::abs((height - p.height) - 2 * p.y), 1);
            ASSERT_LE(std::abs(p.width * 2 - p.height * 3), 3) << width << "x" << height;
        }
    }
}

// Enter pressed while Alt is held (the fullscreen shortcut) holds no Start
// until released; Enter held first stays Start when Alt joins it.
// The window at start: its wanted size where it fits the work area with its
// frame, else the largest whole multiple of 240 x 160 that does.
TEST(start_client_area, fits_the_work_area_in_whole_multiples) {
    struct row {
        const char* name;
        int wanted_width, wanted_height, frame_width, frame_height, area_width, area_height;
        int width, height;
    };
    const row rows[] = {
        {"100 % on 1920 x 1080", 960, 640, 16, 39, 1920, 1032, 960, 640},
        {"150 % on 1920 x 1080 (Windows 11's taskbar leaves 1008)", 1440, 960, 22, 56, 1920, 1008, 1200, 800},
        {"150 % on 1920 x 1200", 1440, 960, 22, 56, 1920, 1152, 1440, 960},
        {"144 dpi on 1366 x 768", 1440, 960, 22, 56, 1366, 728, 960, 640},
        {"192 dpi on 1366 x 768 (no frame known yet)", 1920, 1280, 0, 0, 1366, 768, 960, 640},
        {"exactly fitting", 960, 640, 10, 20, 970, 660, 960, 640},
        {"a screen smaller than one multiple", 960, 640, 10, 30, 200, 100, 240, 160},
        {"a scale below 100 %: the wanted size, not a multiple", 720, 480, 10, 30, 1920, 1080, 720, 480},
    };
    for (const row& r : rows) {
        const client_extent got = start_client_area(r.wanted_width, r.wanted_height, r.frame_width,
                                                    r.frame_height, r.area_width, r.area_height);
        EXPECT_EQ(got.width, r.width) << r.name;
        EXPECT_EQ(got.height, r.height) << r.name;
        if (r.width != screen_width) {
            EXPECT_LE(got.width + r.frame_width, r.area_width) << r.name;
            EXPECT_LE(got.height + r.frame_height, r.area_height) << r.name;
        }
    }
    EXPECT_EQ(start_position(0, 1366, 960), 203);
    EXPECT_EQ(start_position(40, 1008, 856), 116);  // below a taskbar at the top
    EXPECT_EQ(start_position(0, 768, 1280), 0) << "too tall: the top stays on the screen";
}

TEST(fullscreen_keys, enter_of_alt_enter_is_not_start) {
    struct poll {
        bool enter, alt;
        int start;
    };
    const struct {
        const char* what;
        std::vector<poll> polls;
    } rows[] = {
        {"Enter alone", {{true, false, 1}, {true, false, 1}, {false, false, 0}}},
        {"Alt+Enter, Alt released first",
         {{false, true, 0}, {true, true, 0}, {true, false, 0}, {false, false, 0}, {true, false, 1}}},
        {"Alt+Enter, Enter released first", {{true, true, 0}, {false, true, 0}, {false, false, 0}}},
        {"Enter held, then Alt", {{true, false, 1}, {true, true, 1}, {true, false, 1}}},
        {"Enter again while Alt stays", {{true, true, 0}, {false, true, 0}, {true, true, 0}}},
    };
    for (const auto& r : rows) {
        enter_guard guard;
        for (size_t i = 0; i < r.polls.size(); ++i) {
            const poll& p = r.polls[i];
            EXPECT_EQ(enter_counts(guard, p.enter, p.alt), p.start) << r.what << ", poll " << i;
        }
    }
}

// Frames as Windows 10 measures WS_OVERLAPPEDWINDOW's at each scale.
constexpr frame_insets frame_96{8, 31, 8, 8};
constexpr frame_insets frame_144{11, 45, 11, 11};
constexpr frame_insets frame_192{16, 62, 16, 16};

TEST(window_size, client_area_exact_at_each_scale) {
    const struct {
        int dpi;
        frame_insets frame;
        window_extent window;
    } rows[] = {
        {96, frame_96, {976, 679}},
        {120, {9, 39, 9, 9}, {1218, 848}},  // 1200 x 800
        {144, frame_144, {1462, 1016}},     // 1440 x 960
        {192, frame_192, {1952, 1358}},     // 1920 x 1280
    };
    for (const auto& r : rows) {
        const window_extent w =
            window_for_client(scale_to_dpi(960, r.dpi), scale_to_dpi(640, r.dpi), r.frame);
        EXPECT_EQ(w.width, r.window.width) << r.dpi;
        EXPECT_EQ(w.height, r.window.height) << r.dpi;
        EXPECT_EQ(w.width - r.frame.left - r.frame.right, 960 * r.dpi / 96) << r.dpi;
    }
}

// Moving between monitors: the client area scales exactly, the frame is the
// new monitor's own. (Windows' own linear guess, the whole 976 x 679 window
// times 1.5, would be 1464 x 1018: 962 device pixels of client height.)
TEST(window_size, move_to_another_scale) {
    const struct {
        int client_width, client_height, old_dpi, new_dpi;
        frame_insets new_frame;
        window_extent window;
    } rows[] = {
        {960, 640, 96, 144, frame_144, {1462, 1016}},
        {1440, 960, 144, 96, frame_96, {976, 679}},
        {1440, 960, 144, 192, frame_192, {1952, 1358}},
        {1001, 333, 96, 120, frame_96, {1267, 455}},  // a window the player resized: 1251 x 416
        {960, 640, 96, 96, frame_96, {976, 679}},
    };
    for (const auto& r : rows) {
        const window_extent w =
            window_at_new_dpi(r.client_width, r.client_height, r.old_dpi, r.new_dpi, r.new_frame);
        EXPECT_EQ(w.width, r.window.width) << r.client_width << " " << r.old_dpi << "->" << r.new_dpi;
        EXPECT_EQ(w.height, r.window.height) << r.client_width << " " << r.old_dpi << "->" << r.new_dpi;
    }
}

}  // namespace
