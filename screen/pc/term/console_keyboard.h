// The Linux console's keyboard: whether the terminal is a virtual console, and which (a
// terminal whose keyboard the kernel's console driver serves is one), and Caps Lock
// switched off there, flag and light, as the PC's BIOS did. Where the terminal is not a
// virtual console, or the kernel refuses the calls, nothing here does anything.
#pragma once

namespace vr {

// Whether the terminal, in_fd and out_fd, is one virtual console, and which. Changes
// nothing.
void console_init(int in_fd, int out_fd) noexcept;

// Which virtual console the terminal is, 1 to 63; 0 where it is none, or a device such
// as /dev/tty0 that names whichever console is shown.
int console_number() noexcept;

// Caps Lock off on the console's keyboard: the flag that the kernel's keymap reads to
// make letters capitals, and the light.
void console_capslock_off() noexcept;

}  // namespace vr
