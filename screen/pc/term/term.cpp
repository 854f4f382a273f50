#include "screen/pc/term/term.h"

#include "screen/pc/cp437.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/caps.h"
#include "screen/pc/term/console.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/handover.h"
#include "screen/pc/term/input.h"
#include "screen/pc/term/loop.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/palette.h"
#include "screen/pc/term/probe.h"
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

void term_console_clear() {
    handover_leave();
    out(display_caps().clear, false);
}

void term_exit(int code) {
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

void term_stdoutch(int ch) {
    if (ch == 7) {
        out("\a", false);
        return;
    }
    if (handover_held()) return teletype(ch);
    out(std::string(1, static_cast<char>(ch)), false);
}

int term_osmajor() { return 6; }
bool term_mouse_vector() { return true; }
// Reported from the next frame on, or by gpm on the Linux console.
bool term_mouse_reset() { return output_mouse_enable() || console_mouse_enable(); }

constexpr pc_backend term_backend = {
    loop_pump,     loop_wait,          loop_now_ms, display_present, loop_sleep,
    spawn_program, term_console_clear, term_exit,   term_stdoutch,   term_osmajor,
    term_mouse_vector, term_mouse_reset, console_capslock_off,
};

// ---- Start -----------------------------------------------------------------------------

bool term_is(const char* prefix) { return term_name.rfind(prefix, 0) == 0; }

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// The Linux console reports nothing without a pointer daemon, whatever its description
// says; other terminals say so in terminfo, or are of a family known to report.
bool terminal_reports_mouse() {
    if (term_is("linux")) return false;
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

// The frame writer's caps for utf8 or not, and the mode strings that go with them.
void read_caps(bool utf8, bool keyboard_protocol, bool mouse_can) {
    std::string enacs;
    caps_read(display_caps(), utf8, term_set ? term_name.c_str() : nullptr,
              env_set("VTE_VERSION") || env_set("MLTERM"), env_set("COLORTERM"), enacs);
    output_set_modes(display_caps(), enacs, keyboard_protocol, mouse_can);
}

bool env_is(const char* name, std::initializer_list<const char*> values) {
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    for (const char* w : values)
        if (std::strcmp(v, w) == 0) return true;
    return false;
}

// The terminal takes colours by value: direct colour where its description or
// COLORTERM says so, else 256 indexed ones where it has them; 0 neither.
constexpr int takes_no_values = 0, takes_indexed = 1, takes_direct = 2;
int colour_values_taken() {
    if (ti_flag("RGB") || ti_flag("Tc") || env_is("COLORTERM", {"truecolor", "24bit"})) return takes_direct;
    return ti_num("colors") >= 256 ? takes_indexed : takes_no_values;
}

// Whether the screens go out in the PC's own colours: as set, or, left to the terminal,
// where its colours that the screens draw in all came and are far from the PC's.
bool pc_colours_wanted(const term_screen& screen, const term_found& f) {
    if (screen.colours != colours_auto) return screen.colours == colours_pc;
    const unsigned drawn = colours_drawn(screen.attrs, screen.nattrs);
    if ((f.palette_known & drawn) != drawn) return false;
    return contrast_kept(f.palette, screen.attrs, screen.nattrs, nullptr) < far_contrast_kept;
}

// What the start knows of the terminal, and what the screen is drawn as so far.
struct start_state {
    term_screen screen;
    bool utf8, mouse_can;
    int values;              // takes_no_values, takes_indexed or takes_direct
    bool wide;               // drawn without UTF-8, as the fill glyph is wide
    bool keyboard_protocol;  // pushed while we hold the terminal
    bool pc_colours;         // the PC's colour values go out
};
start_state st{};

// The start's findings, as far as they go (probe.h), applied to how the screen is
// drawn. A terminal that draws the screen's fill glyph two cells wide would break the
// 80-column layout, so the screen is then drawn as without UTF-8: the line-drawing set
// and ASCII stand-ins. The keyboard protocol, where the terminal speaks it, is pushed
// while we hold the terminal. A change of drawing or colours repaints the screen whole;
// repeats count from the next frame on. The cells that waited for the findings go out
// with the next frame.
void apply_findings() {
    const term_found& f = probe_found();
    const bool wide = st.utf8 && f.glyph_width >= 2;
    const bool keyboard = f.keyboard_protocol;
    const bool pc = st.values != takes_no_values && pc_colours_wanted(st.screen, f);
    const bool redraw = wide != st.wide || pc != st.pc_colours;
    if (wide != st.wide || keyboard != st.keyboard_protocol) {
        read_caps(st.utf8 && !wide, keyboard, st.mouse_can);
        if (session_active())   // else taking the terminal back sends them
            out((wide && !st.wide ? output_modes().enacs : std::string()) +
                (keyboard && !st.keyboard_protocol ? "\x1b[>1u" : ""), false);
    }
    frame_caps& caps = display_caps();
    caps.rep_ascii = f.rep_ascii;
    caps.rep_glyph = f.rep_glyph && !wide;
    caps.rep_wraps = f.rep_wraps;
    if (pc) caps_use_rgb(caps, pc_palette, st.values == takes_direct);
    st.wide = wide;
    st.keyboard_protocol = keyboard;
    st.pc_colours = pc;
    if (redraw) display_forget();
    display_hold(-1);
}

// The start's one round trip, sent but not waited for. The palette is asked only where
// it decides something: colours left to the terminal that can take them by value, and
// not on the Linux console, whose colours are the PC's own and which would show the
// question. Until the answers are in (or their bound has passed), the cells of the fill
// glyph wait: drawn as a terminal that answered nothing draws them, they would cost the
// most bytes of the screen, and be drawn again once the answers came.
void ask_terminal() {
    st.values = colour_values_taken();
    const bool palette = st.screen.colours == colours_auto && st.values != takes_no_values && !term_is("linux");
    const probe_asked asked{st.utf8, display_place().cols, cp437_unicode[st.screen.fill_char],
                            palette ? colours_drawn(st.screen.attrs, st.screen.nattrs) : 0u};
    if (st.screen.colours == colours_pc && st.values != takes_no_values) {
        caps_use_rgb(display_caps(), pc_palette, st.values == takes_direct);
        st.pc_colours = true;
    }
    if (!probe_send(asked)) return;
    input_expect_positions(probe_positions_asked(asked));
    display_hold(st.screen.fill_char);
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
    st = start_state{};
    st.screen = screen;
    st.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    st.mouse_can = terminal_reports_mouse();
    read_caps(st.utf8, false, st.mouse_can);
    input_init(st.utf8);
    display_init(screen.rows_needed);
    loop_init(apply_findings);
    pc_use(&term_backend);
    handover_start();
    display_read_size();
    ask_terminal();
    return 0;
}

}  // namespace vr
