#include "screen/pc/term/frame.h"

#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"

#include <cstring>

namespace vr {

namespace {

constexpr int width = 80;
constexpr int rewrite_max = 4;   // unchanged cells rewritten rather than moved over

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

void put_glyph(frame_state& f, const frame_caps& c, int ch, std::string& out) {
    if (c.utf8) return put_utf8(cp437_unicode[static_cast<std::size_t>(ch)], out);
    const char acs = c.smacs.empty() ? 0 : cp437_acs(static_cast<uint8_t>(ch));
    if (acs != 0) {
        if (!f.acs) out += c.smacs;
        f.acs = true;
        const char mapped = c.acs_map[static_cast<unsigned char>(acs) & 0x7F];
        out += mapped != 0 ? mapped : acs;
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

}  // namespace

void frame_forget(frame_state& f) noexcept {
    f.valid = false;
    f.row = f.col = -1;
    f.attr = -1;
    f.acs = false;
    f.cursor_known = 0;
}

void frame_encode(frame_state& f, const frame_caps& c, const uint16_t* cells, int rows,
                  int top, int left, int crow, int ccol, std::string& out) {
    if (!f.valid) {
        out += c.sgr0;
        out += c.clear;
        f.attr = -1;
        f.acs = false;
        f.row = f.col = -1;
    }
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < width; ++col) {
            const int i = r * width + col;
            if (f.valid && cells[i] == f.shown[i]) continue;
            if (r == rows - 1 && col == width - 1 && !c.bottom_right_ok) continue;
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
