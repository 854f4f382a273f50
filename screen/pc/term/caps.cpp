#include "screen/pc/term/caps.h"

#include "screen/pc/term/glyphs.h"
#include "screen/pc/term/palette.h"
#include "screen/pc/term/terminfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vr {

namespace {

// The frame writer weighs several moves for each run of cells it sends, and working a
// description's string out is far dearer than the move itself: the moves are kept once
// worked out, for the description caps_read last read, in slots small enough that the
// cache costs a few pages. A cup slot holds one cell's address (direct-mapped: another
// cell of the same slot replaces it); a move by n is kept for n below moves_kept. A
// string too long for its slot is worked out each time.
constexpr int cup_slots = 256, moves_kept = 128;

struct kept {
    uint8_t len;          // 0: nothing kept
    char s[11];
    bool take(const std::string& v) {
        len = v.size() < sizeof s ? static_cast<uint8_t>(v.size()) : 0;
        std::memcpy(s, v.data(), len);
        return len != 0;
    }
    std::string get() const { return std::string(s, len); }
};
struct kept_cup {
    int16_t row = -1, col = -1;
    kept k{};
};
kept_cup cups[cup_slots];
kept moves[4][moves_kept];   // cub, cuf, cuu, cud

void forget_kept() {
    for (kept_cup& c : cups) c.row = c.col = -1;
    for (auto& kind : moves)
        for (kept& m : kind) m.len = 0;
}

std::string cup_string(int row, int col) {
    if (row < 0 || col < 0 || row > INT16_MAX || col > INT16_MAX) return ti_parm("cup", row, col);
    kept_cup& c = cups[static_cast<unsigned>(row * 131 + col) % cup_slots];
    if (c.row == row && c.col == col) return c.k.get();
    const std::string s = ti_parm("cup", row, col);
    c.row = c.k.take(s) ? static_cast<int16_t>(row) : int16_t{-1};
    c.col = static_cast<int16_t>(col);
    return s;
}

// A move of one cell written without its parameter: 1 is what CSI A, B, C and D take
// when none is given.
std::string move_by(int kind, const char* cap, int n) {
    const bool keeps = n >= 0 && n < moves_kept;
    if (keeps && moves[kind][n].len != 0) return moves[kind][n].get();
    std::string s = ti_parm(cap, n);
    if (n == 1 && s.size() == 4 && s.compare(0, 3, "\x1b[1") == 0 && s[3] >= 'A' && s[3] <= 'D')
        s.erase(2, 1);
    if (keeps) moves[kind][n].take(s);
    return s;
}

std::string cub_string(int n) { return move_by(0, "cub", n); }
std::string cuf_string(int n) { return move_by(1, "cuf", n); }
std::string cuu_string(int n) { return move_by(2, "cuu", n); }
std::string cud_string(int n) { return move_by(3, "cud", n); }

// The parameter of an SGR sequence "CSI p m", or "" when s is not one.
std::string sgr_param(const std::string& s) {
    if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return "";
    const std::string p = s.substr(2, s.size() - 3);
    return p.find_first_not_of("0123456789;") == std::string::npos ? p : "";
}

// Colours and attributes can go out as one SGR sequence when each is one.
void join_sgr(frame_caps& c) {
    c.sgr_join = c.ncolours >= 8;
    for (int i = 0; i < 16 && i < c.ncolours && c.sgr_join; ++i)
        c.sgr_join = !(c.setaf_param[i] = sgr_param(c.setaf[i])).empty();
    for (int i = 0; i < 8 && c.sgr_join; ++i) c.sgr_join = !(c.setab_param[i] = sgr_param(c.setab[i])).empty();
    for (const std::string* a : {&c.bold, &c.blink, &c.rev})
        if (!a->empty() && sgr_param(*a).empty()) c.sgr_join = false;
    c.bold_param = sgr_param(c.bold);
    c.blink_param = sgr_param(c.blink);
    c.rev_param = sgr_param(c.rev);
}

// The SGR parameter that sets colour rgb as the foreground (base 38) or background (48).
std::string rgb_param(int base, uint32_t rgb, bool direct) {
    if (!direct) return std::to_string(base) + ";5;" + std::to_string(nearest_indexed(rgb));
    return std::to_string(base) + ";2;" + std::to_string(rgb >> 16 & 0xFF) + ";" +
           std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

}  // namespace

void caps_use_rgb(frame_caps& c, const uint32_t colours[16], bool direct) {
    c.ncolours = std::max(c.ncolours, 16);
    for (int i = 0; i < 16; ++i) c.setaf[i] = "\x1b[" + rgb_param(38, colours[i], direct) + "m";
    for (int i = 0; i < 8; ++i) c.setab[i] = "\x1b[" + rgb_param(48, colours[i], direct) + "m";
    join_sgr(c);
}

void caps_read(frame_caps& c, bool utf8, const char* term, bool family_env, bool colorterm,
               std::string& enacs) {
    c = frame_caps{};
    forget_kept();
    c.cup = cup_string;
    c.cub = cub_string;
    c.cuf = cuf_string;
    c.cuu = cuu_string;
    c.cud = cud_string;
    c.cub1 = ti_str("cub1");
    const int colors = ti_str("setaf").empty() ? 0 : std::max(ti_num("colors"), 0);
    c.ncolours = colors < 8 ? 0 : colors;
    // A description that says 8 for a terminal that has 16 gets the bright colours
    // written out: its setaf knows only 0-7.
    if (sixteen_colours(term, colors, family_env, colorterm)) c.ncolours = std::max(c.ncolours, 16);
    for (int i = 0; i < 16 && i < c.ncolours; ++i) {
        if (i < colors)
            c.setaf[i] = ti_parm("setaf", i);
        else
            c.setaf[i] = "\x1b[9" + std::to_string(i - 8) + "m";
    }
    for (int i = 0; i < 8 && c.ncolours > 0; ++i) c.setab[i] = ti_parm("setab", i);
    c.sgr0 = ti_str("sgr0");
    c.bold = ti_str("bold");
    c.blink = ti_str("blink");
    c.rev = ti_str("rev");
    c.clear = ti_str("clear");
    if (c.clear.empty()) c.clear = "\x1b[H\x1b[2J";
    c.el = ti_str("el");
    c.civis = ti_str("civis");
    c.cnorm = ti_str("cnorm");
    c.bce = ti_flag("bce");
    c.am = ti_flag("am");
    c.corner_scrolls = c.am && !ti_flag("xenl");
    // The Linux console keeps each cell's attribute where programs read it back (its
    // vcsa devices: screen readers, screen dumps): there a blank goes out as it is.
    c.blank_fg_free = term == nullptr || std::strncmp(term, "linux", 5) != 0;
    c.utf8 = utf8;
    join_sgr(c);
    enacs.clear();
    if (!utf8) {
        c.smacs = ti_str("smacs");
        c.rmacs = ti_str("rmacs");
        enacs = ti_str("enacs");
        const std::string acsc = ti_str("acsc");   // what it lists; the rest stays 0
        for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
            c.acs_map[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
    }
}

}  // namespace vr
