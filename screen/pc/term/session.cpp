#include "screen/pc/term/session.h"

#include "screen/pc/term/signals.h"
#include "screen/pc/term/write_loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vr {

namespace {

int tty_fd = -1;          // whose modes we keep (standard input)
int out_fd = -1;          // standard output, the terminal we draw on
int read_fd = -1;         // our own non-blocking descriptor onto tty_fd's terminal
termios saved{};
bool saved_ok = false;
int saved_in_flags = -1, saved_out_flags = -1;   // fcntl flags as found
char reset_text[256];
std::size_t reset_len = 0;
volatile sig_atomic_t active = 0;
volatile sig_atomic_t modes_taken = 0;

void restore_at_exit() { session_restore(); }

// A descriptor of our own onto the terminal of fd, opened with how (O_RDONLY or
// O_WRONLY): O_NONBLOCK on it changes nobody else's. -1 when none can be opened.
int open_own(int fd, int how) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    const int own = open(name, how | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return -1;
    struct stat a{}, b{};
    if (fstat(own, &a) != 0 || fstat(fd, &b) != 0 || a.st_rdev != b.st_rdev) {
        close(own);
        return -1;
    }
    return own;
}

// Reads go through a non-blocking descriptor of our own too: the driver drops what
// waits to be read when Ctrl-C is typed, so input that poll() saw may be gone by the
// read(), which must then come back at once rather than wait for the next key.
void open_read_fd() {
    const int fd = open_own(tty_fd, O_RDONLY);
    read_fd = fd >= 0 ? fd : tty_fd;
}

void set_flags(int fd, int flags) {
    if (fd >= 0 && flags >= 0) fcntl(fd, F_SETFL, flags);
}

}  // namespace

int session_open(int in_fd, int out) noexcept {
    if (tcgetattr(in_fd, &saved) != 0) return -1;
    if (signals_open() != 0) return -1;
    tty_fd = in_fd;
    out_fd = out;
    saved_ok = true;
    saved_in_flags = fcntl(in_fd, F_GETFL);
    saved_out_flags = fcntl(out, F_GETFL);
    write_use(open_own(out_fd, O_WRONLY), out_fd);
    open_read_fd();
    signals_install(session_restore);
    std::atexit(restore_at_exit);
    return 0;
}

void session_set_reset(const char* s) noexcept {
    reset_len = std::min(std::strlen(s), sizeof reset_text);
    std::memcpy(reset_text, s, reset_len);
}

void session_set_active(bool on) noexcept { active = on ? 1 : 0; }
bool session_active() noexcept { return active != 0; }

void session_take_modes(const void* prog) noexcept {
    if (saved_in_flags >= 0) set_flags(tty_fd, saved_in_flags & ~O_NONBLOCK);
    if (saved_out_flags >= 0 && out_fd != tty_fd) set_flags(out_fd, saved_out_flags & ~O_NONBLOCK);
    tcsetattr(tty_fd, TCSANOW, static_cast<const termios*>(prog));
    modes_taken = 1;
}

void session_give_modes() noexcept {
    if (modes_taken == 0) return;
    modes_taken = 0;
    // Not TCSADRAIN: on a terminal that does not read, draining would never end. Our
    // modes differ from the saved ones in input handling only.
    if (saved_ok) tcsetattr(tty_fd, TCSANOW, &saved);
    set_flags(tty_fd, saved_in_flags);
    if (out_fd != tty_fd) set_flags(out_fd, saved_out_flags);
}

void session_restore() noexcept {
    if (active != 0) {
        active = 0;
        write_bounded(reset_text, reset_len, 500);
    }
    session_give_modes();
}

int session_input_fd() noexcept { return read_fd; }
int session_tty_fd() noexcept { return tty_fd; }

int session_input_queued() noexcept {
    int n = 0;
    return ioctl(read_fd, FIONREAD, &n) == 0 ? std::max(n, 0) : 0;
}
int session_output_fd() noexcept { return out_fd; }

int session_signal_of(unsigned char ch) noexcept {
    if (!saved_ok || (saved.c_lflag & ISIG) == 0 || ch == _POSIX_VDISABLE) return 0;
    if (ch == saved.c_cc[VINTR]) return SIGINT;
    if (ch == saved.c_cc[VQUIT]) return SIGQUIT;
    if (ch == saved.c_cc[VSUSP]) return SIGTSTP;
    return 0;
}

bool session_signal_key(int sig) noexcept {
    const pid_t group = tcgetpgrp(tty_fd);
    kill(group > 0 ? -group : 0, sig);
    const bool flush = (saved.c_lflag & NOFLSH) == 0;
    if (flush) tcflush(tty_fd, TCIFLUSH);
    return flush;
}

long session_read(unsigned char* buf, std::size_t room, int ms) noexcept {
    pollfd fd{read_fd, POLLIN, 0};
    const int r = poll(&fd, 1, ms);
    if (r <= 0) return 0;
    const ssize_t n = read(read_fd, buf, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return n <= 0 ? -1 : static_cast<long>(n);
}

}  // namespace vr
