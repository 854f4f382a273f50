// Default palettes of terminals users run, in ANSI order, for the tests of how far a
// theme is from the PC's colours.
#pragma once

#include <cstdint>

namespace vr::test {

constexpr uint32_t xterm_theme[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                      0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                      0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};
constexpr uint32_t alacritty_theme[16] = {0x1d1f21, 0xcc6666, 0xb5bd68, 0xf0c674, 0x81a2be, 0xb294bb,
                                          0x8abeb7, 0xc5c8c6, 0x666666, 0xd54e53, 0xb9ca4a, 0xe7c547,
                                          0x7aa6da, 0xc397d8, 0x70c0b1, 0xeaeaea};
constexpr uint32_t kitty_theme[16] = {0x000000, 0xcc0403, 0x19cb00, 0xcecb00, 0x0d73cc, 0xcb1ed1,
                                      0x0dcdcd, 0xdddddd, 0x767676, 0xf2201f, 0x23fd00, 0xfffd00,
                                      0x1a8fff, 0xfd28ff, 0x14ffff, 0xffffff};

}  // namespace vr::test
