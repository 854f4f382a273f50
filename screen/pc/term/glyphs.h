// How a cell looks on a terminal: its glyph where the locale has no Unicode, and the PC's
// colour numbers in ANSI order. Pure tables, tested without a terminal.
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

}  // namespace vr
