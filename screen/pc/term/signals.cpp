#include "screen/pc/term/signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace vr {

namespace {

int event_pipe[2] = {-1, -1};
std::atomic<unsigned> events{0};
std::atomic<int> ending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Set once, before any handler is installed, and only read after: a handler sees it whole.
void (*restore_terminal)() noexcept = nullptr;

// Synchronous faults: the loop would never get to them.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Default action: the process ends. Recorded, and the loop ends the program.
constexpr int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,   SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU,   SIGXFSZ,
                                  SIGPOLL, SIGPWR,  SIGSTKFLT};
bool ignored_at_start[NSIG] = {};

alignas(16) unsigned char crash_stack[64 * 1024];

bool is_ending(int sig) {
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    return std::find(std::begin(ending_signals), std::end(ending_signals), sig) != std::end(ending_signals);
}

void wake() {
    const int saved_errno = errno;
    const char b = 1;
    (void)!write(event_pipe[1], &b, 1);   // a full pipe wakes the loop just as well
    errno = saved_errno;
}

void on_winch(int) { events.fetch_or(signals_resized); wake(); }
void on_cont(int) { events.fetch_or(signals_resumed); wake(); }
void on_tstp(int) { events.fetch_or(signals_stop); wake(); }

void on_ending(int sig) {
    int none = 0;
    ending.compare_exchange_strong(none, sig);
    wake();
}

void set_handler(int sig, void (*fn)(int), int flags) {
    struct sigaction sa{};
    sa.sa_handler = fn;
    sigfillset(&sa.sa_mask);   // one handler at a time: none can cut another's record
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// The signal's default action, now: it may be blocked (we are in a handler) and handled.
void raise_default(int sig) {
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(sig);
}

// Ends by sig's default action; 128 + sig where that action does not end the process.
[[noreturn]] void die_now(int sig) {
    raise_default(sig);
    _exit(128 + sig);
}

void give_back() {
    if (restore_terminal != nullptr) restore_terminal();
}

// What handled each crash signal before us: a sanitizer's handler, whose report is
// then still made.
struct sigaction crash_before[NSIG];

bool handles(const struct sigaction& sa) { return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN; }

// The terminal given back first. A fault the kernel raised then goes on to the handler
// that was there before ours, where there was one: put back, it gets the fault as the
// instruction runs again. A crash signal that was sent (kill, abort) ends us by that
// signal, as it always does.
void on_crash(int sig, siginfo_t* info, void*) {
    give_back();
    if (info == nullptr || info->si_code <= 0 || !handles(crash_before[sig])) die_now(sig);
    sigaction(sig, &crash_before[sig], nullptr);
}

}  // namespace

int signals_open() noexcept { return pipe2(event_pipe, O_NONBLOCK | O_CLOEXEC) != 0 ? -1 : 0; }

void signals_install(void (*restore)() noexcept) noexcept {
    restore_terminal = restore;

    stack_t ss{};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr);

    for (int sig = 1; sig < NSIG; ++sig) {
        if (!is_ending(sig)) continue;
        struct sigaction old{};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            ignored_at_start[sig] = true;
            continue;
        }
        set_handler(sig, on_ending, 0);   // no restart: a blocking call returns to the loop
    }
    for (int sig : crash_signals) {
        sigaction(sig, nullptr, &crash_before[sig]);
        struct sigaction sa{};
        sa.sa_sigaction = on_crash;
        sigfillset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
        sigaction(sig, &sa, nullptr);
    }
    // Job control as found: where the stop signals were ignored (a launcher without job
    // control), they stay ignored, in us and in what we start, and Ctrl-Z stops nothing.
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        struct sigaction old{};
        ignored_at_start[sig] = sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
    // A launcher may leave SIGCHLD ignored, which exec keeps: the children we start would
    // then be reaped by the kernel, waitpid would fail, and the poster's status be lost.
    // Ours is the default, and so it is for what we start.
    set_handler(SIGCHLD, SIG_DFL, 0);
    set_handler(SIGWINCH, on_winch, SA_RESTART);
    set_handler(SIGCONT, on_cont, SA_RESTART);
    if (!ignored_at_start[SIGTSTP]) set_handler(SIGTSTP, on_tstp, SA_RESTART);
}

int signals_event_fd() noexcept { return event_pipe[0]; }

void signals_drain() noexcept {
    char drain[256];
    while (read(event_pipe[0], drain, sizeof drain) > 0) {
    }
}

unsigned signals_take_events() noexcept {
    signals_drain();
    return events.exchange(0);
}

unsigned signals_recorded() noexcept { return events.load(); }

void signals_discard_events(unsigned mask) noexcept { events.fetch_and(~mask); }

int signals_ending() noexcept { return ending.load(); }

void signals_die_of(int sig) noexcept {
    give_back();
    if (sig > 0 && sig < NSIG && ignored_at_start[sig]) _exit(128 + sig);
    die_now(sig);
}

void signals_stop_self() noexcept {
    raise_default(SIGTSTP);               // stops here until continued
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
}

void signals_child_running(bool running) noexcept {
    for (int sig : {SIGINT, SIGQUIT}) {
        if (ignored_at_start[sig]) continue;
        if (running)
            set_handler(sig, SIG_IGN, 0);
        else
            set_handler(sig, on_ending, 0);
    }
    if (ignored_at_start[SIGTSTP]) return;
    if (running)
        set_handler(SIGTSTP, SIG_DFL, 0);
    else
        set_handler(SIGTSTP, on_tstp, SA_RESTART);
}

void signals_for_child() noexcept {
    for (int sig = 1; sig < NSIG; ++sig)
        if (is_ending(sig) && !ignored_at_start[sig]) signal(sig, SIG_DFL);
    if (!ignored_at_start[SIGTSTP]) signal(SIGTSTP, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace vr
