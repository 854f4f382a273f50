#include "screen/pc/term/session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vr {

namespace {

int tty_fd = -1;       // whose modes we keep
int out_fd = -1;       // where the reset string goes
termios saved{};
bool saved_ok = false;
char reset_text[256];
std::size_t reset_len = 0;
volatile sig_atomic_t active = 0;
volatile sig_atomic_t events = 0;
int event_pipe[2] = {-1, -1};

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void announce(int what) {
    events = events | what;
    const int saved_errno = errno;
    const char b = 1;
    (void)!write(event_pipe[1], &b, 1);
    errno = saved_errno;
}

void set_handler(int sig, void (*fn)(int), int flags) {
    struct sigaction sa{};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Dies of sig with its default action, the terminal given back first.
void die_of(int sig) {
    session_restore();
    set_handler(sig, SIG_DFL, 0);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_ending(int sig) { die_of(sig); }
void on_crash(int sig) { die_of(sig); }
void on_winch(int) { announce(session_resized); }
void on_cont(int) { announce(session_resumed); }

void on_tstp(int) {
    const int saved_errno = errno;
    const bool was_active = active != 0;
    session_restore();
    set_handler(SIGTSTP, SIG_DFL, 0);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP);                       // stops here until fg
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
    if (was_active) announce(session_resumed);
    errno = saved_errno;
}

void restore_at_exit() { session_restore(); }

}  // namespace

int session_open(int in_fd, int out) noexcept {
    if (tcgetattr(in_fd, &saved) != 0) return -1;
    if (pipe2(event_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    tty_fd = in_fd;
    out_fd = out;
    saved_ok = true;
    for (int sig : ending_signals) set_handler(sig, on_ending, 0);
    for (int sig : crash_signals) set_handler(sig, on_crash, SA_RESETHAND);
    set_handler(SIGWINCH, on_winch, SA_RESTART);
    set_handler(SIGCONT, on_cont, SA_RESTART);
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
    std::atexit(restore_at_exit);
    return 0;
}

void session_set_reset(const char* s) noexcept {
    reset_len = std::min(std::strlen(s), sizeof reset_text);
    std::memcpy(reset_text, s, reset_len);
}

void session_set_active(bool on) noexcept { active = on ? 1 : 0; }
bool session_active() noexcept { return active != 0; }

void session_restore() noexcept {
    if (active == 0) return;
    active = 0;
    write_all(out_fd, reset_text, reset_len);
    if (saved_ok) tcsetattr(tty_fd, TCSADRAIN, &saved);
}

int session_event_fd() noexcept { return event_pipe[0]; }
bool session_pending() noexcept { return events != 0; }

int session_take_events() noexcept {
    char drain[64];
    while (read(event_pipe[0], drain, sizeof drain) > 0) {
    }
    const int e = events;
    events = 0;
    return e;
}

void session_child_running(bool running) noexcept {
    set_handler(SIGINT, running ? SIG_IGN : on_ending, 0);
    set_handler(SIGQUIT, running ? SIG_IGN : on_ending, 0);
    set_handler(SIGTSTP, running ? SIG_DFL : on_tstp, SA_RESTART);
}

void session_hold_signals(bool hold) noexcept {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : ending_signals) sigaddset(&s, sig);
    sigaddset(&s, SIGTSTP);
    sigaddset(&s, SIGWINCH);
    sigaddset(&s, SIGCONT);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}

}  // namespace vr
