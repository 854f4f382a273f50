// Key reading. A key code is 16 bits: scan code in the high byte, character in the low
// byte (0 for keys without one). getxch is the one way the system reads a key; with bit 0
// of _mouse set it also turns the mouse into keys: a left release is Enter, a right
// release Esc, and leaving the centre zone (rows 11-13, columns 37-43) an arrow.
#pragma once

#include <cstdint>

namespace vr {

constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_pgup = 0x4900;
constexpr uint16_t key_pgdn = 0x5100;

// The next key code; blocks, sleeping until input arrives.
uint16_t getxch() noexcept;
// The same, but waits ticks ticks at most: the key code, or 0 when none came. Input is
// looked at once a tick.
uint16_t getxch_within(uint32_t ticks) noexcept;
void capsoff() noexcept;            // Caps Lock off: the flag, and the keyboard's own
uint32_t timer() noexcept;          // ticks since midnight, about 18.2 a second
// Waits until the tick count has advanced by ticks. A wait that runs over midnight, when
// the count starts again at 0, still ends after ticks ticks.
void delay_(uint16_t ticks) noexcept;

}  // namespace vr
