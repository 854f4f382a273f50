#include "screen/pc/term/frame.h"

#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vr {

namespace {

constexpr int width = 80;
constexpr int rewrite_max = 4;   // unchanged cells rewritten rather than moved over
constexpr int surround_attr = 0x07;   // the PC's grey on black: the black around the picture

// How an attribute looks on this terminal.
struct look {
    int fg, bg;
    bool bold, blink, rev;
    bool operator==(const look&) const = default;
};

look look_of(int attr, const frame_caps& c) {
    look l{};
    const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    l.blink = (attr & 0x80) != 0;
    if (c.ncolours < 8) {
        l.fg = l.bg = -1;
        l.bold = (fg & 8) != 0;
        l.rev = bg != 0;
        return l;
    }
    const bool sixteen = c.ncolours >= 16;
    l.fg = pc_to_ansi[static_cast<std::size_t>(fg & 7)] + (sixteen && (fg & 8) ? 8 : 0);
    l.bg = pc_to_ansi[static_cast<std::size_t>(bg)];
    l.bold = !sixteen && (fg & 8) != 0;
    return l;
}

bool blank_char(int ch) { return ch == 0x00 || ch == 0x20; }

// What shows of a blank in each attribute: its background, with blink and reverse; its
// foreground and brightness do not. Two attributes of one key draw a blank alike. Made
// for the caps of each frame, as every cell of a frame is compared by it.
uint8_t blank_key[256];

void make_blank_keys(const frame_caps& c) {
    for (int a = 0; a < 256; ++a) {
        const look l = look_of(a, c);
        blank_key[a] = static_cast<uint8_t>((l.bg + 1) | (l.blink ? 0x20 : 0) | (l.rev ? 0x40 : 0));
    }
}

bool blank_alike(int a, int b) { return blank_key[a & 0xFF] == blank_key[b & 0xFF]; }

// Whether shown, as the terminal has it, shows cell: the same, or a blank of the same
// character in an attribute alike, where the terminal lets a blank's foreground go.
bool shows_as(uint16_t shown, uint16_t cell, const frame_caps& c) {
    if (shown == cell) return true;
    const int ch = cell & 0xFF;
    return c.blank_fg_free && (shown & 0xFF) == ch && blank_char(ch) && blank_alike(shown >> 8, cell >> 8);
}

// A cell that goes out as it shows in the attribute the terminal draws in now. exact:
// in its own attribute only (the cursor's cell, whose foreground the cursor may take).
bool drawn_as_current(const frame_state& f, const frame_caps& c, uint16_t cell, bool exact) {
    if (f.attr < 0) return false;
    return exact ? f.attr == cell >> 8 : shows_as(static_cast<uint16_t>((cell & 0xFF) | f.attr << 8), cell, c);
}

void set_attr(frame_state& f, const frame_caps& c, int attr, std::string& out) {
    if (f.attr == attr) return;
    const look want = look_of(attr, c);
    if (f.attr >= 0 && look_of(f.attr, c) == want) {
        f.attr = attr;
        return;
    }
    const bool known = f.attr >= 0;
    const look had = known ? look_of(f.attr, c) : look{};
    // An attribute can only be switched off by resetting them all.
    const bool reset = !known || (had.bold && !want.bold) || (had.blink && !want.blink) ||
                       (had.rev && !want.rev);
    if (reset) {
        if (f.acs) out += c.rmacs;   // not every terminal's reset leaves the line-drawing set
        f.acs = false;
    }
    const bool fg = want.fg >= 0 && (reset || want.fg != had.fg);
    const bool bg = want.bg >= 0 && (reset || want.bg != had.bg);
    const bool bold = want.bold && (reset || !had.bold);
    const bool blink = want.blink && (reset || !had.blink);
    const bool rev = want.rev && (reset || !had.rev);
    f.attr = attr;
    if (c.sgr_join) {   // one sequence: CSI fg;bg;... m, the reset in it where it ends so
        std::string p;
        const auto add = [&p](const std::string& a) { p += (p.empty() ? "" : ";") + a; };
        const bool reset_joins = reset && c.sgr0.size() >= 3 && c.sgr0.compare(c.sgr0.size() - 3, 3, "\x1b[m") == 0;
        if (reset && !reset_joins) out += c.sgr0;
        if (reset_joins) add("0");
        if (fg) add(c.setaf_param[want.fg]);
        if (bg) add(c.setab_param[want.bg]);
        if (bold) add(c.bold_param);
        if (blink) add(c.blink_param);
        if (rev) add(c.rev_param);
        if (reset_joins) out.append(c.sgr0, 0, c.sgr0.size() - 1);   // its "CSI" left open
        else if (!p.empty()) out += "\x1b[";
        if (!p.empty() || reset_joins) out += p + "m";
        return;
    }
    if (reset) out += c.sgr0;
    if (fg) out += c.setaf[want.fg];
    if (bg) out += c.setab[want.bg];
    if (bold) out += c.bold;
    if (blink) out += c.blink;
    if (rev) out += c.rev;
}

void put_utf8(char32_t u, std::string& out) { out += utf8_encode(u); }

// Without UTF-8 a glyph comes from the line-drawing set only where the terminal's acsc
// lists it: a character it does not list would show as whatever the set has there.
void put_glyph(frame_state& f, const frame_caps& c, int ch, std::string& out) {
    if (c.utf8) return put_utf8(cp437_unicode[static_cast<std::size_t>(ch)], out);
    const char acs = c.smacs.empty() ? 0 : cp437_acs(static_cast<uint8_t>(ch));
    const char mapped = acs != 0 ? c.acs_map[static_cast<unsigned char>(acs) & 0x7F] : 0;
    if (mapped != 0) {
        if (!f.acs) out += c.smacs;
        f.acs = true;
        out += mapped;
        return;
    }
    if (f.acs) out += c.rmacs;
    f.acs = false;
    out += cp437_ascii[static_cast<std::size_t>(ch)];
}

// The shortest way along the row from the terminal column from to tcol into way:
// backspaces, a move left or right, the cells in between written again as they are (when
// they are plain text in the current colours), or a carriage return and a move right.
// "" when it is the same column. false when the terminal has no way there but an address.
bool along_row(const frame_state& f, const frame_caps& c, const uint16_t* cells, int left,
               int row, int from, int tcol, std::string& way) {
    const int delta = tcol - from;
    way.clear();
    if (delta == 0) return true;
    std::string best;
    const auto consider = [&best](std::string s) {
        if (!s.empty() && (best.empty() || s.size() < best.size())) best = std::move(s);
    };
    if (delta < 0) {
        if (!c.cub1.empty() && -delta <= rewrite_max) {
            std::string b;
            for (int i = 0; i < -delta; ++i) b += c.cub1;
            consider(b);
        }
        consider(c.cub(-delta));
    } else {
        consider(c.cuf(delta));
        if (delta <= rewrite_max && !f.acs && from >= left) {
            std::string again;   // the cells passed over, written again as they are
            for (int x = from - left; x < tcol - left; ++x) {
                // Written again as the terminal has it: in the attribute it has there.
                const int at = row * width + x;
                const uint16_t cell = cells[at];
                const int ch = cell & 0xFF;
                if (!f.known[at] || (f.shown[at] >> 8) != f.attr || ch < 0x20 || ch >= 0x7F) {
                    again.clear();
                    break;
                }
                again += static_cast<char>(ch);
            }
            consider(again);
        }
    }
    if (tcol == 0) {
        consider("\r");
    } else if (const std::string right = c.cuf(tcol); !right.empty()) {
        consider("\r" + right);   // a return alone would stop in the first column
    }
    way = std::move(best);
    return !way.empty();
}

// The bytes of a glyph, without the switches into and out of the line-drawing set: ""
// for one drawn from that set.
std::string glyph_bytes(const frame_caps& c, int ch) {
    std::string g;
    if (c.utf8) {
        put_utf8(cp437_unicode[static_cast<std::size_t>(ch)], g);
        return g;
    }
    const char acs = c.smacs.empty() ? 0 : cp437_acs(static_cast<uint8_t>(ch));
    if (acs != 0 && c.acs_map[static_cast<unsigned char>(acs) & 0x7F] != 0) return "";
    g += cp437_ascii[static_cast<std::size_t>(ch)];
    return g;
}

// Puts the terminal's cursor on (row, col) of the shown screen: nothing when it is there;
// else the shorter of a cursor address and a relative move (up or down, then along the
// row). Past the last column only the next row's first cell is reached without a move:
// where the cursor then is, a relative move would count from the wrong cell.
void move_to(frame_state& f, const frame_caps& c, const uint16_t* cells, int top, int left,
             int row, int col, std::string& out) {
    const int trow = top + row, tcol = left + col;
    if (f.wrap_pending) {
        f.wrap_pending = false;
        if (!(trow == f.row + 1 && tcol == 0)) out += c.cup(trow, tcol);
        f.row = trow;
        f.col = tcol;
        return;
    }
    if (f.row == trow && f.col == tcol) return;
    std::string best = c.cup(trow, tcol);
    if (f.row >= 0 && f.col >= 0) {
        std::string rel;
        if (f.row != trow) rel = f.row > trow ? c.cuu(f.row - trow) : c.cud(trow - f.row);
        std::string along;
        if ((f.row == trow || !rel.empty()) && along_row(f, c, cells, left, row, f.col, tcol, along)) {
            rel += along;
            if (rel.size() < best.size()) best = rel;
        }
    }
    out += best;
    f.row = trow;
    f.col = tcol;
}

std::string repeat_text(int n) { return "\x1b[" + std::to_string(n) + "b"; }

// n blanks from (row, col) on, within the row: one and a repeat where the terminal
// honours one and that is shorter.
void put_blanks(frame_state& f, const frame_caps& c, int row, int col, int n, std::string& out) {
    if (n <= 0) return;
    out += c.cup(row, col);
    const std::string rep = " " + repeat_text(n - 1);
    if (c.rep_ascii && n >= 2 && rep.size() < static_cast<std::size_t>(n)) {
        out += rep;
        f.repeats_used |= frame_rep_ascii;
    } else {
        out.append(static_cast<std::size_t>(n), ' ');
    }
}

// The start of a full frame: the terminal cleared, and the cells around the PC screen
// black. Where erasing fills with the current background, the clear in black does it all;
// elsewhere blanks in black go over the surround, but for the terminal's last cell where
// writing it would scroll. Without colours the terminal's own background is the black.
// Where the PC screen fills the terminal there is no surround: the clear is in the first
// cell's colours. The attribute the clear left in every screen cell, or -1 for none known.
int clear_screen(frame_state& f, const frame_caps& c, const frame_place& p, const uint16_t* cells,
                 std::string& out, frame_flush flush) {
    f.attr = -1;
    f.acs = false;
    f.wrap_pending = false;
    const bool fills = p.top == 0 && p.left == 0 && p.term_rows == p.rows && p.term_cols == width;
    const int attr = fills && c.bce ? cells[0] >> 8 : surround_attr;
    set_attr(f, c, attr, out);            // the state is unknown: a reset comes first
    out += c.clear;
    f.row = f.col = 0;                    // a clear homes the cursor
    if (c.ncolours < 8) {                 // cleared cells are plain: so is such an attribute
        const look l = look_of(attr, c);
        return !l.bold && !l.blink && !l.rev ? attr : -1;
    }
    if (c.bce || fills) return c.bce ? attr : -1;
    f.row = f.col = -1;                   // where the blanks leave it is not followed
    const int bottom = p.top + p.rows, right = p.left + width;
    for (int r = 0; r < p.term_rows; ++r) {
        const int end = p.term_cols - (c.corner_scrolls && r == p.term_rows - 1 ? 1 : 0);
        if (r < p.top || r >= bottom) {
            put_blanks(f, c, r, 0, end, out);
            if (flush != nullptr && out.size() >= frame_piece_bytes) flush(out);
            continue;
        }
        put_blanks(f, c, r, 0, p.left, out);
        put_blanks(f, c, r, right, end - right, out);
        if (flush != nullptr && out.size() >= frame_piece_bytes) flush(out);
    }
    return -1;
}

}  // namespace

void frame_forget(frame_state& f) noexcept {
    f.valid = false;
    f.row = f.col = -1;
    f.attr = -1;
    f.acs = false;
    f.wrap_pending = false;
    f.cursor_known = 0;
}

bool frame_repeats_hold(const frame_state& f, const frame_caps& c) noexcept {
    const unsigned allowed = (c.rep_ascii ? frame_rep_ascii : 0) | (c.rep_glyph ? frame_rep_glyph : 0) |
                             (c.rep_wraps ? frame_rep_wraps : 0);
    return (f.repeats_used & ~allowed) == 0;
}

namespace {

// A blank that erasing makes: the right background and nothing else that shows.
bool erasable(uint16_t cell, const frame_caps& c) {
    if (!blank_char(cell & 0xFF)) return false;
    const look l = look_of(cell >> 8, c);
    return !l.bold && !l.blink && !l.rev;
}

// How to write the cells from col on in row r that are the same as the first: the
// glyph's bytes, and how many cells a repeat (CSI n b) or an erase to the row's end
// would cover. The terminal decides which repeats it honours; erasing is used only
// where it fills with the current background and where the row's end is the screen's
// or the surround there is black as the blank is.
struct run_plan {
    std::string glyph;
    int same;          // cells from col on equal to it, the last of them changed
    int erase;         // cells an erase covers (to the row's end), 0 when it may not
};

// i is the run's first cell; cells up to limit may join it, across rows when wraps.
// exact: the run starts at the cursor's cell, which goes out in its own attribute; so do
// the blanks alike that follow it, shown in another foreground, so that typing on along
// them costs a glyph a key rather than the blank under the cursor written again each time.
run_plan plan_run(const frame_state& f, const frame_caps& c, const frame_place& p, const uint16_t* cells,
                  int i, int limit, bool wraps, bool exact) {
    run_plan plan{};
    const int col = i % width, row_end = i - col + width;
    plan.glyph = glyph_bytes(c, cells[i] & 0xFF);
    const int stop = wraps ? limit : std::min(limit, row_end);
    int last_changed = i, end = i;
    for (int x = i; x < stop && cells[x] == cells[i]; ++x) {
        end = x + 1;
        if (!f.known[x] || (exact ? f.shown[x] != cells[x] : !shows_as(f.shown[x], cells[x], c))) last_changed = x;
    }
    plan.same = last_changed - i + 1;
    const bool to_row_end = end >= row_end && row_end <= limit;
    const bool screen_edge = p.left + width == p.term_cols;
    const bool black = ((cells[i] >> 12) & 7) == 0;
    if (c.bce && !c.el.empty() && to_row_end && erasable(cells[i], c) && (screen_edge || black))
        plan.erase = width - col;
    return plan;
}

bool repeats(const frame_caps& c, const std::string& glyph) {
    if (glyph.empty()) return false;
    if (glyph.size() == 1) return c.rep_ascii && glyph[0] >= 0x20 && glyph[0] < 0x7F;
    return c.rep_glyph && static_cast<unsigned char>(glyph[0]) >= 0xC0;
}

// After the last column: where the terminal wraps on the next glyph, the cursor waits
// there for it (the next row's first cell is then free to reach); elsewhere unknown.
void past_last_column(frame_state& f, const frame_caps& c, const frame_place& p) {
    if (c.am && p.left == 0 && p.term_cols == width && f.row + 1 < p.term_rows) {
        f.wrap_pending = true;
        return;
    }
    f.row = f.col = -1;
}

}  // namespace

void frame_encode(frame_state& f, const frame_caps& c, const frame_place& p,
                  const uint16_t* cells, int crow, int ccol, std::string& out, frame_flush flush) {
    const bool full = !f.valid;
    make_blank_keys(c);
    const int rows = p.rows, top = p.top, left = p.left;
    const bool at_corner = top + rows == p.term_rows && left + width == p.term_cols;
    const int limit = rows * width - (at_corner && c.corner_scrolls ? 1 : 0);   // never the scrolling cell
    const bool wraps = c.rep_wraps && c.am && left == 0 && p.term_cols == width;
    int clear_attr = -1;                            // what a full frame's clear left in each cell
    if (full) {
        f.repeats_used = 0;
        clear_attr = clear_screen(f, c, p, cells, out, flush);
        std::fill(std::begin(f.known), std::end(f.known), false);
        f.valid = true;
    }
    // The cursor's cell is drawn in its own attribute: a block cursor takes its colours.
    const int cursor_cell = crow >= 0 && crow < rows && ccol >= 0 && ccol < width ? crow * width + ccol : -1;
    for (int i = 0; i < limit;) {
        const int col = i % width;
        const bool exact = i == cursor_cell;
        if (f.known[i] && (exact ? cells[i] == f.shown[i] : shows_as(f.shown[i], cells[i], c))) {
            ++i;
            continue;
        }
        if (clear_attr >= 0 && (cells[i] >> 8) == clear_attr && erasable(cells[i], c)) {
            f.shown[i] = cells[i];
            f.known[i] = true;
            ++i;
            continue;
        }
        const run_plan plan = plan_run(f, c, p, cells, i, limit, wraps, exact);
        const int n = plan.same;
        const std::size_t plain = plan.glyph.size() * static_cast<std::size_t>(n);
        const std::size_t by_rep = plan.glyph.size() + repeat_text(n - 1).size();
        const bool rep = n >= 2 && repeats(c, plan.glyph) && by_rep < plain;
        const bool erase = plan.erase > 0 && c.el.size() < (rep ? by_rep : plain);
        // Only a glyph takes the cursor on from past the last column: an erase there would
        // act on the row above.
        if (erase && f.wrap_pending) {
            f.wrap_pending = false;
            f.row = f.col = -1;
        }
        move_to(f, c, cells, top, left, i / width, col, out);
        // From the cursor's cell on, the blanks alike go out together (plan_run).
        const int done = erase ? plan.erase : rep || exact ? n : 1;
        const bool covers_cursor = cursor_cell >= i && cursor_cell < i + done;
        if (!drawn_as_current(f, c, cells[i], covers_cursor)) set_attr(f, c, cells[i] >> 8, out);
        // What the terminal now has there: the glyphs in the attribute it draws in.
        const auto drawn = [&f](uint16_t cell) { return static_cast<uint16_t>((cell & 0xFF) | f.attr << 8); };
        if (erase) {
            out += c.el;                            // the cursor stays where it is
            for (int x = i; x < i + done; ++x) f.shown[x] = drawn(cells[x]), f.known[x] = true;
            i += done;
            continue;
        }
        put_glyph(f, c, cells[i] & 0xFF, out);
        if (rep) {
            out += repeat_text(n - 1);
        } else {
            for (int k = 1; k < done; ++k) put_glyph(f, c, cells[i] & 0xFF, out);
        }
        for (int x = i; x < i + done; ++x) f.shown[x] = drawn(cells[i]), f.known[x] = true;
        if (rep) {
            f.repeats_used |= plan.glyph.size() == 1 ? frame_rep_ascii : frame_rep_glyph;
            if ((i + done - 1) / width != i / width) f.repeats_used |= frame_rep_wraps;
        }
        // Where the cursor is now: on along the row, or past the last column of the row
        // the run ended in.
        const int next = i + done, end_row = (next - 1) / width;
        f.row = top + end_row;
        f.col = left + (next - 1) % width + 1;
        if (next % width == 0) past_last_column(f, c, p);
        i = next;
    }
    f.valid = true;
    const bool visible = crow >= 0 && crow < rows && ccol >= 0 && ccol < width;
    if (f.wrap_pending) {                  // only a glyph would take it on to the next row
        f.wrap_pending = false;
        f.row = f.col = -1;
    }
    if (visible) move_to(f, c, cells, top, left, crow, ccol, out);
    if (f.cursor_known == 0 || visible != f.cursor_visible) {
        out += visible ? c.cnorm : c.civis;
        f.cursor_visible = visible;
        f.cursor_known = 1;
    }
}

}  // namespace vr
