#include "screen/pc/term/output.h"

#include "screen/pc/term/session.h"
#include "screen/pc/term/signals.h"
#include "screen/pc/term/terminfo.h"
#include "screen/pc/term/write_loop.h"

namespace vr {

namespace {

constexpr const char* mouse_on_text = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr const char* mouse_off_text = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
constexpr const char* cancel_text = "\x18";   // CAN: ends a sequence cut short
constexpr int way_out_budget_ms = 500;        // per write on the way out of a signal

term_modes modes{};
bool cut = false;          // a write went out only in part since the last take or hand-back
bool lost = false;         // ... since the display last asked
bool mouse_can = false;    // the terminal can report the mouse
bool mouse_on = false;     // the driver was reset: report while active
bool mouse_sent = false;   // the terminal has been told to report
bool protocol_wanted = false;   // the terminal speaks the keyboard protocol
bool protocol_pushed = false;   // our push stands on its stack

// The pop of our push, if it stands: once.
void pop_protocol(std::string& s) {
    if (!protocol_pushed) return;
    s += keyboard_protocol_pop;
    protocol_pushed = false;
}

}  // namespace

// What we set on taking the terminal, whatever the program before us left behind:
// insert mode off, G0 the ASCII set and selected, scrolling over the whole screen,
// origin mode off, autowrap as the description says (the writer's cursor model), cursor
// keys and keypad in their normal modes (the decoder reads both forms anyway), and
// bracketed paste on. The line-drawing set is made available separately (enacs).
void output_set_modes(const frame_caps& caps, const std::string& enacs, bool keyboard_protocol,
                      bool can, bool clear_on_leave) {
    mouse_can = can;
    modes.smcup = ti_str("smcup");
    modes.rmcup = ti_str("rmcup");
    // Without a screen of its own to leave, the terminal is cleared when we go, rather
    // than left showing the dialog under the shell's prompt.
    if (modes.rmcup.empty()) modes.rmcup = caps.clear;
    modes.enacs = enacs;
    modes.ansi = caps.cup(0, 0).rfind("\x1b[", 0) == 0;
    if (modes.ansi) {
        modes.ours = "\x1b[4l\x0f\x1b(B\x1b[r\x1b[?6l";
        modes.ours += ti_flag("am") ? "\x1b[?7h" : "\x1b[?7l";
        modes.ours += "\x1b[?1l\x1b>\x1b[?2004h";
        modes.off = "\x1b[?2004l";
    } else {
        modes.ours = ti_str("rmir") + ti_str("rmacs") + ti_str("rmkx") +
                     (ti_flag("am") ? ti_str("smam") : ti_str("rmam"));
        modes.off.clear();
    }
    // Esc as CSI 27 u: no wait to tell it from a key's start.
    protocol_wanted = keyboard_protocol && modes.ansi;
    const bool clears = clear_on_leave && modes.rmcup != caps.clear;
    modes.leave = caps.sgr0 + caps.cnorm + (clears ? caps.clear : std::string()) + modes.rmcup;
    std::string reset = cancel_text;   // a sequence a crash cut short ends here
    if (mouse_can) reset += mouse_off_text;
    // A crash cannot tell whether the push stands; a pop of an empty stack does nothing.
    if (protocol_wanted) reset += keyboard_protocol_pop;
    reset += modes.off + modes.leave;
    session_set_reset(reset.c_str());
}

const term_modes& output_modes() noexcept { return modes; }

std::string output_protocol_push() {
    if (!protocol_wanted || protocol_pushed) return "";
    protocol_pushed = true;
    return keyboard_protocol_push;
}

bool out(const std::string& s, bool stop_cuts) {
    if (s.empty()) return true;
    const int r = write_all(s.data(), s.size(), stop_cuts);
    if (r == write_done) return true;
    cut = true;
    lost = true;
    if (signals_ending() != 0) end_by_signal(signals_ending());
    return false;
}

bool output_cut() noexcept { return cut; }

bool output_take_lost() noexcept {
    const bool was = lost;
    lost = false;
    return was;
}

void output_settled() noexcept {
    cut = false;
    mouse_sent = false;
}

bool output_mouse_enable() noexcept {
    if (!mouse_can) return false;
    mouse_on = true;
    return true;
}

void output_mouse_reporting(bool on) {
    if (!mouse_can || !mouse_on || on == mouse_sent) return;
    out(on ? mouse_on_text : mouse_off_text, false);
    mouse_sent = on;
}

bool output_leaving_text(std::string& s) {
    if (cut) s += cancel_text;
    if (mouse_sent) s += mouse_off_text;
    const bool popped = protocol_pushed;
    pop_protocol(s);
    s += modes.off;
    const bool reporting = mouse_sent || popped || !modes.off.empty();
    mouse_sent = false;
    return reporting;
}

void end_by_signal(int sig) {
    if (session_active()) {
        std::string s = cancel_text;
        if (mouse_sent) s += mouse_off_text;
        pop_protocol(s);
        s += modes.off;
        s += modes.leave;
        session_set_active(false);
        write_bounded(s.data(), s.size(), way_out_budget_ms);
    }
    signals_die_of(sig);
}

}  // namespace vr
