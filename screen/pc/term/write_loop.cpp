#include "screen/pc/term/write_loop.h"

#include "screen/pc/term/clock.h"
#include "screen/pc/term/signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vr {

namespace {

int write_fd = -1;        // our own non-blocking descriptor onto the terminal, or the shared one
bool own_write_fd = false;

// It never blocks in write(): it waits in poll() for room. budget_ms < 0: as long as it
// takes, but an ending signal, or with stop_cuts a stop, cuts the wait short.
// budget_ms >= 0: gives up once the terminal has taken nothing for that long, watching
// nothing else; a reader that is slow but reads gets everything. Only write, poll, read,
// clock_gettime and lock-free atomic loads: safe in a signal handler.
int write_out(const char* p, std::size_t n, int budget_ms, bool stop_cuts) {
    const bool bounded = budget_ms >= 0;
    uint64_t until = bounded ? mono_ms() + static_cast<uint64_t>(budget_ms) : 0;
    while (n > 0) {
        const ssize_t w = write(write_fd, p, n);
        const int err = errno;
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            if (bounded) until = mono_ms() + static_cast<uint64_t>(budget_ms);
            continue;
        }
        if (w == 0 || (err != EINTR && err != EAGAIN)) return write_failed;
        int timeout = -1;
        if (bounded) {
            const uint64_t now = mono_ms();
            if (now >= until) return write_stopped;
            timeout = static_cast<int>(until - now);
        } else if (signals_ending() != 0 || (stop_cuts && (signals_recorded() & signals_stop) != 0)) {
            return write_stopped;
        }
        if (err == EINTR) continue;
        // No room: wait for some, or (unbounded) for what a handler records.
        pollfd fds[2] = {{write_fd, POLLOUT, 0}, {signals_event_fd(), POLLIN, 0}};
        if (poll(fds, bounded ? 1 : 2, timeout) < 0 && errno != EINTR) return write_failed;
        if (!bounded && fds[1].revents != 0) signals_drain();   // the record stays in the atomics
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return write_failed;
    }
    return write_done;
}

}  // namespace

void write_use(int own_fd, int shared_fd) noexcept {
    own_write_fd = own_fd >= 0;
    write_fd = own_write_fd ? own_fd : shared_fd;
}

int write_all(const char* p, std::size_t n, bool stop_cuts) noexcept { return write_out(p, n, -1, stop_cuts); }

int write_bounded(const char* p, std::size_t n, int budget_ms) noexcept {
    // On the shared descriptor (no own one could be opened) a write could block for good.
    const int flags = own_write_fd ? -1 : fcntl(write_fd, F_GETFL);
    if (flags >= 0) fcntl(write_fd, F_SETFL, flags | O_NONBLOCK);
    const int result = write_out(p, n, std::max(budget_ms, 0), false);
    if (flags >= 0) fcntl(write_fd, F_SETFL, flags);
    return result;
}

}  // namespace vr
