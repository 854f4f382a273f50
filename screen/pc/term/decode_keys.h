// The BIOS key codes that the terminal's key sequences name, for the decoder (decode.h):
// the grey keys and F1-F12 with the modifiers xterm's parameter gives, and the keys of
// the keyboard protocol (CSI code ; modifiers u). Pure.
#pragma once

#include <cstdint>

namespace vr {

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl); Ctrl wins over Alt.
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;
// The modifier bits of parameter param (1, or none given, is no modifier).
int modifier_bits(int param) noexcept;

enum nav_key { nav_up, nav_down, nav_right, nav_left, nav_home, nav_end, nav_pgup, nav_pgdn,
               nav_ins, nav_del };

// A grey key with modifiers mods: plain (Shift gives the same), with Ctrl, with Alt.
uint16_t nav_code(nav_key k, int mods) noexcept;
// F1-F12 (n 1 to 12) with modifiers mods; 0 for any other n.
uint16_t fkey_code(int n, int mods) noexcept;

// A key as the keyboard protocol's CSI code ; modifiers u gives it: code is the key's
// Unicode value (unshifted), or 27 Esc, 13 Enter, 9 Tab, 127 Backspace. Ctrl with a
// letter or with @ [ \ ] ^ _ gives the control byte it stands for (Ctrl-[ is Esc), as
// without the protocol. Ctrl wins over Alt as elsewhere. A code beyond ASCII gives 0, no
// key: a character beyond it comes as text, and the protocol's own range (57344 and up:
// keypad, media, lone modifiers) has no key of the PC's.
uint16_t unicode_key(int code, int mods) noexcept;

}  // namespace vr
