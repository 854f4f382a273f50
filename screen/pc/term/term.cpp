#include "screen/pc/term/term.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/answers.h"
#include "screen/pc/term/caps.h"
#include "screen/pc/term/decode.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/glyphs.h"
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
    std::string modes_ours;                  // the modes the frame writer relies on, and paste
    std::string modes_off;                   // paste mode off, before we leave
    std::string leave;                       // colours reset, cursor shown, full screen left
    bool ansi = false;                       // the terminal speaks ANSI (CSI) sequences
    bool keyboard_protocol = false;          // it answered CSI ? u: its keys come as CSI u
    bool answers_queries = false;            // it answered the start's device attributes query
    int answer_wait_ms = 0;                  // how long leaving waits for its answer
    uint64_t asked_ms = 0;                   // when the start's queries went out
    uint64_t late_answers_until = 0;         // their answers may still come: not keys
    bool frame_cut = false;                  // a frame went out only in part
    bool notice_shown = false;               // the too-small notice is on the screen
    int rows = 0, cols = 0;                  // the terminal's size
    int off_row = 0, off_col = 0, vis_rows = pc_rows;
    bool too_small = false;
    key_decoder dec{};
    std::vector<term_event> events;
    std::vector<uint16_t> kept_keys;         // typed while the notice showed: given later
    bool mouse_can = false;                  // the terminal can report the mouse
    bool mouse_on = false;                   // the driver was reset: report while active
    bool mouse_sent = false;                 // the terminal has been told to report
    uint64_t start_mono_ms = 0, midnight_ms = 0;
};

term_state t;

constexpr std::size_t kept_keys_max = 256;
constexpr int answer_wait_ms = 100;          // a terminal that answers nothing costs this
constexpr int late_answer_ms = 10000;        // how long a late answer is still told from keys
constexpr int way_out_budget_ms = 500;       // per write on the way out of a signal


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

[[noreturn]] void end_by_signal(int sig);

// Every byte for the terminal goes out here. false when it went out only in part: a hard
// error, or (with stop_cuts) a stop waiting; the terminal's contents are then unknown and
// the next frame repaints all. An ending signal ends the program from here.
bool out(const std::string& s, bool stop_cuts) {
    if (s.empty()) return true;
    const int r = session_write(s.data(), s.size(), stop_cuts);
    if (r == write_done) return true;
    t.frame_cut = true;
    frame_forget(t.frame);
    if (session_ending_signal() != 0) end_by_signal(session_ending_signal());
    return false;
}

// Reporting is switched on after an update has put the terminal in full-screen mode, so
// that the modes never land on the user's normal screen.
void mouse_reporting(bool on) {
    if (!t.mouse_can || !t.mouse_on || on == t.mouse_sent) return;
    out(on ? mouse_on_text : mouse_off_text, false);
    t.mouse_sent = on;
}

// The device attributes answer came, rtt_ms after the question: the terminal answers,
// and leaving waits for its answer a few round trips, but at least answer_wait_ms.
void terminal_answers(uint64_t rtt_ms) {
    t.answers_queries = true;
    t.answer_wait_ms = static_cast<int>(std::clamp<uint64_t>(4 * rtt_ms, answer_wait_ms, 2000));
    t.late_answers_until = 0;
}

// Reads the terminal's answers for up to ms, until the device attributes answer; what
// the user typed meanwhile is kept for the decoder when keep is true.
term_answers collect_answers(int ms, bool keep) {
    term_answers got;
    std::string bytes, rest;
    const uint64_t until = mono_ms() + static_cast<uint64_t>(ms);
    for (uint64_t now = mono_ms(); !got.device_attributes && now < until; now = mono_ms()) {
        unsigned char buf[512];
        const long n = session_read(buf, sizeof buf, static_cast<int>(until - now));
        if (n < 0) break;
        bytes.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(std::max(n, 0L)));
        got = term_answers{};
        rest.clear();
        scan_answers(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), got, rest);
    }
    if (keep && !rest.empty())
        decoder_feed(t.dec, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(),
                     mono_ms(), t.events);
    return got;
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
}

void draw_notice(std::string& s) {
    char text[96];
    std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d now).",
                  pc_cols, min_rows, t.cols, t.rows);
    const int len = static_cast<int>(std::strlen(text));
    const int col = len < t.cols ? (t.cols - len) / 2 : 0;
    s += t.caps.sgr0;
    s += t.caps.clear;
    s += t.caps.cup(t.rows / 2, col);
    s.append(text, static_cast<std::size_t>(std::min(len, t.cols - col)));
    s += t.caps.civis;
}

// Sends what changed since the last frame in one write. A frame cut short by a stop is
// forgotten; the stop is dealt with at the next wait and the frame sent whole after it.
void present_now() {
    if (!t.held || !session_active()) return;
    std::string s;
    if (t.too_small) {
        if (!t.notice_shown) draw_notice(s);
        t.notice_shown = true;
        frame_forget(t.frame);
    } else {
        t.notice_shown = false;
        int row = 0, col = 0;
        pc_read_cursor(&row, &col);
        const frame_place place{t.rows, t.cols, t.off_row, t.off_col, t.vis_rows};
        frame_encode(t.frame, t.caps, place, pc_vram, row, col, s);
    }
    if (!out(s, true)) return;
    mouse_reporting(true);
}

// ---- Taking and handing back the terminal ---------------------------------------------

// Our modes, and the terminal put in the state the frame writer relies on whatever the
// program before us left it in; the next frame repaints everything.
void enter_full_screen() {
    session_take_modes(&t.prog);
    out(t.smcup + t.modes_ours + t.enacs, false);
    session_set_active(true);
    frame_forget(t.frame);
    t.frame_cut = false;
    t.notice_shown = false;
    t.mouse_sent = false;
}

// Reporting off, then what the terminal still sends up to the answer of a device
// attributes query is dropped, so that no report in flight reaches the shell or the
// next program as typed text.
void hand_back() {
    if (!session_active()) return;
    std::string s = t.frame_cut ? "\x18" : "";   // CAN: ends a sequence cut short
    if (t.mouse_sent) s += mouse_off_text;
    s += t.modes_off;
    const bool ask = t.answers_queries && (t.mouse_sent || !t.modes_off.empty());
    if (ask) s += "\x1b[c";
    t.mouse_sent = false;
    if (out(s, false) && ask) collect_answers(t.answer_wait_ms, false);
    out(t.leave, false);
    session_set_active(false);
    session_give_modes();
    t.dec.nheld = 0;             // what was held, and a paste, ended with our modes
    t.dec.in_paste = false;
    t.frame_cut = false;
}

// The way out for an ending signal, or a terminal that went away: as much as the
// terminal takes within a bounded wait, then the same signal.
void end_by_signal(int sig) {
    if (session_active()) {
        std::string s = "\x18";
        if (t.mouse_sent) s += mouse_off_text;
        s += t.modes_off;
        s += t.leave;
        session_set_active(false);
        session_write_bounded(s.data(), s.size(), way_out_budget_ms);
    }
    session_die_of(sig);
}

void take_back() {
    if (!t.held) return;
    session_discard_events(session_resumed | session_resized);   // read_size looks now
    enter_full_screen();
    read_size();
    present_now();
}

void stop_now() {
    const bool was_active = session_active();
    if (was_active) hand_back();   // a frame cut by the stop is sent whole after it
    session_stop_self();
    if (was_active) take_back();
}

void on_resize() {
    read_size();
    frame_forget(t.frame);
    t.notice_shown = false;
    present_now();
}

void service_session() {
    if (const int sig = session_ending_signal()) end_by_signal(sig);
    const unsigned e = session_take_events();
    if (e & session_stop) stop_now();
    if (e & session_resumed) take_back();
    if (e & session_resized) on_resize();
    if (const int sig = session_ending_signal()) end_by_signal(sig);
}

// ---- Input -----------------------------------------------------------------------------

int clamp_int(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Gives the keys kept while the notice showed, once the screen shows again.
bool release_kept_keys() {
    if (t.too_small || t.kept_keys.empty()) return false;
    for (const uint16_t k : t.kept_keys) pc_key_push(k);
    t.kept_keys.clear();
    return true;
}

// Keys wait while the notice hides the screen: nothing is answered blind.
bool feed_events() {
    bool any = release_kept_keys();
    for (const term_event& e : t.events) {
        if (e.kind == term_event::key) {
            if (t.too_small) {
                if (t.kept_keys.size() < kept_keys_max) t.kept_keys.push_back(e.code);
                continue;
            }
            pc_key_push(e.code);
            any = true;
            continue;
        }
        if (t.too_small) continue;   // nothing to point at
        const int row = clamp_int(e.row - t.off_row, 0, t.vis_rows - 1);
        const int col = clamp_int(e.col - t.off_col, 0, pc_cols - 1);
        if (e.kind == term_event::mouse_move)
            pc_mouse_feed_motion(row, col);
        else
            pc_mouse_feed_button(e.button, e.down, row, col);
        any = true;
    }
    t.events.clear();
    return any;
}

// Reads what the terminal has sent (poll said it is there). A closed terminal is a hangup.
bool read_input() {
    unsigned char buf[4096];
    const ssize_t n = read(t.in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) end_by_signal(SIGHUP);
    const uint64_t now = mono_ms();
    if (now < t.late_answers_until) {   // the start's answers, over a slow link
        term_answers got;
        std::string rest;
        scan_answers(buf, static_cast<std::size_t>(n), got, rest);
        if (got.device_attributes) terminal_answers(now - t.asked_ms);
        decoder_feed(t.dec, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(), now, t.events);
        return feed_events();
    }
    decoder_feed(t.dec, buf, static_cast<std::size_t>(n), now, t.events);
    return feed_events();
}

bool expire_held_bytes() {
    if (decoder_deadline(t.dec) > mono_ms()) return false;
    decoder_timeout(t.dec, mono_ms(), t.events);
    return feed_events();
}

// Blocks until input is fed (true) or the clock reaches until (false). What the signal
// handlers recorded is dealt with first, each time round.
bool wait_for(uint64_t until) {
    for (;;) {
        service_session();
        if (release_kept_keys()) return true;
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
        session_child_signals();
        execv(path.c_str(), const_cast<char* const*>(argv));
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        if (const int sig = session_ending_signal()) session_die_of(sig);
    }
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        if (const int sig = session_ending_signal()) session_die_of(sig);   // as we were told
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

// The frame that would go out now is never seen: full-screen mode is left at once.
void leave_full_screen() {
    if (!t.held) return;
    hand_back();
    t.held = false;
}

void term_console_clear() {
    leave_full_screen();
    out(t.caps.clear, false);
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
    if (ch == 7) {
        out("\a", false);
        return;
    }
    if (t.held) return teletype(ch);
    out(std::string(1, static_cast<char>(ch)), false);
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
    const char* vte = std::getenv("VTE_VERSION");
    const char* colorterm = std::getenv("COLORTERM");
    caps_read(t.caps, utf8, std::getenv("TERM"), vte != nullptr && *vte != '\0',
              colorterm != nullptr && *colorterm != '\0', t.enacs);
    t.smcup = ti_str("smcup");
    t.rmcup = ti_str("rmcup");
    // Without a screen of its own to leave, the terminal is cleared when we go, rather
    // than left showing the dialog under the shell's prompt.
    if (t.rmcup.empty()) t.rmcup = t.caps.clear;
}

// What we set on taking the terminal, whatever the program before us left behind:
// insert mode off, G0 the ASCII set and selected, scrolling over the whole screen,
// origin mode off, autowrap as the description says (the writer's cursor model), cursor
// keys and keypad in their normal modes (the decoder reads both forms anyway), and
// bracketed paste on. Then the line-drawing set made available where we use it.
void build_mode_texts() {
    t.ansi = t.caps.cup(0, 0).rfind("\x1b[", 0) == 0;
    if (t.ansi) {
        t.modes_ours = "\x1b[4l\x0f\x1b(B\x1b[r\x1b[?6l";
        t.modes_ours += ti_flag("am") ? "\x1b[?7h" : "\x1b[?7l";
        t.modes_ours += "\x1b[?1l\x1b>\x1b[?2004h";
        t.modes_off = "\x1b[?2004l";
        if (t.keyboard_protocol) {          // Esc as CSI 27 u: no wait to tell it from a key's start
            t.modes_ours += "\x1b[>1u";
            t.modes_off += "\x1b[<u";
        }
    } else {
        t.modes_ours = ti_str("rmir") + ti_str("rmacs") + ti_str("rmkx") +
                       (ti_flag("am") ? ti_str("smam") : ti_str("rmam"));
        t.modes_off.clear();
    }
    t.leave = t.caps.sgr0 + t.caps.cnorm + t.rmcup;
    std::string reset = "\x18";   // CAN: a sequence a crash cut short ends here
    if (t.mouse_can) reset += mouse_off_text;
    reset += t.modes_off + t.leave;
    session_set_reset(reset.c_str());
}

// One round trip at start, in one write ending with the device attributes query: whether
// the terminal answers queries at all (then leaving can wait for in-flight reports), and
// in UTF-8 how wide it draws the light shade, whose East Asian width is "ambiguous". A
// terminal set to draw such glyphs two cells wide would break the 80-column layout, so
// the screen is then drawn as without UTF-8: the line-drawing set and ASCII stand-ins.
void ask_terminal(bool utf8) {
    if (!t.ansi) return;
    // The shade's width; then whether a repeat (CSI n b) repeats it, and a plain letter,
    // and whether a repeat goes on past the last column; then the keyboard protocol; then
    // the end of the batch. What this writes the first frame clears.
    std::string q;
    if (utf8) q = "\r\xe2\x96\x91\x1b[6n\x1b[2b\x1b[6n";
    q += "\rx\x1b[2b\x1b[6n\x1b[1;1Hx\x1b[" + std::to_string(std::max(t.cols, 1)) + "b\x1b[6n";
    q += "\x1b[?u\x1b[c";
    t.asked_ms = mono_ms();
    if (!out(q, false)) return;
    const term_answers got = collect_answers(answer_wait_ms, true);
    if (got.device_attributes)
        terminal_answers(mono_ms() - t.asked_ms);
    else
        t.late_answers_until = mono_ms() + late_answer_ms;
    const int* col = got.cpr_cols;
    const int width = utf8 && got.ncpr >= 1 ? col[0] - 1 : 1;
    const bool wide = utf8 && width >= 2;
    const bool rep_glyph = utf8 && got.ncpr >= 3 && width >= 1 && col[1] - col[0] == 2 * width;
    const int letters = utf8 ? 2 : 0;            // the letter's report; the wrap's is next
    const bool rep_ascii = got.ncpr > letters && col[letters] == 4;
    const bool rep_wraps = rep_ascii && got.ncpr > letters + 1 && got.cpr_rows[letters + 1] == 2 &&
                           col[letters + 1] == 2;
    const bool keyboard = got.keyboard_flags >= 0;
    if (wide) read_caps(false);
    t.caps.rep_ascii = rep_ascii;
    t.caps.rep_glyph = rep_glyph && !wide;
    t.caps.rep_wraps = rep_wraps;
    if (wide || keyboard) {
        t.keyboard_protocol = keyboard;
        build_mode_texts();
        out((wide ? t.enacs : std::string()) + (keyboard ? "\x1b[>1u" : ""), false);
    }
    feed_events();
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
    build_mode_texts();
    make_prog_modes();
    decoder_init(t.dec, utf8, esc_delay_from_env());
    teach_terminfo_keys();
    t.start_mono_ms = mono_ms();
    t.midnight_ms = local_ms_since_midnight();
    t.held = true;
    pc_use(&term_backend);
    enter_full_screen();
    read_size();
    ask_terminal(utf8);
    return 0;
}

}  // namespace vr
