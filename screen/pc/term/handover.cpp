#include "screen/pc/term/handover.h"

#include "screen/pc/term/clock.h"
#include "screen/pc/term/console_mouse.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/input.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/probe.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/signals.h"

#include <string>
#include <termios.h>

namespace vr {

namespace {

bool held = false;       // full-screen mode wanted (not after handover_leave)
termios prog{};          // our terminal modes

// Keys one by one and unechoed; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals; Ctrl-S and
// Ctrl-Q are keys, not flow control that could freeze the screen; CR stays CR.
void make_prog_modes() {
    tcgetattr(session_input_fd(), &prog);
    prog.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    prog.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP));
    prog.c_cc[VMIN] = 1;
    prog.c_cc[VTIME] = 0;
}

// Our modes, and the terminal put in the state the frame writer relies on whatever the
// program before us left it in; the next frame repaints everything.
// Active before the modes go out: a way out taken while they are on their way (an
// ending signal, a crash) must reset them.
void take() {
    session_take_modes(&prog);
    input_typed_before(session_input_queued());
    session_set_active(true);
    output_settled();
    const term_modes& m = output_modes();
    out(m.smcup + m.ours + m.enacs + output_protocol_push(), false);
    display_forget();
    console_mouse_take();
}

}  // namespace

void handover_start() {
    make_prog_modes();
    held = true;
    take();
}

bool handover_held() noexcept { return held; }

void handover_give() {
    console_mouse_give();
    if (!session_active()) return;
    std::string s;
    const bool reporting = output_leaving_text(s);
    // Answers on their way would land in what runs next: the start's own, or reports
    // sent before reporting went off, which a device attributes answer comes after.
    const int pending_ms = probe_pending_wait_ms(mono_ms());
    const bool ask = pending_ms == 0 && probe_found().answers_queries && reporting;
    if (ask) s += "\x1b[c";
    if (out(s, false) && (ask || pending_ms > 0)) input_drain(ask ? probe_answer_wait_ms() : pending_ms);
    out(output_modes().leave, false);
    session_set_active(false);
    session_give_modes();
    input_forget_partial();   // what was held, and a paste, ended with our modes
    output_settled();
}

void handover_take_back() {
    if (!held) return;
    signals_discard_events(signals_resumed | signals_resized);   // the size is read now
    take();
    display_read_size();
    display_present();
}

void handover_stop() {
    const bool was_active = session_active();
    if (was_active) handover_give();   // a frame cut by the stop is sent whole after it
    signals_stop_self();
    if (was_active) handover_take_back();
}

void handover_leave() {
    if (!held) return;
    handover_give();
    held = false;
}

}  // namespace vr
