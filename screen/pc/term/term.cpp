#include "screen/pc/term/term.h"

#include "screen/pc/cp437.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/console_keyboard.h"
#include "screen/pc/term/console_mouse.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/findings.h"
#include "screen/pc/term/handover.h"
#include "screen/pc/term/input.h"
#include "screen/pc/term/loop.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/spawn.h"
#include "screen/pc/term/terminfo.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <string>
#include <unistd.h>

namespace vr {

namespace {

constexpr int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;

std::string term_name;      // TERM as found at start; "" when unset
bool term_set = false;      // TERM was set at all

// ---- The back end ----------------------------------------------------------------------

void term_console_clear() noexcept {
    handover_leave();
    out(display_caps().clear, false);
}

void term_exit(int code) noexcept {
    handover_leave();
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

void term_stdoutch(int ch) noexcept {
    if (ch == 7) {
        out("\a", false);
        return;
    }
    if (handover_held()) return teletype(ch);
    out(std::string(1, static_cast<char>(ch)), false);
}

int term_osmajor() noexcept { return 6; }
bool term_mouse_vector() noexcept { return true; }
// Reported from the next frame on, or by gpm on the Linux console.
bool term_mouse_reset() noexcept { return output_mouse_enable() || console_mouse_enable(); }
// gpm draws no pointer on a console whose mouse a program takes.
bool term_draws_pointer() noexcept { return console_mouse_fd() >= 0; }

constexpr pc_backend term_backend = {
    loop_pump,     loop_wait,          loop_now_ms, display_present, loop_sleep,
    spawn_program, term_console_clear, term_exit,   term_stdoutch,   term_osmajor,
    term_mouse_vector, term_mouse_reset, console_capslock_off, term_draws_pointer,
};

// ---- Start -----------------------------------------------------------------------------

bool term_is(const char* prefix) { return term_name.rfind(prefix, 0) == 0; }

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// GNU screen sets STY in what runs in it; tmux also names itself screen, but sets TMUX.
bool inside_gnu_screen() { return env_set("STY") || (term_is("screen") && !env_set("TMUX")); }

// The Linux console reports nothing without a pointer daemon, whatever its description
// says; other terminals say so in terminfo, or are of a family known to report. Inside
// GNU screen the mouse is left alone: once a program there asks for reports (modes 9,
// 1000, 1002 or 1003), screen holds a lone Esc until the next byte comes, so Esc would
// act only with the key after it.
bool terminal_reports_mouse() {
    if (term_is("linux") || inside_gnu_screen()) return false;
    if (!ti_str("kmous").empty() || std::getenv("VTE_VERSION") != nullptr) return true;
    for (const char* family : {"xterm", "tmux", "screen", "rxvt", "vte", "gnome", "konsole",
                               "alacritty", "kitty", "foot", "wezterm"})
        if (term_is(family)) return true;
    return false;
}

bool open_description() {
    if (!term_name.empty() && ti_setup(term_name.c_str(), out_fd)) return true;
    return ti_setup("xterm-256color", out_fd);
}

bool env_is(const char* name, std::initializer_list<const char*> values) {
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    for (const char* w : values)
        if (std::strcmp(v, w) == 0) return true;
    return false;
}

// The terminal takes colours by value: direct colour where its description or
// COLORTERM says so, else 256 indexed ones where it has them.
int colour_values_taken() {
    if (ti_flag("RGB") || ti_flag("Tc") || env_is("COLORTERM", {"truecolor", "24bit"})) return takes_direct;
    return ti_num("colors") >= 256 ? takes_indexed : takes_no_values;
}

// What is known of the terminal before it answers anything. The Linux console has no
// repeat, whatever a description copied onto it says.
findings_known known_before_answers(const term_screen& screen, bool utf8) {
    findings_known k{};
    k.utf8 = utf8;
    k.linux_console = term_is("linux");
    k.rep_described = !ti_str("rep").empty() && !k.linux_console;
    k.values = colour_values_taken();
    k.multiplexer = env_set("TMUX") || inside_gnu_screen() || term_is("tmux") || term_is("screen");
    k.colours = screen.colours;
    k.attrs = screen.attrs;
    k.nattrs = screen.nattrs;
    k.enacs = ti_str("enacs");
    // GNU screen keeps no alternate screen unless its altscreen is set, whatever the
    // description says: inside it leaving clears the dialog away.
    k.clear_on_leave = inside_gnu_screen();
    return k;
}

}  // namespace

int term_start(const term_screen& screen, char* why, std::size_t room) noexcept {
    if (!isatty(in_fd) || !isatty(out_fd)) {
        std::snprintf(why, room, "a terminal is needed on standard input and output");
        return -1;
    }
    const char* term = std::getenv("TERM");
    term_set = term != nullptr;
    term_name = term_set ? term : "";
    if (!open_description()) {
        std::snprintf(why, room, "no terminal description for TERM=%s or xterm-256color",
                      utf8_visible(term_name).c_str());
        return -1;
    }
    if (ti_parm("cup", 0, 0).empty()) {   // none, or one that takes other than two numbers
        std::snprintf(why, room, "this terminal (TERM=%s) cannot move the cursor; "
                      "set TERM to your terminal's type", utf8_visible(term_name).c_str());
        return -1;
    }
    if (session_open(in_fd, out_fd) != 0) {
        std::snprintf(why, room, "cannot take the terminal: %s", std::strerror(errno));
        return -1;
    }
    console_init(session_input_fd(), session_output_fd());
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    findings_start(known_before_answers(screen, utf8), term_set ? term_name.c_str() : nullptr,
                   env_set("VTE_VERSION") || env_set("MLTERM"), env_set("COLORTERM"),
                   terminal_reports_mouse());
    input_init(utf8);
    display_init(screen.rows_needed);
    loop_init();
    pc_use(&term_backend);
    handover_start();
    display_read_size();
    findings_ask(display_place().cols, cp437_unicode[screen.fill_char]);
    return 0;
}

}  // namespace vr
