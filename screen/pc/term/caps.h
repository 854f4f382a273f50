// The frame writer's view of a terminal, read from its terminfo description (the one
// ti_setup made current) and the environment. What only the terminal itself can tell
// (whether it repeats a glyph) is set afterwards from its answers at start.
#pragma once

#include "screen/pc/term/frame.h"

#include <cstdint>
#include <string>

namespace vr {

// Fills c for the current description: utf8 glyphs or the line-drawing set; term, family_env
// and colorterm decide whether a description of 8 colours stands for a terminal of 16.
// enacs gets the string that makes the line-drawing set available ("" in UTF-8). The
// cursor moves in c read the description current at the last caps_read, and keep what
// they worked out: after another ti_setup, caps_read comes again before they are used.
void caps_read(frame_caps& c, bool utf8, const char* term, bool family_env, bool colorterm,
               std::string& enacs);

// Makes c send each of the 16 colours as its value in colours (0xRRGGBB, ANSI order):
// direct colour (SGR 38;2 and 48;2) when direct, else the nearest of the 256 indexed
// colours (SGR 38;5 and 48;5) that the theme does not change. Bright colours are then
// colours, never bold.
void caps_use_rgb(frame_caps& c, const uint32_t colours[16], bool direct);

}  // namespace vr
