#include "screen/pc/term/findings.h"

#include "screen/pc/term/caps.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/input.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/palette.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/term.h"

namespace vr {

namespace {

// The colour values the terminal takes: as its description says, or more where it said
// it is a kind known to take them; a multiplexer shows what its own description says.
int values_taken(const findings_known& k, const term_found& f) {
    if (k.values != takes_no_values || k.multiplexer) return k.values;
    if (f.kind == kind_direct) return takes_direct;
    return f.kind == kind_indexed ? takes_indexed : takes_no_values;
}

// Whether the screens go out in the PC's own colours, where the terminal takes colour
// values: as set, or, left to the terminal, where its colours that the screens draw in
// all came and are far from the PC's. A multiplexer never answers for the palette of the
// terminal outside it: that is one not known, and the PC's own colours read as they did.
bool pc_colours_wanted(const findings_known& k, const term_found& f) {
    if (values_taken(k, f) == takes_no_values) return false;
    if (k.colours != colours_auto) return k.colours == colours_pc;
    if (k.multiplexer || f.kind == kind_multiplexer) return true;
    const unsigned drawn = colours_drawn(k.attrs, k.nattrs);
    if ((f.palette_known & drawn) != drawn) return false;
    return contrast_kept(f.palette, k.attrs, k.nattrs, nullptr) < far_contrast_kept;
}

// ---- Applying it: what is known, and how the screen is drawn now ----------------------

findings_known known{};
term_drawn told{};             // how the screen is drawn now
const char* term_name = nullptr;
bool family = false, colour_term = false, mouse = false;

// The caps as the description gives them, for glyphs in UTF-8 or not: read again only
// when that changes.
frame_caps base{};
std::string base_enacs;
int base_utf8 = -1;

// The caps and mode strings for a screen drawn as d, given to the display.
void draw_as(const term_drawn& d, display_repaint repaint) {
    const bool utf8 = known.utf8 && !d.wide;
    if (base_utf8 != static_cast<int>(utf8)) {
        caps_read(base, utf8, term_name, family, colour_term, base_enacs);
        base_utf8 = utf8;
    }
    frame_caps c = base;
    c.rep_ascii = d.rep_ascii;
    c.rep_glyph = d.rep_glyph;
    c.rep_wraps = d.rep_wraps;
    if (d.pc_colours) caps_use_rgb(c, pc_palette, d.direct);
    output_set_modes(c, base_enacs, d.keyboard_protocol, mouse, known.clear_on_leave);
    display_set_caps(c, repaint);
}

}  // namespace

term_drawn findings_first(const findings_known& k) noexcept {
    term_drawn d{};
    d.rep_ascii = d.rep_glyph = d.rep_wraps = k.rep_described;
    d.pc_colours = k.values != takes_no_values &&
                   (k.colours == colours_pc || (k.colours == colours_auto && k.multiplexer));
    d.direct = d.pc_colours && k.values == takes_direct;
    return d;
}

findings_step findings_next(const findings_known& k, const term_drawn& now, const term_found& f) {
    findings_step s{};
    term_drawn& d = s.drawn;
    d.wide = k.utf8 && f.glyph_width >= 2;
    d.rep_ascii = f.rep_ascii;
    d.rep_glyph = f.rep_glyph && !d.wide;
    d.rep_wraps = f.rep_wraps;
    d.keyboard_protocol = f.keyboard_protocol;
    d.pc_colours = pc_colours_wanted(k, f);
    d.direct = d.pc_colours && values_taken(k, f) == takes_direct;
    if (d.wide && !now.wide) s.send += k.enacs;
    s.push_protocol = d.keyboard_protocol && !now.keyboard_protocol;
    if (d.wide != now.wide || d.pc_colours != now.pc_colours || d.direct != now.direct)
        s.repaint = display_repaint::all;
    else if ((now.rep_ascii && !d.rep_ascii) || (now.rep_glyph && !d.rep_glyph) || (now.rep_wraps && !d.rep_wraps))
        s.repaint = display_repaint::if_repeats_failed;
    return s;
}

// The palette is asked only where it decides something: colours left to the terminal
// that can take them by value, or may say it can, and not on the Linux console, whose
// colours are the PC's own and which would show the question, nor in a multiplexer,
// which never answers it. Who the terminal is, is asked where its description says it
// takes no colour values, unless its colours are its own by choice: xterm, mlterm and
// others run under descriptions of 8 colours and take 256 or more.
probe_asked findings_asked(const findings_known& k, int cols, char32_t fill_glyph) noexcept {
    const bool identity = k.values == takes_no_values && k.colours != colours_terminal &&
                          !k.linux_console && !k.multiplexer;
    const bool palette = k.colours == colours_auto && !k.linux_console && !k.multiplexer &&
                         (k.values != takes_no_values || identity);
    return probe_asked{k.utf8, cols, fill_glyph, palette ? colours_drawn(k.attrs, k.nattrs) : 0u, identity};
}

void findings_start(const findings_known& k, const char* term, bool family_env, bool colorterm,
                    bool mouse_can) {
    known = k;
    base_utf8 = -1;
    term_name = term;
    family = family_env;
    colour_term = colorterm;
    mouse = mouse_can;
    told = findings_first(k);
    draw_as(told, display_repaint::all);
}

void findings_ask(int cols, char32_t fill_glyph) {
    const probe_asked asked = findings_asked(known, cols, fill_glyph);
    if (probe_send(asked)) input_expect_positions(probe_positions_asked(asked));
}

bool findings_take_news(uint64_t now_ms) {
    if (!probe_take_news(now_ms)) return false;
    const findings_step s = findings_next(known, told, probe_found());
    if (s.drawn == told) return true;
    told = s.drawn;
    draw_as(told, s.repaint);
    if (session_active())   // else taking the terminal back sends them
        out(s.send + (s.push_protocol ? output_protocol_push() : std::string()), false);
    return true;
}

}  // namespace vr
