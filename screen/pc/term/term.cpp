#include "screen/pc/term/term.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/decode.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/lookup.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/terminfo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vr {

namespace {

constexpr uint64_t no_deadline = ~uint64_t{0};
constexpr int default_esc_delay_ms = 50;
constexpr int min_rows = 24;                 // row 24 only ever holds background
constexpr const char* mouse_on_text = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr const char* mouse_off_text = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

struct term_state {
    int in_fd = 0, out_fd = 1;
    bool held = false;                       // full-screen mode wanted (not after console_clear)
    termios prog{};                          // our terminal modes
    frame_caps caps{};
    frame_state frame{};                     // what the terminal shows
    std::string smcup, rmcup;
    std::string enacs;                       // makes the line-drawing set available (no UTF-8)
    bool notice_shown = false;               // the too-small notice is on the screen
    int rows = 0, cols = 0;                  // the terminal's size
    int off_row = 0, off_col = 0, vis_rows = pc_rows;
    bool too_small = false;
    key_decoder dec{};
    std::vector<term_event> events;
    bool mouse_can = false;                  // the terminal can report the mouse
    bool mouse_on = false;                   // the driver was reset: report while active
    bool mouse_sent = false;                 // the terminal has been told to report
    uint64_t start_mono_ms = 0, midnight_ms = 0;
};

term_state t;

std::string cup_string(int row, int col) { return ti_parm("cup", row, col); }
std::string cub_string(int n) { return ti_parm("cub", n); }
std::string cuf_string(int n) { return ti_parm("cuf", n); }

uint64_t mono_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

uint64_t local_ms_since_midnight() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
            static_cast<uint64_t>(local.tm_sec)) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void write_text(const char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = write(t.out_fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Reporting is switched on after an update has put the terminal in full-screen mode, so
// that the modes never land on the user's normal screen.
void mouse_reporting(bool on) {
    if (!t.mouse_can || !t.mouse_on || on == t.mouse_sent) return;
    write_text(on ? mouse_on_text : mouse_off_text);
    t.mouse_sent = on;
}

// ---- Drawing ---------------------------------------------------------------------------

void read_size() {
    winsize ws{};
    if (ioctl(t.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        t.rows = ws.ws_row;
        t.cols = ws.ws_col;
    } else {
        t.rows = std::max(ti_num("lines"), pc_rows);
        t.cols = std::max(ti_num("cols"), pc_cols);
    }
    t.too_small = t.rows < min_rows || t.cols < pc_cols;
    t.vis_rows = t.rows >= pc_rows ? pc_rows : min_rows;
    t.off_row = t.too_small ? 0 : (t.rows - t.vis_rows) / 2;
    t.off_col = t.too_small ? 0 : (t.cols - pc_cols) / 2;
    t.caps.bottom_right_ok = !ti_flag("am") || ti_flag("xenl") ||
                             t.off_row + t.vis_rows < t.rows || t.off_col + pc_cols < t.cols;
}

void draw_notice(std::string& out) {
    char text[96];
    std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d now).",
                  pc_cols, min_rows, t.cols, t.rows);
    const int len = static_cast<int>(std::strlen(text));
    const int col = len < t.cols ? (t.cols - len) / 2 : 0;
    out += t.caps.sgr0;
    out += t.caps.clear;
    out += t.caps.cup(t.rows / 2, col);
    out.append(text, static_cast<std::size_t>(std::min(len, t.cols - col)));
    out += t.caps.civis;
}

void write_all(const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        const ssize_t w = write(t.out_fd, s.data() + at, s.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        at += static_cast<std::size_t>(w);
    }
}

// Sends what changed since the last frame in one write.
void present_now() {
    if (!t.held || !session_active()) return;
    std::string out;
    if (t.too_small) {
        if (!t.notice_shown) draw_notice(out);
        t.notice_shown = true;
        frame_forget(t.frame);
    } else {
        t.notice_shown = false;
        int row = 0, col = 0;
        pc_read_cursor(&row, &col);
        frame_encode(t.frame, t.caps, pc_vram, t.vis_rows, t.off_row, t.off_col, row, col, out);
    }
    if (!out.empty()) {
        session_hold_signals(true);
        write_all(out);
        session_hold_signals(false);
    }
    mouse_reporting(true);
}

// ---- Taking and handing back the terminal ---------------------------------------------

void enter_full_screen() {
    tcsetattr(t.in_fd, TCSADRAIN, &t.prog);
    write_text(t.smcup.c_str());
    write_text(t.enacs.c_str());
    session_set_active(true);
    frame_forget(t.frame);
    t.notice_shown = false;
    t.mouse_sent = false;
}

void hand_back() {
    mouse_reporting(false);
    session_restore();                       // reset string and the saved modes
}

void take_back() {
    if (!t.held) return;
    enter_full_screen();
    read_size();
    present_now();
}

void on_resize() {
    read_size();
    frame_forget(t.frame);
    t.notice_shown = false;
    present_now();
}

void service_session() {
    if (!session_pending()) return;
    const int e = session_take_events();
    if (e & session_resumed) take_back();
    if (e & session_resized) on_resize();
}

// ---- Input -----------------------------------------------------------------------------

int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

bool feed_events() {
    const bool any = !t.events.empty();
    for (const term_event& e : t.events) {
        if (e.kind == term_event::key) {
            pc_key_push(e.code);
            continue;
        }
        if (t.too_small) continue;   // nothing to point at
        const int row = clamp_int(e.row - t.off_row, 0, t.vis_rows - 1);
        const int col = clamp_int(e.col - t.off_col, 0, pc_cols - 1);
        if (e.kind == term_event::mouse_move)
            pc_mouse_feed_motion(row, col);
        else
            pc_mouse_feed_button(e.button, e.down, row, col);
    }
    t.events.clear();
    return any;
}

// Reads what the terminal has sent (poll said it is there). A closed terminal is a hangup.
bool read_input() {
    unsigned char buf[4096];
    const ssize_t n = read(t.in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
        kill(getpid(), SIGHUP);
        _exit(128 + SIGHUP);
    }
    decoder_feed(t.dec, buf, static_cast<std::size_t>(n), mono_ms(), t.events);
    return feed_events();
}

bool expire_held_bytes() {
    if (decoder_deadline(t.dec) > mono_ms()) return false;
    decoder_timeout(t.dec, mono_ms(), t.events);
    return feed_events();
}

// Blocks until input is fed (true) or the clock reaches until (false); resizes and
// resumptions are dealt with meanwhile.
bool wait_for(uint64_t until) {
    for (;;) {
        service_session();
        if (expire_held_bytes()) return true;
        const uint64_t now = mono_ms();
        const uint64_t until_mono = until == no_deadline ? no_deadline : until - t.midnight_ms + t.start_mono_ms;
        if (until_mono != no_deadline && now >= until_mono) return false;
        const uint64_t wake = std::min(until_mono, decoder_deadline(t.dec));
        const int timeout = wake == no_deadline ? -1 : static_cast<int>(std::min<uint64_t>(wake - std::min(wake, now), 3600000));
        pollfd fds[2] = {{t.in_fd, POLLIN, 0}, {session_event_fd(), POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (n <= 0) continue;
        if (fds[1].revents != 0) continue;   // a signal came: service it first
        if (fds[0].revents != 0 && read_input()) return true;
    }
}

// ---- The back end ----------------------------------------------------------------------

uint64_t term_now_ms() { return t.midnight_ms + (mono_ms() - t.start_mono_ms); }

void term_pump() {
    service_session();
    pollfd fd{t.in_fd, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && fd.revents != 0) {
        read_input();
        fd.revents = 0;
    }
    expire_held_bytes();
}

bool term_wait(uint64_t until_ms) {
    present_now();
    return wait_for(until_ms);
}

void term_present() { present_now(); }

void term_sleep(unsigned seconds) {
    present_now();
    const uint64_t until = term_now_ms() + uint64_t{seconds} * 1000;
    while (term_now_ms() < until) wait_for(until);
}

// fork and exec, reporting a failed exec through a pipe closed on exec.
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
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(path.c_str(), const_cast<char* const*>(argv));
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (got > 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int term_spawn(const char* name, const char* const* argv, int lookup) {
    const char* path_env = std::getenv("PATH");
    const std::string path = lookup == spawn_unix ? find_unix_program(name, path_env)
                                                  : find_program(name, path_env);
    if (path.empty()) return -1;
    const bool full_screen = t.held && session_active();
    if (full_screen) {
        present_now();
        hand_back();
    }
    session_child_running(true);
    const int result = run_child(path, argv);
    session_child_running(false);
    if (full_screen) take_back();
    return result;
}

void leave_full_screen() {
    if (!t.held) return;
    if (session_active()) {
        present_now();
        hand_back();
    }
    t.held = false;
}

void term_console_clear() {
    leave_full_screen();
    write_text(t.caps.clear.c_str());
}

void term_exit(int code) {
    leave_full_screen();
    std::fflush(stdout);
    std::exit(code);
}

// While we hold the screen, standard output is the screen: characters land at the
// cursor as the BIOS teletype writes them.
void teletype(int ch) {
    int row = 0, col = 0;
    pc_read_cursor(&row, &col);
    row = std::min(row, pc_rows - 1);
    col = std::min(col, pc_cols - 1);
    if (ch == '\r') {
        col = 0;
    } else if (ch == '\n') {
        ++row;
    } else if (ch == 8) {
        col = std::max(col - 1, 0);
    } else {
        uint16_t& cell = pc_vram[row * pc_cols + col];
        cell = static_cast<uint16_t>((cell & 0xFF00) | (ch & 0xFF));
        if (++col == pc_cols) col = 0, ++row;
    }
    if (row == pc_rows) {
        pc_scroll_up(1, pc_vram[(pc_rows - 1) * pc_cols] >> 8, 0, 0, pc_rows - 1, pc_cols - 1);
        row = pc_rows - 1;
    }
    pc_set_cursor(row, col);
}

void term_stdoutch(int ch) {
    if (ch == 7) return write_text("\a");
    if (t.held) return teletype(ch);
    const char c = static_cast<char>(ch);
    (void)!write(t.out_fd, &c, 1);
}

int term_osmajor() { return 6; }
bool term_mouse_vector() { return true; }

bool term_mouse_reset() {
    if (!t.mouse_can) return false;
    t.mouse_on = true;                       // reported from the next update on
    return true;
}

constexpr pc_backend term_backend = {
    term_pump,  term_wait,          term_now_ms, term_present,  term_sleep,
    term_spawn, term_console_clear, term_exit,   term_stdoutch, term_osmajor,
    term_mouse_vector, term_mouse_reset,
};

// ---- Start -----------------------------------------------------------------------------

// The Linux console reports nothing without a pointer daemon, whatever its description
// says; other terminals say so in terminfo, or are of a family known to report.
bool terminal_reports_mouse() {
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return false;
    if (!ti_str("kmous").empty() || std::getenv("VTE_VERSION") != nullptr) return true;
    if (term == nullptr) return false;
    for (const char* family : {"xterm", "tmux", "screen", "rxvt", "vte", "gnome", "konsole",
                               "alacritty", "kitty", "foot", "wezterm"})
        if (std::strncmp(term, family, std::strlen(family)) == 0) return true;
    return false;
}

void teach_terminfo_keys() {
    struct named { const char* cap; uint16_t code; };
    static constexpr named keys[] = {
        {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
        {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
        {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},
        {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},   {"kf4", 0x3E00},
        {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
        {"kf9", 0x4300},   {"kf10", 0x4400},  {"kf11", 0x8500},  {"kf12", 0x8600},
    };
    for (const named& k : keys) decoder_add(t.dec, ti_str(k.cap).c_str(), k.code);
}

int esc_delay_from_env() {
    const char* s = std::getenv("ESCDELAY");
    if (s == nullptr || *s == '\0') return default_esc_delay_ms;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    return (*end == '\0' && v >= 0 && v <= 10000) ? static_cast<int>(v) : default_esc_delay_ms;
}

bool open_description() {
    const char* term = std::getenv("TERM");
    if (term != nullptr && *term != '\0' && ti_setup(term, t.out_fd)) return true;
    return ti_setup("xterm-256color", t.out_fd);
}

void read_caps(bool utf8) {
    frame_caps& c = t.caps;
    c.cup = cup_string;
    c.cub = cub_string;
    c.cuf = cuf_string;
    c.cub1 = ti_str("cub1");
    c.ncolours = ti_str("setaf").empty() ? 0 : std::max(ti_num("colors"), 0);
    if (c.ncolours < 8) c.ncolours = 0;
    for (int i = 0; i < 16 && c.ncolours > 0; ++i)
        if (i < c.ncolours) c.setaf[i] = ti_parm("setaf", i);
    for (int i = 0; i < 8 && c.ncolours > 0; ++i) c.setab[i] = ti_parm("setab", i);
    c.sgr0 = ti_str("sgr0");
    c.bold = ti_str("bold");
    c.blink = ti_str("blink");
    c.rev = ti_str("rev");
    c.clear = ti_str("clear");
    if (c.clear.empty()) c.clear = "\x1b[H\x1b[2J";
    c.civis = ti_str("civis");
    c.cnorm = ti_str("cnorm");
    c.utf8 = utf8;
    if (!utf8) {
        c.smacs = ti_str("smacs");
        c.rmacs = ti_str("rmacs");
        t.enacs = ti_str("enacs");
        const std::string acsc = ti_str("acsc");
        for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
            c.acs_map[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
    }
    t.smcup = ti_str("smcup");
    t.rmcup = ti_str("rmcup");
    // Without a screen of its own to leave, the terminal is cleared when we go, rather
    // than left showing the dialog under the shell's prompt.
    if (t.rmcup.empty()) t.rmcup = t.caps.clear;
}

void build_reset_text() {
    std::string reset;
    if (t.mouse_can) reset += mouse_off_text;
    reset += t.caps.sgr0 + t.caps.cnorm + t.rmcup;
    session_set_reset(reset.c_str());
}

// Keys one by one and unechoed; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals; Ctrl-S and
// Ctrl-Q are keys, not flow control that could freeze the screen; CR stays CR.
void make_prog_modes() {
    tcgetattr(t.in_fd, &t.prog);
    t.prog.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    t.prog.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
    t.prog.c_cc[VMIN] = 1;
    t.prog.c_cc[VTIME] = 0;
}

}  // namespace

int term_start(char* why, std::size_t room) noexcept {
    if (!isatty(t.in_fd) || !isatty(t.out_fd)) {
        std::snprintf(why, room, "a terminal is needed on standard input and output");
        return -1;
    }
    if (!open_description()) {
        std::snprintf(why, room, "no terminal description for TERM=%s or xterm-256color",
                      std::getenv("TERM") ? std::getenv("TERM") : "");
        return -1;
    }
    if (ti_str("cup").empty()) {
        std::snprintf(why, room, "this terminal (TERM=%s) cannot move the cursor; "
                      "set TERM to your terminal's type", std::getenv("TERM") ? std::getenv("TERM") : "");
        return -1;
    }
    if (session_open(t.in_fd, t.out_fd) != 0) {
        std::snprintf(why, room, "cannot take the terminal: %s", std::strerror(errno));
        return -1;
    }
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    read_caps(utf8);
    t.mouse_can = terminal_reports_mouse();
    build_reset_text();
    make_prog_modes();
    decoder_init(t.dec, utf8, esc_delay_from_env());
    teach_terminfo_keys();
    t.start_mono_ms = mono_ms();
    t.midnight_ms = local_ms_since_midnight();
    t.held = true;
    enter_full_screen();
    read_size();
    pc_use(&term_backend);
    return 0;
}

}  // namespace vr
