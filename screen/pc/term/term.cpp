#include "screen/pc/term/term.h"

#include "screen/pc/cp437.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/decode.h"
#include "screen/pc/term/glyphs.h"
#include "screen/pc/term/lookup.h"
#include "screen/pc/term/session.h"

#include <curses.h>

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
    SCREEN* screen = nullptr;
    WINDOW* pad = nullptr;                   // the 80x25 screen as the terminal shows it
    int in_fd = 0, out_fd = 1;
    bool held = false;                       // full-screen mode wanted (not after console_clear)
    bool utf8 = false;
    attr_t attrs[256] = {};                  // per PC attribute: curses attributes ...
    short pairs[256] = {};                   // ... and colour pair
    uint16_t shown[pc_cells] = {};           // what the pad holds
    bool shown_valid = false;
    bool repaint = true;                     // next present sends the whole screen
    int cur_row = -1, cur_col = -1;          // cursor as last shown
    int rows = 0, cols = 0;                  // the terminal's size
    int off_row = 0, off_col = 0, vis_rows = pc_rows;
    bool too_small = false;
    key_decoder dec{};
    std::vector<term_event> events;
    bool mouse_can = false;                  // the terminal can report the mouse
    bool mouse_on = false;                   // the driver was reset: report while active
    bool mouse_sent = false;                 // the terminal has been told to report
    uint64_t start_mono_ms = 0, midnight_ms = 0;
    std::string clear_text, smcup_text;
};

term_state t;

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

const char* cap(const char* name) {
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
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

void build_styles() {
    const int ncolours = has_colors() ? COLORS : 0;
    const int npairs = has_colors() ? COLOR_PAIRS : 0;
    bool pair_done[256] = {};
    for (int a = 0; a < 256; ++a) {
        const cell_style s = style_for_attr(a, ncolours, npairs);
        attr_t at = A_NORMAL;
        if (s.bold) at |= A_BOLD;
        if (s.blink) at |= A_BLINK;
        if (s.reverse) at |= A_REVERSE;
        t.attrs[a] = at;
        t.pairs[a] = s.pair;
        if (s.pair > 0 && s.pair < 256 && !pair_done[s.pair]) {
            init_pair(s.pair, s.fg, s.bg);
            pair_done[s.pair] = true;
        }
    }
}

void put_cell(int i) {
    const int ch = pc_vram[i] & 0xFF, a = pc_vram[i] >> 8;
    const int r = i / pc_cols, c = i % pc_cols;
    if (t.utf8) {
        const wchar_t wc[2] = {static_cast<wchar_t>(cp437_unicode[static_cast<std::size_t>(ch)]), 0};
        cchar_t cc{};
        setcchar(&cc, wc, t.attrs[a], t.pairs[a], nullptr);
        mvwadd_wch(t.pad, r, c, &cc);   // ERR at the bottom-right cell, which is written all the same
    } else {
        const char acs = cp437_acs(static_cast<uint8_t>(ch));
        const chtype glyph = acs != 0 ? NCURSES_ACS(acs)
                                      : static_cast<chtype>(static_cast<unsigned char>(cp437_ascii[static_cast<std::size_t>(ch)]));
        mvwaddch(t.pad, r, c, glyph | t.attrs[a] | static_cast<chtype>(COLOR_PAIR(t.pairs[a])));
    }
}

void layout() {
    getmaxyx(stdscr, t.rows, t.cols);
    t.too_small = t.rows < min_rows || t.cols < pc_cols;
    t.vis_rows = t.rows >= pc_rows ? pc_rows : min_rows;
    t.off_row = t.too_small ? 0 : (t.rows - t.vis_rows) / 2;
    t.off_col = t.too_small ? 0 : (t.cols - pc_cols) / 2;
}

void draw_notice() {
    char text[96];
    std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d now).",
                  pc_cols, min_rows, t.cols, t.rows);
    const int len = static_cast<int>(std::strlen(text));
    const int col = len < t.cols ? (t.cols - len) / 2 : 0;
    mvwaddnstr(stdscr, t.rows / 2, col, text, t.cols - col);
}

// Sends what changed in the cell buffer since the last present, in one update.
void present_now() {
    if (!t.held || !session_active()) return;
    bool changed = false;
    for (int i = 0; i < pc_cells; ++i)
        if (!t.shown_valid || pc_vram[i] != t.shown[i]) {
            put_cell(i);
            t.shown[i] = pc_vram[i];
            changed = true;
        }
    t.shown_valid = true;
    int row = 0, col = 0;
    pc_read_cursor(&row, &col);
    if (!changed && !t.repaint && row == t.cur_row && col == t.cur_col) {
        mouse_reporting(true);
        return;
    }
    session_hold_signals(true);
    if (t.repaint) {
        werase(stdscr);
        if (t.too_small) draw_notice();
        wnoutrefresh(stdscr);
        touchwin(t.pad);
        clearok(curscr, TRUE);
    }
    if (!t.too_small) {
        const bool visible = row < t.vis_rows && col < pc_cols;
        if (visible) wmove(t.pad, row, col);
        curs_set(visible ? 1 : 0);
        pnoutrefresh(t.pad, 0, 0, t.off_row, t.off_col, t.off_row + t.vis_rows - 1,
                     t.off_col + pc_cols - 1);
    }
    doupdate();
    mouse_reporting(true);
    session_hold_signals(false);
    t.repaint = false;
    t.cur_row = row;
    t.cur_col = col;
}

// ---- Taking and handing back the terminal ---------------------------------------------

void hand_back() {
    mouse_reporting(false);
    def_prog_mode();
    endwin();
    session_set_active(false);
}

// After a started program: ncurses knows it left, and resumes itself at the next update.
void take_back_after_child() {
    reset_prog_mode();
    session_set_active(true);
    t.repaint = true;
    present_now();
}

// After a stop: our handler gave the terminal back behind ncurses' back.
void take_back_after_stop() {
    if (!t.held) return;
    reset_prog_mode();
    if (!t.smcup_text.empty()) write_text(t.smcup_text.c_str());
    session_set_active(true);
    t.mouse_sent = false;                    // the stop switched it off
    curs_set(0);                             // and showed the cursor: make ncurses say it again
    t.repaint = true;
    present_now();
}

void on_resize() {
    winsize ws{};
    if (ioctl(t.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    layout();
    t.repaint = true;
    present_now();
}

void service_session() {
    if (!session_pending()) return;
    const int e = session_take_events();
    if (e & session_resumed) take_back_after_stop();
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

int term_spawn(const char* name, const char* const* argv) {
    const std::string path = find_program(name, std::getenv("PATH"));
    if (path.empty()) return -1;
    const bool full_screen = t.held && session_active();
    if (full_screen) {
        present_now();
        hand_back();
    }
    session_child_running(true);
    const int result = run_child(path, argv);
    session_child_running(false);
    if (full_screen) take_back_after_child();
    return result;
}

void leave_full_screen() {
    if (!t.held) return;
    if (session_active()) {
        present_now();
        mouse_reporting(false);
        endwin();
        session_set_active(false);
    }
    t.held = false;
}

void term_console_clear() {
    leave_full_screen();
    write_text(t.clear_text.c_str());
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
    if (cap("kmous") != nullptr || std::getenv("VTE_VERSION") != nullptr) return true;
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
    for (const named& k : keys) decoder_add(t.dec, cap(k.cap), k.code);
}

int esc_delay_from_env() {
    const char* s = std::getenv("ESCDELAY");
    if (s == nullptr || *s == '\0') return default_esc_delay_ms;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    return (*end == '\0' && v >= 0 && v <= 10000) ? static_cast<int>(v) : default_esc_delay_ms;
}

SCREEN* open_screen() {
    const char* term = std::getenv("TERM");
    SCREEN* s = nullptr;
    if (term != nullptr && *term != '\0') s = newterm(term, stdout, stdin);
    if (s == nullptr) s = newterm("xterm-256color", stdout, stdin);
    return s;
}

void build_reset_text() {
    std::string reset;
    if (t.mouse_can) reset += mouse_off_text;
    for (const char* name : {"sgr0", "cnorm", "rmcup"})
        if (const char* s = cap(name)) reset += s;
    session_set_reset(reset.c_str());
}

void set_prog_modes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Ctrl-S and Ctrl-Q are keys here, not flow control that could freeze the screen.
    termios tio{};
    if (tcgetattr(t.in_fd, &tio) == 0) {
        tio.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        tcsetattr(t.in_fd, TCSADRAIN, &tio);
    }
    def_prog_mode();
}

}  // namespace

int term_start(char* why, std::size_t room) noexcept {
    if (!isatty(t.in_fd) || !isatty(t.out_fd)) {
        std::snprintf(why, room, "a terminal is needed on standard input and output");
        return -1;
    }
    if (session_open(t.in_fd, t.out_fd) != 0) {
        std::snprintf(why, room, "cannot take the terminal: %s", std::strerror(errno));
        return -1;
    }
    t.screen = open_screen();
    if (t.screen == nullptr) {
        std::snprintf(why, room, "no terminal description for TERM=%s or xterm-256color",
                      std::getenv("TERM") ? std::getenv("TERM") : "");
        return -1;
    }
    set_term(t.screen);
    session_set_active(true);
    if (cap("cup") == nullptr) {
        endwin();
        session_set_active(false);
        std::snprintf(why, room, "this terminal (TERM=%s) cannot move the cursor; "
                      "set TERM to your terminal's type", std::getenv("TERM") ? std::getenv("TERM") : "");
        return -1;
    }
    t.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    t.mouse_can = terminal_reports_mouse();
    build_reset_text();
    t.clear_text = cap("clear") != nullptr ? cap("clear") : "\x1b[H\x1b[2J";
    t.smcup_text = cap("smcup") != nullptr ? cap("smcup") : "";
    set_prog_modes();
    if (has_colors()) start_color();
    build_styles();
    t.pad = newpad(pc_rows, pc_cols);
    // Around the screen and under the notice the terminal shows blanks in 07h, light grey
    // on black, like the PC's own blank cells.
    wbkgdset(stdscr, static_cast<chtype>(' ') | t.attrs[0x07] | static_cast<chtype>(COLOR_PAIR(t.pairs[0x07])));
    decoder_init(t.dec, t.utf8, esc_delay_from_env());
    teach_terminfo_keys();
    t.start_mono_ms = mono_ms();
    t.midnight_ms = local_ms_since_midnight();
    t.held = true;
    layout();
    pc_use(&term_backend);
    return 0;
}

}  // namespace vr
