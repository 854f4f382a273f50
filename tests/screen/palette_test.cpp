#include "frontend/veririre.h"
#include "screen/pc/term/caps.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/palette.h"
#include "tests/screen/themes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace vr::test {
namespace {


// Over the attributes the screens draw in: xterm's defaults keep enough contrast, the
// dark themes lose most of it where the dialog's text is cyan or red on blue.
TEST(palette, ThemesNearAndFarFromThePcs) {
    const struct { const char* name; const uint32_t* theme; double kept; uint8_t worst; bool far; } cases[] = {
        {"the PC's own", pc_palette, 1.0, 0, false},
        {"xterm", xterm_theme, 0.53, 0x7B, false},
        {"kitty", kitty_theme, 0.27, 0x1C, true},
        {"alacritty", alacritty_theme, 0.12, 0x1B, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t worst = 0;
        const double kept = contrast_kept(c.theme, screen_attrs, std::size(screen_attrs), &worst);
        EXPECT_NEAR(kept, c.kept, 0.005);
        if (c.kept < 1) {
            EXPECT_EQ(worst, c.worst);
        }
        EXPECT_EQ(kept < far_contrast_kept, c.far);
    }
}

// The colours to ask the terminal for are the ANSI numbers of those the attributes draw
// in: blue on grey is PC 1 on 7, ANSI 4 and 7; bright cyan is PC 11, ANSI 14.
TEST(palette, OnlyTheColoursDrawnAreAsked) {
    const uint8_t attrs[] = {0x7B, 0x1E, 0x08};
    EXPECT_EQ(colours_drawn(attrs, 2), 1u << 7 | 1u << 14 | 1u << 4 | 1u << 11);
    EXPECT_EQ(colours_drawn(attrs, 3), 1u << 7 | 1u << 14 | 1u << 4 | 1u << 11 | 1u << 0 | 1u << 8);
    EXPECT_EQ(colours_drawn(attrs, 0), 0u);
}

// The PC's colours as indexed ones: AAh is AFh in the cube, greys the ramp's nearest
// (A8h, 58h), and none of the themed sixteen.
TEST(palette, TheNearestIndexedColours) {
    const struct { uint32_t rgb; int index; } cases[] = {
        {0x000000, 16},  {0xAA0000, 124}, {0x00AA00, 34},  {0xAA5500, 130},
        {0x0000AA, 19},  {0xAA00AA, 127}, {0x00AAAA, 37},  {0xAAAAAA, 248},
        {0x555555, 240}, {0xFF5555, 203}, {0x55FF55, 83},  {0xFFFF55, 227},
        {0x5555FF, 63},  {0xFF55FF, 207}, {0x55FFFF, 87},  {0xFFFFFF, 231},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rgb);
        EXPECT_EQ(nearest_indexed(c.rgb), c.index);
    }
}

// A frame in PC colours: one sequence with both, as indexed or direct colours, and
// bright as a colour, not bold.
TEST(palette, FramesInThePcsColours) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        frame_caps c{};
        c.cup = [](int r, int col) { return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H"; };
        c.cub = c.cuf = c.cuu = c.cud = [](int) { return std::string(); };
        for (int i = 0; i < 8; ++i) c.setaf[i] = "\x1b[3" + std::to_string(i) + "m";
        for (int i = 0; i < 8; ++i) c.setab[i] = "\x1b[4" + std::to_string(i) + "m";
        c.sgr0 = "\x1b[m";
        c.bold = "\x1b[1m";
        c.clear = "\x1b[H\x1b[2J";
        c.utf8 = true;
        c.ncolours = 8;
        caps_use_rgb(c, pc_palette, direct);
        ASSERT_TRUE(c.sgr_join);
        uint16_t cells[25 * 80];
        for (uint16_t& cell : cells) cell = 0x1E41;   // yellow A on blue
        frame_state f{};
        frame_forget(f);
        std::string out;
        frame_encode(f, c, frame_place{25, 80, 0, 0, 25}, cells, 0, 0, out);
        const std::string want = direct ? "\x1b[38;2;255;255;85;48;2;0;0;170m" : "\x1b[38;5;227;48;5;19m";
        EXPECT_NE(out.find(want), std::string::npos) << out.substr(0, 80);
        EXPECT_EQ(out.find("\x1b[1m"), std::string::npos);
        EXPECT_EQ(out.find(";1m"), std::string::npos);
    }
}

}  // namespace
}  // namespace vr::test
