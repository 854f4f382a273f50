// Colours as the terminal's theme has them, and whether the PC's screens still read well
// in them. Pure: tested without a terminal.
//
// The screens are PC colours. Sent as the 16 ANSI colours they take whatever the
// terminal's theme makes of them; sent as the PC's own values (the nearest of the 256
// indexed colours, or direct colour) they look as on a PC whatever the theme. A theme is
// "far" when some foreground and background pair the screens draw in keeps less than
// far_contrast_kept of the contrast (as WCAG computes it: relative luminance, then
// (lighter + 0.05) / (darker + 0.05)) that the pair has in the PC palette. Contrast is
// what makes the screens readable, and it separates the themes a plain distance cannot:
// xterm's default bright red is as far from the PC's as a dark theme's blue, but xterm
// keeps at least half the contrast of every pair while such themes lose most of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

// 0xRRGGBB, in ANSI order (0 black, 1 red, ..., 4 blue; 8-15 the bright ones).
extern const uint32_t pc_palette[16];

constexpr double far_contrast_kept = 0.4;

// The least share of the PC contrast that the theme keeps over the attributes (PC
// attribute bytes: foreground in bits 0-3, background in bits 4-6; blink ignored), and
// the attribute where it is least in worst (may be null). 1 for no attributes.
double contrast_kept(const uint32_t theme[16], const uint8_t* attrs, std::size_t n, uint8_t* worst) noexcept;

// The colours (bit n: ANSI colour n) that contrast_kept reads of a theme for the
// attributes: only these need asking of the terminal.
unsigned colours_drawn(const uint8_t* attrs, std::size_t n) noexcept;

// The index of the 256-colour palette's cube (16-231) or grey ramp (232-255) nearest to
// rgb; the 16 themed colours below are never chosen.
int nearest_indexed(uint32_t rgb) noexcept;

}  // namespace vr
