#include "screen/pc/term/frame.h"

#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"

#include <cstring>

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
        out += c.sgr0;
        f.acs = false;
    }
    if (want.fg >= 0 && (reset || want.fg != had.fg)) out += c.setaf[want.fg];
    if (want.bg >= 0 && (reset || want.bg != had.bg)) out += c.setab[want.bg];
    if (want.bold && (reset || !had.bold)) out += c.bold;
    if (want.blink && (reset || !had.blink)) out += c.blink;
    if (want.rev && (reset || !had.rev)) out += c.rev;
    f.attr = attr;
}

void put_utf8(char32_t u, std::string& out) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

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

// Puts the terminal's cursor on (row, col) of the shown screen: nothing when it is there;
// on the same row the cells in between rewritten, or a move left or right, when that is
// shorter than a cursor address.
void move_to(frame_state& f, const frame_caps& c, const uint16_t* cells, int top, int left,
             int row, int col, std::string& out) {
    const int trow = top + row, tcol = left + col;
    if (f.row == trow && f.col == tcol) return;
    std::string best = c.cup(trow, tcol);
    if (f.row == trow && f.col >= left) {
        const int delta = tcol - f.col;
        std::string rel;
        if (delta < 0 && !c.cub1.empty() && -delta <= rewrite_max) {
            for (int i = 0; i < -delta; ++i) rel += c.cub1;
        } else if (delta < 0) {
            rel = c.cub(-delta);
        } else if (delta > 0 && delta <= rewrite_max && !f.acs) {
            bool cheap = true;   // the cells passed over, written again as they are
            for (int x = f.col - left; x < col && cheap; ++x) {
                const uint16_t cell = cells[row * width + x];
                cheap = (cell >> 8) == f.attr && (cell & 0xFF) >= 0x20 && (cell & 0xFF) < 0x7F;
                if (cheap) rel += static_cast<char>(cell & 0xFF);
            }
            if (!cheap) rel.clear();
        }
        if (rel.empty() && delta > 0) rel = c.cuf(delta);
        if (!rel.empty() && rel.size() < best.size()) best = rel;
    }
    out += best;
    f.row = trow;
    f.col = tcol;
}

void put_blanks(const frame_caps& c, int row, int col, int n, std::string& out) {
    if (n <= 0) return;
    out += c.cup(row, col);
    out.append(static_cast<std::size_t>(n), ' ');
}

// The start of a full frame: the terminal cleared, and the cells around the PC screen
// black. Where erasing fills with the current background, the clear in black does it all;
// elsewhere blanks in black go over the surround, but for the terminal's last cell where
// writing it would scroll. Without colours the terminal's own background is the black.
void clear_to_black(frame_state& f, const frame_caps& c, const frame_place& p, std::string& out) {
    f.attr = -1;
    f.acs = false;
    set_attr(f, c, surround_attr, out);   // the state is unknown: a reset comes first
    out += c.clear;
    f.row = f.col = -1;                   // where the blanks leave it is not followed
    if (c.bce || c.ncolours < 8) return;
    const int bottom = p.top + p.rows, right = p.left + width;
    for (int r = 0; r < p.term_rows; ++r) {
        const int end = p.term_cols - (c.corner_scrolls && r == p.term_rows - 1 ? 1 : 0);
        if (r < p.top || r >= bottom) {
            put_blanks(c, r, 0, end, out);
            continue;
        }
        put_blanks(c, r, 0, p.left, out);
        put_blanks(c, r, right, end - right, out);
    }
}

}  // namespace

void frame_forget(frame_state& f) noexcept {
    f.valid = false;
    f.row = f.col = -1;
    f.attr = -1;
    f.acs = false;
    f.cursor_known = 0;
}

void frame_encode(frame_state& f, const frame_caps& c, const frame_place& p,
                  const uint16_t* cells, int crow, int ccol, std::string& out) {
    if (!f.valid) clear_to_black(f, c, p, out);
    const int rows = p.rows, top = p.top, left = p.left;
    const bool at_corner = top + rows == p.term_rows && left + width == p.term_cols;
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < width; ++col) {
            const int i = r * width + col;
            if (f.valid && cells[i] == f.shown[i]) continue;
            if (r == rows - 1 && col == width - 1 && at_corner && c.corner_scrolls) continue;
            move_to(f, c, cells, top, left, r, col, out);
            set_attr(f, c, cells[i] >> 8, out);
            put_glyph(f, c, cells[i] & 0xFF, out);
            f.shown[i] = cells[i];
            ++f.col;
            if (col == width - 1) f.row = f.col = -1;   // it may wait to wrap: not known
        }
    }
    f.valid = true;
    const bool visible = crow >= 0 && crow < rows && ccol >= 0 && ccol < width;
    if (visible) move_to(f, c, cells, top, left, crow, ccol, out);
    if (f.cursor_known == 0 || visible != f.cursor_visible) {
        out += visible ? c.cnorm : c.civis;
        f.cursor_visible = visible;
        f.cursor_known = 1;
    }
}

}  // namespace vr
