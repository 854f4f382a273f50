#include "screen/pc/term/spawn.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/handover.h"
#include "screen/pc/term/lookup.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vr {

namespace {

constexpr int child_end_wait_ms = 2000;   // for a started program to end by the signal

// Makes group the terminal's foreground process group, as a shell does for a job. From a
// group that is not in the foreground that would stop us by SIGTTOU: it is held meanwhile.
void give_foreground(int tty, pid_t group) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(tty, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void sleep_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// An ending signal came while the program we started runs: it goes on to the program's
// group (its own children too), which gets a while to end by it, and is killed after
// that; then the terminal is ours again and we end by the signal as told. Nothing we
// started outlives us on the terminal.
[[noreturn]] void end_with_child(pid_t pid, bool own_group, int tty, int sig) {
    const pid_t target = own_group ? -pid : pid;
    kill(target, sig);
    kill(target, SIGCONT);   // a stopped one could not end by it
    int status = 0;
    for (int waited = 0; waited < child_end_wait_ms; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        sleep_ms(10);
    }
    kill(target, SIGKILL);
    waitpid(pid, &status, WNOHANG);
    if (own_group) give_foreground(tty, getpgrp());
    signals_die_of(sig);
    _exit(128 + sig);   // signals_die_of does not return
}

// fork and exec, reporting a failed exec through a pipe closed on exec. Where we are the
// terminal's foreground, the program runs as a job of its own, in its own process group
// in the foreground, so that a signal for it reaches its children too: Ctrl-C and
// Ctrl-\ are its alone; when it stops (Ctrl-Z) we stop with it, and when we are
// continued, it is.
// An ending signal that comes while we wait ends it and then us.
int run_child(const std::string& path, const char* const* argv) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const int tty = session_tty_fd();
    const bool own_group = tty >= 0 && tcgetpgrp(tty) == getpgrp();
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        if (own_group) {   // both sides do it, so that neither depends on the other's pace
            setpgid(0, 0);
            give_foreground(tty, getpid());
        }
        signals_for_child();
        execv(path.c_str(), const_cast<char* const*>(argv));
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    if (own_group) {
        setpgid(pid, pid);   // EACCES once it has run exec: it did it itself
        give_foreground(tty, pid);
    }
    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        if (const int sig = signals_ending()) end_with_child(pid, own_group, tty, sig);
    }
    close(report[0]);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, own_group ? WUNTRACED : 0);
        if (r < 0 && errno == EINTR) {
            if (const int sig = signals_ending()) end_with_child(pid, own_group, tty, sig);
            continue;
        }
        if (r == pid && WIFSTOPPED(status)) {   // a stop of the job: we stop too, as one
            give_foreground(tty, getpgrp());
            raise(SIGTSTP);                     // its default while a program runs
            give_foreground(tty, pid);
            kill(-pid, SIGCONT);
            continue;
        }
        break;
    }
    if (own_group) give_foreground(tty, getpgrp());
    if (got > 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

int spawn_program(const char* name, const char* const* argv, int lookup) noexcept {
    const char* path_env = std::getenv("PATH");
    const std::string path = lookup == spawn_unix ? find_unix_program(name, path_env)
                                                  : find_program(name, path_env);
    if (path.empty()) return -1;
    const bool full_screen = handover_held() && session_active();
    if (full_screen) {
        display_present();
        handover_give();
    }
    signals_child_running(true);
    const int result = run_child(path, argv);
    signals_child_running(false);
    if (full_screen) handover_take_back();
    return result;
}

}  // namespace vr
