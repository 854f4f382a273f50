// The terminal session: the terminal's modes as we found them, what the signals asked
// for, and every byte we send to the terminal.
//
// Signal handlers only record. Apart from the crash signals, a handler stores what
// happened in a lock-free atomic and writes one byte to a pipe that the back end polls
// with the terminal; the back end alone gives the terminal back, stops, takes it again,
// repaints or ends, between frames. So no frame is cut in two when the terminal changes
// hands, and nothing a handler records is lost: whenever the pipe is readable it is
// drained, and the events are then taken with one atomic exchange.
//
// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) cannot
// wait for the loop: their handler, on a stack of its own so that a stack overflow still
// gets there, gives the terminal back with session_restore and dies of the same signal;
// a real fault goes on to the handler that was there before ours, where there was one (a
// sanitizer's, whose report then comes out).
// A signal whose default action ends the process and that was ignored when we started
// (nohup, a door launcher) stays ignored, and so do SIGTSTP, SIGTTIN and SIGTTOU, in us
// and in the programs we start; with SIGTSTP ignored, Ctrl-Z stops nothing.
//
// Output: we write through a descriptor of our own onto the terminal, opened without
// blocking, so a stalled reader never holds us in write(): we wait in poll() for room
// or a signal, and an ending signal ends the program even while nothing is read. The
// shared descriptors' O_NONBLOCK, which another program may have set, is cleared while
// we hold the terminal and put back as it was found.
#pragma once

#include "screen/pc/term/clock.h"   // input.cpp takes mono_ms from here for now

#include <cstddef>
#include <cstdint>

namespace vr {

// Events, as bits of what session_take_events returns.
constexpr unsigned session_resized = 1;   // SIGWINCH: the terminal changed size
constexpr unsigned session_resumed = 2;   // SIGCONT: someone else may have used it
constexpr unsigned session_stop = 4;      // SIGTSTP: give it back and stop

// Saves the modes of the terminal in_fd, installs the handlers and atexit; out_fd is the
// terminal we draw on. -1 when in_fd is not a terminal or the pipe cannot be made.
int session_open(int in_fd, int out_fd) noexcept;

// The string that leaves our modes from any state, for the crash path and atexit: it
// cancels a sequence cut short, turns reporting off, resets colours, shows the cursor
// and leaves full-screen mode. Cut to fit its buffer.
void session_set_reset(const char* s) noexcept;

// Whether the terminal is in our modes now (full screen, raw keys, reporting).
void session_set_active(bool active) noexcept;
bool session_active() noexcept;

// Puts the terminal modes and O_NONBLOCK flags back as found, now. Idempotent with
// session_take_modes; async-signal-safe.
void session_give_modes() noexcept;
// Our raw modes (prog) on the terminal and O_NONBLOCK cleared.
void session_take_modes(const void* prog_termios) noexcept;

// Crash path and atexit: when active, writes the reset string (bounded wait), then gives
// the modes back. Idempotent; async-signal-safe.
void session_restore() noexcept;

int session_event_fd() noexcept;      // readable when a handler recorded something
// The terminal we read (standard input's): a non-blocking descriptor of our own where
// one can be opened, so that a read after poll() never waits for input the driver has
// dropped in between (Ctrl-C drops what waits).
int session_input_fd() noexcept;
// The terminal whose modes we keep and whose foreground we hand to what we start.
int session_tty_fd() noexcept;
// How many bytes the terminal has queued for us to read, not yet read.
int session_input_queued() noexcept;
int session_output_fd() noexcept;     // the terminal we draw on (standard output)
// Drains the pipe and takes what was recorded, clearing it; 0 when nothing.
unsigned session_take_events() noexcept;
// Drops the events in mask that are recorded now (after a stop of our own, its SIGCONT).
void session_discard_events(unsigned mask) noexcept;
// The first ending signal recorded (SIGTERM, SIGHUP, SIGINT, SIGUSR1, ...), or 0.
int session_ending_signal() noexcept;
// Dies of sig by its default action (status 128 + sig); the caller gave the terminal
// back first. Ends with 128 + sig when sig is ignored.
[[noreturn]] void session_die_of(int sig) noexcept;
// Stops the process as Ctrl-Z does, until it is continued; the caller gave the terminal
// back first and takes it again afterwards.
void session_stop_self() noexcept;

// The signal that the terminal's modes as found at start make of the byte ch: SIGINT
// for their VINTR character, SIGQUIT for VQUIT, SIGTSTP for VSUSP, where ISIG was on;
// else 0. With ISIG on, the terminal driver turns these bytes into signals before we
// read them, so a key of that code can only come in another form (the keyboard
// protocol's CSI code ; modifiers u).
int session_signal_of(unsigned char ch) noexcept;
// Acts for such a key as the driver acts for the byte: sig to the terminal's foreground
// process group (us and whoever started us there), and what waits to be read dropped,
// unless the modes had NOFLSH. true when input is to be dropped.
bool session_signal_key(int sig) noexcept;

// Around a started program: Ctrl-C and Ctrl-\ are the program's alone, Ctrl-Z stops us
// with it (true), and back to our own handlers (false).
void session_child_running(bool running) noexcept;
// In a started program (after fork): the signal dispositions as we found them.
void session_child_signals() noexcept;

// ---- Output ----------------------------------------------------------------------------
constexpr int write_done = 0;        // every byte went out
constexpr int write_stopped = 1;     // cut short: a stop or an ending signal is waiting
constexpr int write_failed = -1;     // the terminal refused (EIO and the like)

// Writes all of p, waiting for room as long as it takes. An ending signal cuts the wait
// short (write_stopped), and so does a stop when stop_cuts is true. Never blocks in
// write() itself.
int session_write(const char* p, std::size_t n, bool stop_cuts) noexcept;
// The same, but gives up once the terminal has taken nothing for budget_ms
// (write_stopped); for the way out, when the terminal may not read at all. A slow
// reader still gets every byte. Async-signal-safe.
int session_write_bounded(const char* p, std::size_t n, int budget_ms) noexcept;
// What the terminal sends: waits up to ms for input and reads it into buf; the count,
// 0 on timeout, -1 when the terminal is gone.
long session_read(unsigned char* buf, std::size_t room, int ms) noexcept;

}  // namespace vr
