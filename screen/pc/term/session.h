// The terminal session: the terminal's modes as we found them, and the one way back to
// them that is safe from a signal handler.
//
// session_restore is idempotent and uses only write() and tcsetattr(): it runs at the
// normal end (atexit), from the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT (which
// then end the program by the same signal), from the handlers of the crash signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, re-raised afterwards) and on Ctrl-Z, where
// the program stops with the terminal given back. The handlers are installed before the
// screen library starts, so it installs none of its own.
//
// Resizes and resumption after a stop are noted and announced on a pipe whose read end
// the back end polls with the terminal; it picks them up with session_take_events.
#pragma once

namespace vr {

constexpr int session_resized = 1;    // the terminal changed size
constexpr int session_resumed = 2;    // we were stopped and continued: take it back

// Saves the modes of the terminal in_fd, installs the handlers and atexit; out_fd is
// where the reset string goes. -1 when in_fd is not a terminal or the pipe cannot be made.
int session_open(int in_fd, int out_fd) noexcept;
// The string written to the terminal to leave our modes: mouse reporting off, colours
// and attributes reset, cursor shown, normal screen back. Cut to fit its buffer.
void session_set_reset(const char* s) noexcept;
// Whether the terminal is in our modes now (full screen, raw keys, mouse reporting).
void session_set_active(bool active) noexcept;
bool session_active() noexcept;
void session_restore() noexcept;
int session_event_fd() noexcept;      // readable when an event is waiting
bool session_pending() noexcept;      // an event is waiting (no system call)
int session_take_events() noexcept;   // and clears them
// Around a started program: Ctrl-C and Ctrl-\ are the program's alone, Ctrl-Z stops us
// with it (true), and back to our own handlers (false).
void session_child_running(bool running) noexcept;
// Signals that must not cut a frame in half are held while it is written.
void session_hold_signals(bool hold) noexcept;

}  // namespace vr
