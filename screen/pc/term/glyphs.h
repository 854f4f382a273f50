// How a cell looks on a terminal: its glyph where the locale has no Unicode, and its
// attribute as terminal colours. Pure functions, tested without a terminal.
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

struct cell_style {
    short pair;        // colour pair number
    short fg, bg;      // the pair's ANSI colours
    bool bold;         // intensity on terminals with 8 colours, or without colours
    bool blink;
    bool reverse;      // without colours: a light background
};

// The style of an attribute on a terminal with ncolours colours and npairs pairs. With 16
// colours or more, bright foregrounds are colours 8-15 and pairs are 1 + index; with 8,
// intensity is bold, and pairs are numbered so that 07h, light grey on black, is pair 0
// (the one that cannot be set). Below 8 colours, pair 0 with bold and reverse.
cell_style style_for_attr(int attr, int ncolours, int npairs) noexcept;

}  // namespace vr
