// The terminal back end: the PC services on the terminal of standard input and output,
// described by terminfo. The 80x25 cell buffer is shown, centred, each time the program
// waits; the frame writer sends only what changed. Rows 0-23 are shown on a terminal of
// 24 rows (row 24 holds only background); on a smaller one a notice asks for more room
// until the terminal grows, and keys typed meanwhile wait for the screen to show again.
// Keys and mouse reports are read from the terminal ourselves and decoded into BIOS key
// codes and mouse driver events. Signals are recorded by the session and acted on here,
// between frames: see session.h.
#pragma once

#include <cstddef>

namespace vr {

// Takes the terminal and makes it the PC back end (pc_use). 0, or -1 with a one-line
// reason in why when there is no usable terminal; the terminal is then as it was.
int term_start(char* why, std::size_t room) noexcept;

}  // namespace vr
