// What the terminal turned out to be, and what follows from it for how the screen is
// drawn. The start asks the terminal what only it can tell (probe.h) but waits for
// nothing: the first frame goes out at once, whole, drawn as the terminals users run
// draw it, judged from what is known before any answer (TERM and its description,
// COLORTERM, the locale): the fill glyph one cell wide, repeated where the description
// has a repeat, in the 16 colours (or the PC's own values when asked for). A terminal
// near at hand answers before the frame is drawn, and pays nothing for this. When the
// answers come, whatever they disprove is mended at once: a wide glyph repaints the
// screen in the line-drawing set, a far palette in the PC's own colours, a repeat that
// went out and does not work repaints it without (the cells after it stood wrong), and
// the keyboard protocol is pushed where the terminal speaks it.
//
// The core is pure: from what is known, how the screen is drawn now and what the
// answers say, it gives how the screen is to be drawn, what to tell the terminal and
// what to repaint. The rest applies that to the display and the mode strings; the loop
// calls it each time the answers move on.
#pragma once

#include "screen/pc/term/display.h"
#include "screen/pc/term/probe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

// The colour values a terminal takes: direct colour, 256 indexed ones, or neither.
constexpr int takes_no_values = 0, takes_indexed = 1, takes_direct = 2;

// What is known of the terminal before any answer.
struct findings_known {
    bool utf8;                  // the locale's character set is UTF-8
    bool rep_described;         // the description has rep: the terminal is of a kind that repeats
    bool linux_console;         // TERM is linux: its colours are the PC's, its palette not asked
    int values;                 // takes_no_values, takes_indexed or takes_direct, as described
    bool multiplexer;           // inside tmux or GNU screen: a palette never answered
    int colours;                // colours_auto, colours_pc or colours_terminal (term.h)
    const uint8_t* attrs;       // the attributes the screens draw in
    std::size_t nattrs;
    std::string enacs;          // what makes the line-drawing set available ("" for none)
    bool clear_on_leave;        // its full-screen mode may do nothing (GNU screen)
};

// How the screen is drawn, as far as the answers decide it.
struct term_drawn {
    bool wide;                  // the fill glyph is two cells wide: drawn without UTF-8
    bool rep_ascii, rep_glyph, rep_wraps;   // the repeats the frame writer uses
    bool keyboard_protocol;     // pushed while we hold the terminal
    bool pc_colours;            // the PC's colour values go out
    bool direct;                // ... as direct colour, else as 256 indexed ones
    bool operator==(const term_drawn&) const = default;
};

struct findings_step {
    term_drawn drawn;           // how the screen is drawn from now on
    std::string send;           // what the terminal is told now, while it is ours
    bool push_protocol;         // ... and the keyboard protocol pushed
    display_repaint repaint;    // what goes out again with the next frame
};

// How the first frame is drawn, before any answer. Pure.
term_drawn findings_first(const findings_known& k) noexcept;
// What the answers f say for a screen drawn as now. Pure.
findings_step findings_next(const findings_known& k, const term_drawn& now, const term_found& f);
// The batch of queries for what is known, with the terminal cols wide. Pure.
probe_asked findings_asked(const findings_known& k, int cols, char32_t fill_glyph) noexcept;

// Draws as findings_first says (caps, mode strings), before the terminal is taken.
// term may be null (TERM unset); family_env and colorterm as caps_read takes them;
// mouse_can: the terminal can report the mouse.
void findings_start(const findings_known& k, const char* term, bool family_env, bool colorterm,
                    bool mouse_can);
// Sends the start's queries (once the terminal is taken and its size read).
void findings_ask(int cols, char32_t fill_glyph);
// When the answers have changed what we know of the terminal since the last call, applies
// the change to how the screen is drawn (repainting what it changes) and tells the terminal
// what it must now be told; true then, else false.
bool findings_take_news(uint64_t now_ms);

}  // namespace vr
