// The write loop: the one way the back end's bytes reach the terminal. Frames, mode
// strings, queries and the crash path's reset all go out through write_all or
// write_bounded here; nothing else in the back end writes to the terminal.
//
// It owns the descriptor it writes through: one of our own onto the terminal, opened
// without blocking, so that O_NONBLOCK on it changes nobody else's. A stalled reader
// never holds us in write(): we wait in poll() for room, or for a signal, and an ending
// signal ends the program even while nothing is read. Where no descriptor of our own
// could be opened, the shared one is written instead: a write there can block, as we
// keep its O_NONBLOCK cleared while we hold the terminal, so the bounded write sets it
// for as long as it writes.
#pragma once

#include <cstddef>

namespace vr {

constexpr int write_done = 0;        // every byte went out
constexpr int write_stopped = 1;     // cut short: a stop or an ending signal is waiting
constexpr int write_failed = -1;     // the terminal refused (EIO and the like)

// Writes go through own_fd, a non-blocking descriptor of our own onto the terminal, or,
// where it is -1, through shared_fd.
void write_use(int own_fd, int shared_fd) noexcept;

// Writes all of p, waiting for room as long as it takes. An ending signal cuts the wait
// short (write_stopped), and so does a stop when stop_cuts is true. Never blocks in
// write() itself on a descriptor of our own.
int write_all(const char* p, std::size_t n, bool stop_cuts) noexcept;
// The same, but gives up once the terminal has taken nothing for budget_ms
// (write_stopped), watching no signal; for the way out, when the terminal may not read
// at all. A slow reader still gets every byte. Async-signal-safe: write, poll, fcntl
// and clock_gettime alone.
int write_bounded(const char* p, std::size_t n, int budget_ms) noexcept;

}  // namespace vr
