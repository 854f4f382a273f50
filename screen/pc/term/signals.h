// Signals: what the handlers record, the pipe that wakes the back end, the crash path,
// and the dispositions as we found them. This room alone installs handlers and keeps
// their records: the recorded events and ending signal, the pipe, the crash handler's
// own stack, what handled each crash signal before us, and which signals were ignored
// when we started.
//
// Handlers only record. Apart from the crash signals, a handler stores what happened in
// a lock-free atomic and writes one byte to a pipe that the back end polls with the
// terminal; the back end alone gives the terminal back, stops, takes it again, repaints
// or ends, between frames. So no frame is cut in two when the terminal changes hands,
// and nothing a handler records is lost: whenever the pipe is readable it is drained,
// and the events are then taken with one atomic exchange.
//
// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) cannot
// wait for the back end: their handler, on a stack of its own so that a stack overflow
// still gets there, gives the terminal back with the restore function it was given and
// dies of the same signal; a real fault goes on to the handler that was there before
// ours, where there was one (a sanitizer's, whose report then comes out).
// A signal whose default action ends the process and that was ignored when we started
// (nohup, a door launcher) stays ignored, and so do SIGTSTP, SIGTTIN and SIGTTOU, in us
// and in the programs we start; with SIGTSTP ignored, Ctrl-Z stops nothing.
//
// Async-signal-safe: the handlers, signals_recorded, signals_ending and signals_drain.
// The restore function runs in the crash handler, so it must be async-signal-safe too.
#pragma once

namespace vr {

// Events, as bits of what signals_take_events returns.
constexpr unsigned signals_resized = 1;   // SIGWINCH: the terminal changed size
constexpr unsigned signals_resumed = 2;   // SIGCONT: someone else may have used it
constexpr unsigned signals_stop = 4;      // SIGTSTP: give it back and stop

// Makes the pipe the handlers write to; -1 when it cannot be made. Before
// signals_install.
int signals_open() noexcept;
// Installs the handlers, and the crash handler's stack. restore gives the terminal back
// on the crash path and before signals_die_of ends us.
void signals_install(void (*restore)() noexcept) noexcept;

int signals_event_fd() noexcept;      // readable when a handler recorded something
// Empties the pipe; what was recorded stays recorded.
void signals_drain() noexcept;
// Drains the pipe and takes what was recorded, clearing it; 0 when nothing.
unsigned signals_take_events() noexcept;
// The events recorded and not yet taken, left recorded.
unsigned signals_recorded() noexcept;
// Drops the events in mask that are recorded now (after a stop of our own, its SIGCONT).
void signals_discard_events(unsigned mask) noexcept;
// The first ending signal recorded (SIGTERM, SIGHUP, SIGINT, SIGUSR1, ...), or 0. It
// stays recorded: the run ends by it.
int signals_ending() noexcept;

// Gives the terminal back (the restore function) and dies of sig by its default action
// (status 128 + sig). Ends with 128 + sig when sig was ignored at start.
[[noreturn]] void signals_die_of(int sig) noexcept;
// Stops the process as Ctrl-Z does, until it is continued; the caller gave the terminal
// back first and takes it again afterwards.
void signals_stop_self() noexcept;

// Around a started program: Ctrl-C and Ctrl-\ are the program's alone, Ctrl-Z stops us
// with it (true), and back to our own handlers (false).
void signals_child_running(bool running) noexcept;
// In a started program (after fork): the signal dispositions as we found them.
void signals_for_child() noexcept;

}  // namespace vr
