// The terminal back end: the PC services on the terminal of standard input and output,
// described by terminfo. The 80x25 cell buffer is shown, centred, each time the program
// waits; the frame writer sends only what changed. Keys and mouse reports are read from
// the terminal ourselves and decoded into BIOS key codes and mouse driver events.
// Signals are recorded by their handlers and acted on between frames: see signals.h.
//
// The back end in parts, each with its own state: clock.h (the monotonic clock),
// signals.h (the handlers, what they record, the crash path), session.h (the
// descriptors, and the terminal's modes as found and as set), write_loop.h (every byte
// sent), output.h (the mode strings, mouse reporting, the way out), probe.h (the start's
// queries and what they found), display.h (size, placement, frames and the too-small
// notice), input.h (reading, and handing events on), decode.h (keys, mouse and paste from
// the bytes read), decode_answers.h (the terminal's answers among them), decode_keys.h
// (the key codes the sequences name), console_keyboard.h and console_mouse.h (the Linux
// console's Caps Lock and gpm's mouse), handover.h (taking the terminal and giving it
// back), spawn.h (program starts) and loop.h (the PC's clock and the waits).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

// How the PC colours go out. colours_terminal: as the 16 ANSI colours, whatever the
// terminal's theme makes of them. colours_pc: as the PC's own values, where the terminal
// takes 256 or direct colours (else as the 16). colours_auto: as the PC's values where
// the terminal's palette, asked at start, is far from the PC's for the screen's
// attributes (palette.h), else as the 16.
constexpr int colours_auto = 0;
constexpr int colours_pc = 1;
constexpr int colours_terminal = 2;

// What the program draws, as far as the terminal must know it.
struct term_screen {
    int rows_needed;      // PC rows from the top that hold more than background: a
                          // terminal of fewer rows shows a notice instead (24 or 25)
    uint8_t fill_char;    // the code page 437 character most cells are drawn in; where
                          // the terminal draws it two cells wide, no UTF-8 is sent
    const unsigned char* attrs;   // the attributes the screens draw in
    std::size_t nattrs;
    int colours;          // colours_auto, colours_pc or colours_terminal
};

// Takes the terminal and makes it the PC back end (pc_use). 0, or -1 with a one-line
// reason in why when there is no usable terminal; the terminal is then as it was.
int term_start(const term_screen& screen, char* why, std::size_t room) noexcept;

}  // namespace vr
