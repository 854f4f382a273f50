// The terminal session: the descriptors we hold on the terminal, and its modes as we
// found them and as we set them. This room owns the terminal's modes and O_NONBLOCK
// flags as found at start, which it puts back whenever we give the terminal up; the
// reset string, which leaves our modes from any state; whether the terminal is in our
// modes now; and the descriptors we read from, draw on and hand to what we start.
//
// The shared descriptors' O_NONBLOCK, which another program may have set, is cleared
// while we hold the terminal and put back as it was found. Reads go through a
// non-blocking descriptor of our own, writes through the write loop's (write_loop.h),
// which the session opens for it.
//
// The back end gives the terminal back on its way out; for the ways out it does not
// see, atexit and the crash handler (signals.h) call session_restore. Async-signal-safe:
// session_give_modes and session_restore.
#pragma once

#include <cstddef>

namespace vr {

// Saves the modes of the terminal in_fd, opens our own descriptors onto it, installs the
// signal handlers and atexit; out_fd is the terminal we draw on. -1 when in_fd is not a
// terminal or the signals' pipe cannot be made.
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

// The terminal we read (standard input's): a non-blocking descriptor of our own where
// one can be opened, so that a read after poll() never waits for input the driver has
// dropped in between (Ctrl-C drops what waits).
int session_input_fd() noexcept;
// The terminal whose modes we keep and whose foreground we hand to what we start.
int session_tty_fd() noexcept;
// How many bytes the terminal has queued for us to read, not yet read.
int session_input_queued() noexcept;
int session_output_fd() noexcept;     // the terminal we draw on (standard output)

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

// What the terminal sends: waits up to ms for input and reads it into buf; the count,
// 0 on timeout, -1 when the terminal is gone.
long session_read(unsigned char* buf, std::size_t room, int ms) noexcept;

}  // namespace vr
