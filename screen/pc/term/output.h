// The back end's output: the mode strings that take the terminal and give it back, mouse
// reporting, what a write cut short means for what is sent next, and the way out when
// an ending signal or a lost terminal ends the run.
//
// The back end's output, frames included, goes through out() to the write loop
// (write_loop.h), the one way bytes reach the terminal; only the way out writes there
// directly, with a bounded wait. A write that goes out only in part leaves the
// terminal's contents unknown: output_cut() then tells the hand-over to end a sequence
// cut short, and output_take_lost() tells the display to repaint everything. An ending
// signal that cuts a write short ends the program from out() itself, by end_by_signal.
#pragma once

#include "screen/pc/term/frame.h"

#include <string>

namespace vr {

// Pushes the keyboard protocol's flags 1 (Esc and the signal keys as CSI u), while we
// hold the terminal; the way out pops them. Each push is popped once: the terminal keeps
// a stack of them, and one left pushed gives the next program there CSI u keys.
constexpr const char* keyboard_protocol_push = "\x1b[>1u";
constexpr const char* keyboard_protocol_pop = "\x1b[<u";

struct term_modes {
    std::string smcup, rmcup;   // full-screen mode on and off (rmcup clears where none)
    std::string enacs;          // makes the line-drawing set available; "" in UTF-8
    std::string ours;           // the modes the frame writer relies on, and paste
    std::string off;            // paste off, before we leave
    std::string leave;          // colours reset, cursor shown, full screen left
    bool ansi;                  // the terminal speaks ANSI (CSI) sequences
};

// Builds the mode strings for the terminal the caps describe (the current terminfo
// description), with the keyboard protocol pushed while we hold the terminal when the
// terminal speaks it, and the crash path's reset string (session_set_reset) from them.
// mouse_can: the terminal can report the mouse, so reporting may be switched on.
// clear_on_leave: the full-screen mode may do nothing (GNU screen keeps no alternate
// screen unless told to), so leaving clears the screen first, on every way out.
void output_set_modes(const frame_caps& caps, const std::string& enacs, bool keyboard_protocol,
                      bool mouse_can, bool clear_on_leave);
const term_modes& output_modes() noexcept;
// What pushes the keyboard protocol where it is wanted and not pushed yet, marking it
// pushed; "" otherwise. Taking the terminal back after a stop we never saw (SIGSTOP,
// then SIGCONT) finds it still pushed.
std::string output_protocol_push();

// Sends s in full. false when it went out only in part: a hard error, or (with
// stop_cuts) a stop waiting. An ending signal waiting ends the program from here.
bool out(const std::string& s, bool stop_cuts);

// A write went out only in part since the terminal was last taken or handed back: the
// next bytes must first end a sequence that may have been cut short.
bool output_cut() noexcept;
// Whether a write went out only in part since the last call: what the terminal shows
// is then unknown.
bool output_take_lost() noexcept;
// The terminal was just taken or handed back: no sequence is cut, and it does not report.
void output_settled() noexcept;

// The mouse driver was reset: false when the terminal cannot report, else reporting is
// switched on with the next frame.
bool output_mouse_enable() noexcept;
// Switches the terminal's mouse reporting on or off, where the driver wants it and the
// terminal can; only a change is sent. On only in full-screen mode, after a frame, so
// that the modes never land on the user's normal screen.
void output_mouse_reporting(bool on);

// Appends what gives our input modes back before we leave to s: a cut sequence ended,
// reporting and paste off. true when any of these was on, so that reports may still be
// on their way. Reporting counts as off from here on.
bool output_leaving_text(std::string& s);

// The way out for an ending signal, or a terminal that went away: as much of the
// leaving text as the terminal takes within a bounded wait, then the same signal.
[[noreturn]] void end_by_signal(int sig);

}  // namespace vr
