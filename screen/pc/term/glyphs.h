// How a cell looks on a terminal: its glyph where the locale has no Unicode, the PC's
// colour numbers in ANSI order, and whether bright colours can be colours rather than
// bold. Pure tables and functions, tested without a terminal.
#pragma once

#include <array>
#include <cstdint>

namespace vr {

// A printable ASCII stand-in for every code page 437 code, for terminals without Unicode.
extern const std::array<char, 256> cp437_ascii;

// The terminal's line-drawing (acsc) letter for a code, or 0 when it has none: lines and
// corners (double ones drawn single), shades, blocks and arrows.
char cp437_acs(uint8_t code) noexcept;

// PC colour order (blue is 1, red 4) to ANSI (red is 1, blue 4).
constexpr std::array<short, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

// Whether the terminal draws foreground colours 8-15 (SGR 90-97), from TERM (may be
// null), the description's colour count, whether the environment names a family that
// has them (family_env: VTE_VERSION or MLTERM is set) and whether COLORTERM is set:
// true where the description says 16 or more, and for the families that have them though
// their descriptions say 8. false means bright is drawn as bold, which smears text and
// stripes the shades in a bitmap font, so it is kept for terminals with only 8.
bool sixteen_colours(const char* term, int colors, bool family_env, bool colorterm) noexcept;

}  // namespace vr
