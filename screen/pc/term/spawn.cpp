/*
 * Looks a program up, lends it the terminal if we hold it in full-screen mode, waits for it, then
 * takes the terminal back. Signal handling is switched before the fork and back after the wait, so
 * Ctrl-C meanwhile does not end us. A failed lookup returns before either is touched.
 */
#include "screen/pc/term/spawn.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/handover.h"
#include "screen/pc/term/lookup.h"
#include "screen/pc/term/session.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vr {

namespace {

// fork and exec, reporting a failed exec through a pipe closed on exec. An ending signal
// that comes while we wait ends us as we were told; the child has it too.
int run_child(const std::string& path, const char* const* argv) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // SIGINT and SIGQUIT may be ignored since session_child_running(true), and exec would keep
        // them so.
        session_child_signals();
        execv(path.c_str(), const_cast<char* const*>(argv));
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    // While our copy of the write end is open, the read below cannot see end of file after a
    // successful exec.
    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        if (const int sig = session_ending_signal()) session_die_of(sig);
    }
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        if (const int sig = session_ending_signal()) session_die_of(sig);
    }
    // Tested after waitpid, so a failed exec leaves no zombie. A program that itself exits with
    // 127 sent nothing, and its 127 is returned.
    if (got > 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGTERM (15) gives 143.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

int spawn_program(const char* name, const char* const* argv, int lookup) {
    const char* path_env = std::getenv("PATH");
    const std::string path = lookup == spawn_unix ? find_unix_program(name, path_env)
                                                  : find_program(name, path_env);
    if (path.empty()) return -1;
    const bool full_screen = handover_held() && session_active();
    if (full_screen) {
        display_present();
        handover_give();
    }
    session_child_running(true);
    const int result = run_child(path, argv);
    session_child_running(false);
    if (full_screen) handover_take_back();
    return result;
}

}  // namespace vr
