#include "screen/pc/term/console_mouse.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/console_keyboard.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/input.h"

#include <gpm.h>   // the records gpm's library takes and gives; the library is loaded

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vr {

static_assert(gpm_move == GPM_MOVE && gpm_drag == GPM_DRAG && gpm_down == GPM_DOWN && gpm_up == GPM_UP);
static_assert(gpm_left == GPM_B_LEFT && gpm_middle == GPM_B_MIDDLE && gpm_right == GPM_B_RIGHT);
static_assert(gpm_wheel_up == GPM_B_UP && gpm_wheel_down == GPM_B_DOWN);

namespace {

constexpr uint16_t bios_up = 0x4800, bios_down = 0x5000;
constexpr const char* gpm_socket = GPM_NODE_CTL;
constexpr const char* gpm_library_name = "libgpm.so.2";

struct gpm_library {
    int (*open)(Gpm_Connect*, int);
    int (*close)();
    int (*get_event)(Gpm_Event*);
    int* fd;          // gpm_fd: the connection, negative when none
    int* consolefd;   // gpm_consolefd: the library's own descriptor of the console, or null
};
gpm_library gpm{};
bool gpm_loaded = false;
bool mouse_wanted = false;    // the driver was reset with gpm there
bool connected = false;

template <typename T>
bool find(void* lib, const char* name, T& to) {
    to = reinterpret_cast<T>(dlsym(lib, name));
    return to != nullptr;
}

bool load_gpm() {
    if (gpm_loaded) return true;
    void* lib = dlopen(gpm_library_name, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    if (!find(lib, "Gpm_Open", gpm.open) || !find(lib, "Gpm_Close", gpm.close) ||
        !find(lib, "Gpm_GetEvent", gpm.get_event) || !find(lib, "gpm_fd", gpm.fd)) {
        dlclose(lib);
        return false;
    }
    find(lib, "gpm_consolefd", gpm.consolefd);
    gpm_loaded = true;   // kept for the run
    return true;
}

bool daemon_there() {
    struct stat st{};
    return stat(gpm_socket, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Around the library's calls that connect and disconnect. At its first connection it
// takes SIGTSTP and SIGWINCH for itself, which are the session's: they are put back as
// they were. Its messages go to standard error, which is our screen: that points at
// /dev/null meanwhile. And writing to a daemon that went away must not end us by
// SIGPIPE: that is held, and taken if the call raised it.
class library_call {
public:
    library_call() noexcept {
        sigaction(SIGTSTP, nullptr, &tstp_);
        sigaction(SIGWINCH, nullptr, &winch_);
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe, &mask_);
        pipe_pending_ = pending(SIGPIPE);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            err_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
            if (err_ >= 0) dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~library_call() {
        if (err_ >= 0) {
            dup2(err_, STDERR_FILENO);
            close(err_);
        }
        if (!pipe_pending_ && pending(SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            sigtimedwait(&pipe, nullptr, &now);
        }
        sigprocmask(SIG_SETMASK, &mask_, nullptr);
        sigaction(SIGTSTP, &tstp_, nullptr);
        sigaction(SIGWINCH, &winch_, nullptr);
    }
    library_call(const library_call&) = delete;
    library_call& operator=(const library_call&) = delete;

private:
    static bool pending(int sig) {
        sigset_t s;
        return sigpending(&s) == 0 && sigismember(&s, sig) == 1;
    }
    struct sigaction tstp_{}, winch_{};
    sigset_t mask_{};
    bool pipe_pending_ = false;
    int err_ = -1;
};

void close_on_exec(const int* fd) {
    if (fd != nullptr && *fd >= 0) fcntl(*fd, F_SETFD, fcntl(*fd, F_GETFD) | FD_CLOEXEC);
}

bool connect() {
    if (!daemon_there() || !load_gpm()) return false;
    library_call quiet;
    Gpm_Connect c{};
    c.eventMask = GPM_MOVE | GPM_DRAG | GPM_DOWN | GPM_UP;
    c.defaultMask = 0;        // nothing goes on to gpm's pointer, selection and paste
    c.minMod = 0;
    c.maxMod = 0xFFFF;        // whatever modifiers are held
    const int got = gpm.open(&c, console_number());
    if (got < 0) return false;
    if (*gpm.fd < 0) {        // a connection of another kind, which we cannot poll
        gpm.close();
        return false;
    }
    close_on_exec(gpm.fd);    // none of it goes to the programs we start
    close_on_exec(gpm.consolefd);
    return true;
}

void disconnect() {
    if (!connected) return;
    library_call quiet;
    gpm.close();
    connected = false;
}

gpm_report report_of(const Gpm_Event& e) {
    return {static_cast<int>(e.type), e.buttons, e.x, e.y, e.wdy};
}

void deliver(const gpm_report& r) {
    term_event events[8];
    const int n = console_mouse_events(r, events, 8);
    const term_place& p = display_place();
    if (p.too_small) return;   // nothing to point at
    for (int i = 0; i < n; ++i) {
        if (events[i].kind == term_event::key)
            pc_key_push(events[i].code);
        else
            input_mouse(events[i], p);
    }
}

}  // namespace

int console_mouse_events(const gpm_report& r, term_event* out, int room) noexcept {
    int n = 0;
    const auto put = [&](term_event::kind_t kind, uint16_t code, int button, bool down) {
        if (n < room) out[n++] = {kind, code, button, down, r.y - 1, r.x - 1};
    };
    if ((r.type & (gpm_down | gpm_up)) != 0) {
        const bool down = (r.type & gpm_down) != 0;
        if ((r.buttons & gpm_left) != 0) put(term_event::mouse_button, 0, 0, down);
        if ((r.buttons & gpm_right) != 0) put(term_event::mouse_button, 0, 1, down);
        if (down && (r.buttons & gpm_wheel_up) != 0) put(term_event::key, bios_up, 0, false);
        if (down && (r.buttons & gpm_wheel_down) != 0) put(term_event::key, bios_down, 0, false);
    } else if ((r.type & (gpm_move | gpm_drag)) != 0) {
        put(term_event::mouse_move, 0, 0, false);
    }
    for (int i = 0; i < std::abs(r.wdy); ++i) put(term_event::key, r.wdy > 0 ? bios_up : bios_down, 0, false);
    return n;
}

bool console_mouse_enable() noexcept {
    if (console_number() == 0) return false;   // gpm is asked for a console by its number
    if (!mouse_wanted) {
        if (!connect()) return false;
        connected = mouse_wanted = true;
    }
    return true;
}

void console_mouse_take() noexcept {
    if (mouse_wanted && !connected) connected = connect();
}

void console_mouse_give() noexcept { disconnect(); }

int console_mouse_fd() noexcept { return connected ? *gpm.fd : -1; }

bool console_mouse_read() noexcept {
    bool any = false;
    while (connected) {
        // Looked at first: the library would say on our screen that the daemon went away.
        Gpm_Event e{};
        const ssize_t n = recv(*gpm.fd, &e, sizeof e, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (n <= 0) {
            disconnect();
            break;
        }
        const bool whole = static_cast<std::size_t>(n) == sizeof e;
        int got = 0;
        if (whole) {
            got = gpm.get_event(&e);
        } else {   // a report cut short, which the library says it finds and fails
            library_call quiet;
            got = gpm.get_event(&e);
        }
        if (got <= 0) {
            disconnect();
            break;
        }
        deliver(report_of(e));
        any = true;
    }
    return any;
}

}  // namespace vr
