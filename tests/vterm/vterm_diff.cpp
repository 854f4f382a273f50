#include "tests/vterm/vterm_diff.h"

#include "screen/pc/cp437.h"
#include "screen/pc/term/caps.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/glyphs.h"
#include "screen/pc/term/terminfo.h"
#include "screen/utf8.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace vr::test {

const named_diff_case diff_cases[] = {
    {{"xterm-256color", true, true, true}, "xterm256_repeats_utf8"},
    {{"xterm-256color", false, true, true}, "xterm256_repeats_linedrawing"},
    {{"xterm-256color", true, true, false}, "xterm256_repeats_in_rows_utf8"},
    {{"xterm-256color", false, true, false}, "xterm256_repeats_in_rows_linedrawing"},
    {{"xterm-256color", true, false, false}, "xterm256_utf8"},
    {{"xterm-256color", false, false, false}, "xterm256_linedrawing"},
    {{"xterm-256color", true, true, true, true}, "xterm256_late_repeats_utf8"},
    {{"tmux-256color", true, true, false, true}, "tmux256_late_repeats_in_rows_utf8"},
    {{"screen", false, false, false, true}, "screen_late_linedrawing"},
    {{"xterm", true, false, false}, "xterm_utf8"},
    {{"xterm", false, false, false}, "xterm_linedrawing"},
    {{"tmux-256color", true, false, false}, "tmux256_utf8"},
    {{"tmux-256color", false, false, false}, "tmux256_linedrawing"},
    {{"screen-256color", true, false, false}, "screen256_utf8"},
    {{"screen-256color", false, false, false}, "screen256_linedrawing"},
    {{"screen", true, false, false}, "screen_utf8"},
    {{"screen", false, false, false}, "screen_linedrawing"},
    {{"linux", true, false, false}, "linux_utf8"},
    {{"linux", false, false, false}, "linux_linedrawing"},
    {{"vt220", true, false, false}, "vt220_utf8"},
    {{"vt220", false, false, false}, "vt220_linedrawing"},
    {{"rxvt-unicode-256color", true, false, false}, "urxvt256_utf8"},
    {{"rxvt-unicode-256color", false, false, false}, "urxvt256_linedrawing"},
    // Last, so that the fuzzer's seeds keep their cases.
    {{"xterm-256color", true, false, false, true}, "xterm256_late_no_repeats_utf8"},
    {{"xterm-256color", false, false, false, true}, "xterm256_late_no_repeats_linedrawing"},
};
const std::size_t diff_case_count = sizeof diff_cases / sizeof diff_cases[0];

int choices::below(int n) noexcept {
    if (n <= 1) return 0;
    if (!bytes_) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(n));
    }
    unsigned v = next_byte();
    if (n > 256) v = v << 8 | next_byte();
    return static_cast<int>(v % static_cast<unsigned>(n));
}

unsigned choices::next_byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }

namespace {

constexpr int pc_cols = 80, pc_rows = 25, pc_cells = pc_cols * pc_rows;
constexpr int max_rows = 34, max_cols = 104;   // the largest terminal a run makes, and more

// ---- Descriptions ----------------------------------------------------------------------

// A description read once: the writer's capabilities in both glyph modes, and every
// cursor move the writer can ask for on a terminal up to max_rows x max_cols, made by the
// capabilities' own functions while the description was current. The capabilities then
// get functions that answer from these tables, so that any number of descriptions can
// be used one after another (terminfo keeps only one current).
struct entry {
    std::string name;
    bool found = false;
    frame_caps caps[2]{};                      // [utf8]
    std::string enacs[2];
    bool am = false;
    bool rep = false;                          // it describes a repeat: the program assumes
                                               // one until the answers say
    std::vector<std::string> cup;              // [row * max_cols + col]
    std::array<std::vector<std::string>, 4> moves;   // cub, cuf, cuu, cud, by count
};

const entry* moving = nullptr;                 // whose moves the capabilities give now
int moving_rows = 0, moving_cols = 0;          // the terminal's size in this frame
std::string move_fault;                        // a move the writer should not ask for

std::string table_cup(int row, int col) {
    if (row < 0 || col < 0 || row >= moving_rows || col >= moving_cols) {
        move_fault = "cup(" + std::to_string(row) + ", " + std::to_string(col) + ") asked for, outside the terminal";
        return "";
    }
    return moving->cup[static_cast<std::size_t>(row * max_cols + col)];
}

std::string table_move(int which, int n) {
    static const char* const names[] = {"cub", "cuf", "cuu", "cud"};
    if (n < 0 || n >= max_cols) {
        move_fault = std::string(names[which]) + "(" + std::to_string(n) + ") asked for";
        return "";
    }
    return moving->moves[static_cast<std::size_t>(which)][static_cast<std::size_t>(n)];
}

std::string table_cub(int n) { return table_move(0, n); }
std::string table_cuf(int n) { return table_move(1, n); }
std::string table_cuu(int n) { return table_move(2, n); }
std::string table_cud(int n) { return table_move(3, n); }

void read_entry(entry& e) {
    for (int u = 0; u < 2; ++u) caps_read(e.caps[u], u == 1, e.name.c_str(), false, false, e.enacs[u]);
    e.am = ti_flag("am");
    e.rep = !ti_str("rep").empty();
    const frame_caps& c = e.caps[1];
    e.cup.resize(static_cast<std::size_t>(max_rows * max_cols));
    for (int r = 0; r < max_rows; ++r)
        for (int col = 0; col < max_cols; ++col) e.cup[static_cast<std::size_t>(r * max_cols + col)] = c.cup(r, col);
    std::string (*const rel[4])(int) = {c.cub, c.cuf, c.cuu, c.cud};
    for (std::size_t w = 0; w < 4; ++w)
        for (int n = 0; n < max_cols; ++n) e.moves[w].push_back(rel[w](n));
    for (frame_caps& k : e.caps) {
        k.cup = table_cup;
        k.cub = table_cub;
        k.cuf = table_cuf;
        k.cuu = table_cuu;
        k.cud = table_cud;
    }
}

const entry& description(const char* name) {
    static std::vector<std::unique_ptr<entry>> loaded;
    for (const auto& e : loaded)
        if (e->name == name) return *e;
    auto e = std::make_unique<entry>();
    e->name = name;
    e->found = ti_setup(name, 1);
    if (e->found) read_entry(*e);
    ti_release();
    loaded.push_back(std::move(e));
    return *loaded.back();
}

// What the program sends on taking the terminal back from a program it ran, for a
// terminal that speaks ANSI (all of the entries here): insert mode off, G0 the ASCII set
// and selected, scrolling over the whole screen, origin mode off, autowrap as the
// description says, normal cursor keys and keypad, bracketed paste; then enacs.
std::string taking_back(const entry& e, bool utf8) {
    std::string s = "\x1b[4l\x0f\x1b(B\x1b[r\x1b[?6l";
    s += e.am ? "\x1b[?7h" : "\x1b[?7l";
    s += "\x1b[?1l\x1b>\x1b[?2004h";
    return s + e.enacs[utf8 ? 1 : 0];
}

// ---- The emulator ----------------------------------------------------------------------

// Which character sets are designated and which is in use, followed from the bytes that
// go in (libvterm does not tell): what a resize carries over.
struct charsets {
    char g0 = 'B', g1 = 'B';
    bool shifted = false;               // G1 in use (SO)
};

struct emulator {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 0, cols = 0;
    bool cursor_visible = true;
    bool watching = false;              // a frame goes in: note what it does to the screen
    bool scrolled = false;              // cells moved (a scroll), while watching
    std::vector<std::string> unknown;   // sequences libvterm did not know, while watching
    charsets sets, saved_sets;          // now, and as ESC 7 saved them

    emulator() = default;
    emulator(const emulator&) = delete;
    emulator& operator=(const emulator&) = delete;
    ~emulator() {
        if (vt != nullptr) vterm_free(vt);
    }
    void feed(const std::string& s) {
        follow_charsets(s);
        vterm_input_write(vt, s.data(), s.size());
    }
    void follow_charsets(const std::string& s);
};

// Sequences are taken whole within one piece; a CSI sequence ends at its final byte, or
// where an ESC, CAN or SUB breaks it off.
void emulator::follow_charsets(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char b = s[i];
        if (b == 0x0E || b == 0x0F) sets.shifted = b == 0x0E;
        if (b != 0x1B || i + 1 >= s.size()) continue;
        const char next = s[i + 1];
        if (next == '[') {
            std::size_t j = i + 2;
            while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x40 && s[j] != 0x1B && s[j] != 0x18 &&
                   s[j] != 0x1A)
                ++j;
            i = j < s.size() && s[j] == 0x1B ? j - 1 : j;
        } else if ((next == '(' || next == ')') && i + 2 < s.size()) {
            (next == '(' ? sets.g0 : sets.g1) = s[i + 2];
            i += 2;
        } else {
            if (next == '7') saved_sets = sets;
            if (next == '8') sets = saved_sets;
            if (next == 'c') sets = saved_sets = charsets{};
            i += 1;
        }
    }
}

emulator& em_of(void* user) { return *static_cast<emulator*>(user); }

int on_prop(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) em_of(user).cursor_visible = val->boolean != 0;
    return 1;
}

int on_moverect(VTermRect, VTermRect, void* user) {
    if (em_of(user).watching) em_of(user).scrolled = true;
    return 0;
}

int on_pushline(int, const VTermScreenCell*, void* user) {
    if (em_of(user).watching) em_of(user).scrolled = true;
    return 0;
}

void note_unknown(void* user, std::string what) {
    if (em_of(user).watching) em_of(user).unknown.push_back(std::move(what));
}

int on_unknown_csi(const char* leader, const long args[], int argc, const char* intermed, char command,
                   void* user) {
    std::string s = "CSI ";
    if (leader != nullptr) s += leader;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) s += ';';
        if (!CSI_ARG_IS_MISSING(args[i])) s += std::to_string(CSI_ARG(args[i]));
    }
    if (intermed != nullptr) s += intermed;
    s += command;
    note_unknown(user, s);
    return 1;
}

int on_unknown_control(unsigned char control, void* user) {
    char s[16];
    std::snprintf(s, sizeof s, "control %02Xh", control);
    note_unknown(user, s);
    return 1;
}

int on_unknown_escape(const char* bytes, std::size_t len, void* user) {
    note_unknown(user, "ESC " + std::string(bytes, len));
    return 1;
}

int on_unknown_string(const char* command, std::size_t len, void* user) {
    note_unknown(user, "string " + std::string(command, len));
    return 1;
}

const VTermScreenCallbacks screen_callbacks = {
    nullptr, on_moverect, nullptr, on_prop, nullptr, nullptr, on_pushline, nullptr,
};
const VTermParserCallbacks unknown_callbacks = {
    nullptr, on_unknown_control, on_unknown_escape, on_unknown_csi, on_unknown_string, on_unknown_string, nullptr,
};

void start_emulator(emulator& em, int rows, int cols, bool utf8) {
    em.vt = vterm_new(rows, cols);
    em.rows = rows;
    em.cols = cols;
    vterm_set_utf8(em.vt, utf8 ? 1 : 0);
    em.screen = vterm_obtain_screen(em.vt);
    vterm_screen_set_callbacks(em.screen, &screen_callbacks, &em);
    vterm_screen_set_unrecognised_fallbacks(em.screen, &unknown_callbacks, &em);
    vterm_screen_reset(em.screen, 1);
    em.sets = em.saved_sets = charsets{};
    em.cursor_visible = true;
}

// The pen as an SGR sequence that sets it from nothing.
std::string pen_text(VTermState* state) {
    VTermValue v{};
    std::string s = "\x1b[0";
    const auto flag = [&](VTermAttr a, const char* on) {
        vterm_state_get_penattr(state, a, &v);
        if (v.boolean) s += on;
    };
    flag(VTERM_ATTR_BOLD, ";1");
    flag(VTERM_ATTR_ITALIC, ";3");
    flag(VTERM_ATTR_BLINK, ";5");
    flag(VTERM_ATTR_REVERSE, ";7");
    flag(VTERM_ATTR_STRIKE, ";9");
    vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
    if (v.number != 0) s += ";4";
    vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v);
    if (v.number != 0) s += ";" + std::to_string(10 + v.number);
    for (const bool fg : {true, false}) {
        vterm_state_get_penattr(state, fg ? VTERM_ATTR_FOREGROUND : VTERM_ATTR_BACKGROUND, &v);
        const VTermColor& c = v.color;
        if ((c.type & VTERM_COLOR_DEFAULT_MASK) != 0) continue;
        if (VTERM_COLOR_IS_INDEXED(&c))
            s += (fg ? ";38;5;" : ";48;5;") + std::to_string(c.indexed.idx);
        else
            s += (fg ? ";38;2;" : ";48;2;") + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) + ";" +
                 std::to_string(c.rgb.blue);
    }
    return s + "m";
}

// libvterm 0.1.4 crashes erasing after it scrolled and then lost rows to a resize, and
// restores a cursor saved on a larger screen outside its cells. A resize is therefore a
// new emulator of the new size, holding what a terminal keeps through one: cells (other
// ones; every cell is repainted and must be), the character sets, the pen, the cursor.
void resize_emulator(emulator& em, int rows, int cols, choices& p) {
    VTermState* old = vterm_obtain_state(em.vt);
    VTermPos pos{};
    vterm_state_get_cursorpos(old, &pos);
    const std::string pen = pen_text(old);
    const charsets sets = em.sets;
    const bool visible = em.cursor_visible;
    const bool utf8 = vterm_get_utf8(em.vt) != 0;
    vterm_free(em.vt);
    start_emulator(em, rows, cols, utf8);
    std::string kept;
    for (int r = 0; r < rows; ++r) {
        kept += "\x1b[" + std::to_string(r + 1) + "H\x1b[0;3" + std::to_string(p.below(8)) + ";4" +
                std::to_string(p.below(8)) + "m";
        kept.append(static_cast<std::size_t>(cols - (r == rows - 1 ? 1 : 0)), static_cast<char>('!' + p.below(90)));
    }
    kept += std::string("\x1b(") + sets.g0 + "\x1b)" + sets.g1 + (sets.shifted ? "\x0e" : "\x0f") + pen;
    kept += "\x1b[" + std::to_string(std::min(pos.row, rows - 1) + 1) + ";" +
            std::to_string(std::min(pos.col, cols - 1) + 1) + "H";
    kept += visible ? "\x1b[?25h" : "\x1b[?25l";
    em.feed(kept);
}

// Whether this libvterm repeats the glyph before CSI n b as a terminal does: also when
// the repeat ends on the last column, where the next glyph must still go on that row.
// Version 0.1.4 has the repeat but leaves the cursor past the last column there.
bool vterm_repeats() {
    emulator em;
    start_emulator(em, 2, 8, true);
    em.feed("A\x1b[2b\x1b[1;5HB\x1b[2bZ");
    VTermScreenCell third{}, last{};
    vterm_screen_get_cell(em.screen, VTermPos{0, 2}, &third);
    vterm_screen_get_cell(em.screen, VTermPos{0, 7}, &last);
    return third.chars[0] == 'A' && last.chars[0] == 'Z';
}

// How the terminal takes the writer's repeats (CSI n b).
struct repeat_rule {
    bool repeats;        // the terminal repeats, as xterm does; else it knows no repeat
    bool wraps;          // and a repeat goes on past the last column
    bool write_out;      // libvterm gets repeats wrong: they go in as their glyph again
    bool utf8, am;
    bool ascii_ok, glyph_ok;   // the writer may repeat a one-byte glyph, a UTF-8 one
};

// The frame as the terminal takes it. xterm repeats the graphic character that came
// right before CSI n b; any control function in between (a CSI or ESC sequence, a string,
// a C0 control), and a repeat itself, leaves nothing to repeat, and the repeat then does
// nothing. libvterm repeats after all of them, so a repeat not right after its glyph is
// taken out, as xterm does nothing for it, and is a fault of the writer's: it would
// leave cells unpainted in xterm. So is a repeat where the writer was not told that the
// terminal repeats; a terminal that knows no repeat ignores every one.
//
// Written out, where repeats go on past the last column the copies wrap as glyphs do;
// elsewhere they stop in the last column, where the last copy leaves the next glyph to
// wrap as it would after a glyph written there (am: the terminal wraps at all): the
// copies but the last go out with autowrap off. fault gets the first fault.
std::string as_terminal_takes(const std::string& s, const repeat_rule& rule, std::string& fault) {
    std::string out, glyph;   // glyph: the last one, while nothing came after it
    const auto note = [&fault](const std::string& what) {
        if (fault.empty()) fault = what;
    };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        bool is_glyph = false;
        if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
            len = 2;
            while (i + len < s.size() && static_cast<unsigned char>(s[i + len]) < 0x40) ++len;
            ++len;
            const std::string params = s.substr(i + 2, len - 3);
            if (i + len <= s.size() && s[i + len - 1] == 'b' &&
                params.find_first_not_of("0123456789") == std::string::npos) {
                const std::string seq = s.substr(i, len), named = "a repeat (CSI " + params + " b)";
                if (glyph.empty()) note(named + " not right after a glyph, which xterm ignores");
                else if (!(glyph.size() > 1 ? rule.glyph_ok : rule.ascii_ok))
                    note(named + " where the terminal is not known to repeat that glyph");
                if (params.size() > 4) note("a repeat of " + params);
                if (!glyph.empty() && rule.repeats) {
                    if (!rule.write_out) {
                        out += seq;
                    } else {
                        const int n = params.empty() || params.size() > 4 ? 1 : std::max(std::stoi(params), 1);
                        for (int j = 0; j < n; ++j) {
                            if (!rule.wraps && j == 0) out += "\x1b[?7l";
                            if (!rule.wraps && j == n - 1 && rule.am) out += "\x1b[?7h";
                            out += glyph;
                        }
                    }
                }
                glyph.clear();
                i += len;
                continue;
            }
        } else if (b == 0x1B) {
            while (i + len < s.size() && static_cast<unsigned char>(s[i + len]) < 0x30) ++len;
            ++len;
        } else if (b >= 0x20 && b != 0x7F) {
            is_glyph = true;
            if (rule.utf8 && b >= 0xC0) len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        }
        len = std::min(len, s.size() - i);
        if (is_glyph) glyph = s.substr(i, len);
        else glyph.clear();
        out.append(s, i, len);
        i += len;
    }
    return out;
}

// ---- What a cell shows -----------------------------------------------------------------

// A terminal cell as libvterm holds it. Colours: an index, -1 for the terminal's own,
// or above 255 for a direct colour (which the writer never sends).
struct seen {
    char32_t glyph;                     // a blank or an erased cell is ' '
    bool more_chars;                    // combining characters on it
    int fg, bg;
    bool bold, blink, reverse, underline, italic, strike;
    int font;
};

int colour_of(const VTermColor& c) {
    if ((c.type & VTERM_COLOR_DEFAULT_MASK) != 0) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 0x1000000 | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}

// libvterm erases in the current background, as a terminal with bce does; one without
// leaves erased cells in its own colours, which the writer has to allow for. A cell
// with no character is an erased one (or one never written).
seen read_cell(const emulator& em, int row, int col, bool bce) {
    VTermScreenCell c{};
    vterm_screen_get_cell(em.screen, VTermPos{row, col}, &c);
    if (!bce && c.chars[0] == 0) return seen{U' ', false, -1, -1, false, false, false, false, false, false, 0};
    seen s{};
    s.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    // libvterm draws the VT100's less-or-equal and greater-or-equal slanted.
    if (s.glyph == U'\u2A7D') s.glyph = U'\u2264';
    if (s.glyph == U'\u2A7E') s.glyph = U'\u2265';
    s.more_chars = c.chars[0] != 0 && c.chars[1] != 0;
    s.fg = colour_of(c.fg);
    s.bg = colour_of(c.bg);
    s.bold = c.attrs.bold;
    s.blink = c.attrs.blink;
    s.reverse = c.attrs.reverse;
    s.underline = c.attrs.underline != 0;
    s.italic = c.attrs.italic;
    s.strike = c.attrs.strike;
    s.font = static_cast<int>(c.attrs.font);
    return s;
}

// The VT100's graphics set from 60h on, as Unicode; below it the letters are themselves.
constexpr char32_t vt100_graphics[31] = {
    U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1',   // `a-g
    U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA',   // h-o
    U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C',   // p-w
    U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',              // x-~
};
static_assert(vt100_graphics['q' - 0x60] == U'\u2500');
static_assert(vt100_graphics['x' - 0x60] == U'\u2502');
static_assert(vt100_graphics['~' - 0x60] == U'\u00B7');

// What the writer means a code to look like: its Unicode glyph; without UTF-8 the letter
// the description's acsc lists for it in the line-drawing set, else its ASCII stand-in.
char32_t meant_glyph(int ch, const frame_caps& c) {
    if (c.utf8) return cp437_unicode[static_cast<std::size_t>(ch)];
    const char acs = c.smacs.empty() ? 0 : cp437_acs(static_cast<uint8_t>(ch));
    const char letter = acs != 0 ? c.acs_map[static_cast<unsigned char>(acs) & 0x7F] : 0;
    if (letter == 0) return static_cast<unsigned char>(cp437_ascii[static_cast<std::size_t>(ch)]);
    const unsigned char l = static_cast<unsigned char>(letter);
    return l >= 0x60 && l < 0x7F ? vt100_graphics[l - 0x60] : l;
}

struct look {
    char32_t glyph;
    int fg, bg;                         // -1: the terminal's own
    bool bold, blink, reverse;
};

// How a PC cell looks on the terminal: PC colours in ANSI order; bright foregrounds as
// colours 8-15 where there are 16, else bold; without colours bright is bold and a
// light background is reverse.
look meant_look(uint16_t cell, const frame_caps& c) {
    const int ch = cell & 0xFF, attr = cell >> 8, fg = attr & 0x0F, bg = (attr >> 4) & 7;
    look l{};
    l.glyph = meant_glyph(ch, c);
    l.blink = (attr & 0x80) != 0 && !c.blink.empty();
    if (c.ncolours >= 8) {
        const bool sixteen = c.ncolours >= 16;
        l.fg = pc_to_ansi[static_cast<std::size_t>(fg & 7)] + (sixteen && (fg & 8) != 0 ? 8 : 0);
        l.bg = pc_to_ansi[static_cast<std::size_t>(bg)];
        l.bold = !sixteen && (fg & 8) != 0 && !c.bold.empty();
    } else {
        l.fg = l.bg = -1;
        l.bold = (fg & 8) != 0 && !c.bold.empty();
        l.reverse = bg != 0 && !c.rev.empty();
    }
    return l;
}

bool shows_as(const look& l, const seen& s) {
    if (s.underline || s.strike) return false;
    if (l.glyph == U' ')   // the background shows, and with reverse the foreground is it
        return s.glyph == U' ' && s.reverse == l.reverse && s.bg == l.bg && (!l.reverse || s.fg == l.fg);
    return s.glyph == l.glyph && !s.more_chars && s.fg == l.fg && s.bg == l.bg && s.bold == l.bold &&
           s.blink == l.blink && s.reverse == l.reverse && !s.italic && s.font == 0;
}

// ---- Reporting -------------------------------------------------------------------------

std::string utf8_of(char32_t u) { return utf8_encode(u); }

std::string glyph_text(char32_t u) {
    char code[16];
    std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(u));
    return "'" + (u >= 0x20 && u != 0x7F ? utf8_of(u) : std::string("?")) + "'" + code;
}

std::string colour_text(int c) { return c < 0 ? "own" : c > 255 ? "direct" : std::to_string(c); }

std::string look_text(const look& l) {
    return glyph_text(l.glyph) + " fg " + colour_text(l.fg) + " bg " + colour_text(l.bg) + (l.bold ? " bold" : "") +
           (l.blink ? " blink" : "") + (l.reverse ? " reverse" : "");
}

std::string seen_text(const seen& s) {
    return glyph_text(s.glyph) + (s.more_chars ? "+combining" : "") + " fg " + colour_text(s.fg) + " bg " +
           colour_text(s.bg) + (s.bold ? " bold" : "") + (s.blink ? " blink" : "") + (s.reverse ? " reverse" : "") +
           (s.underline ? " underline" : "") + (s.italic ? " italic" : "") + (s.strike ? " strike" : "") +
           (s.font != 0 ? " font " + std::to_string(s.font) : "");
}

// Bytes as C escapes, ESC as \e: "\e[1;2H".
std::string escaped(const std::string& bytes) {
    std::string s;
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == 0x1B) s += "\\e";
        else if (b == '\\') s += "\\\\";
        else if (b == '\r') s += "\\r";
        else if (b == '\n') s += "\\n";
        else if (b == '\b') s += "\\b";
        else if (b >= 0x20 && b < 0x7F) s += ch;
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            s += hex;
        }
    }
    return s;
}

std::string hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

std::string place_text(const frame_place& p) {
    return std::to_string(p.term_rows) + "x" + std::to_string(p.term_cols) + " at " + std::to_string(p.top) + "," +
           std::to_string(p.left) + ", " + std::to_string(p.rows) + " rows shown";
}

// ---- A run -----------------------------------------------------------------------------

struct frame_log {
    int number;
    std::vector<std::string> ops;
    std::string bytes;
};

struct run {
    run(const diff_case& kase, choices& chooser, const entry& description_of)
        : k(kase), pick(chooser), e(description_of) {}
    const diff_case& k;
    choices& pick;
    const entry& e;
    frame_caps caps{};
    std::vector<uint16_t> cells = std::vector<uint16_t>(pc_cells, 0x0720);
    int crow = 0, ccol = 0;
    frame_place place{};
    frame_state f{};
    emulator em;
    std::vector<std::string> ops;       // what the frame being made did
    std::deque<frame_log> last;         // the last frames, for the report
    std::vector<std::string> notes;     // what libvterm did not know and was let pass
    bool write_out_repeats = false;     // libvterm gets repeats wrong: they go in written out
    int frames = 0;                     // made so far
    bool waiting = false;               // the answers have not come yet
};

constexpr int shade = 0xB0;
constexpr int answers_by_frame = 40;    // late answers come by then at the latest

constexpr std::size_t frames_reported = 4;

std::string at_text(int i) { return std::to_string(i / pc_cols) + "," + std::to_string(i % pc_cols); }

// Mostly any code and attribute; a third of the time one of the codes the screens are
// made of, so that runs of one glyph and blanks come often.
uint16_t any_cell(choices& p) {
    static constexpr uint8_t common[] = {0x00, 0x20, 0x20, 0xB0, 0xB1, 0xDB, 0xC4, 0xCD, 0xBA, 0x18,
                                         0x19, 0x10, 0x11, 'A', 'x', 0xFF, 0xFA, 0x07};
    const int attr = p.below(256);
    const int ch = p.below(3) == 0 ? common[p.below(sizeof common)] : p.below(256);
    return static_cast<uint16_t>(attr << 8 | ch);
}

uint16_t blank_cell(choices& p) {
    const int attr = p.below(3) == 0 ? p.below(256) : p.below(8) << 4 | p.below(16);
    return static_cast<uint16_t>(attr << 8 | (p.below(3) == 0 ? 0x00 : 0x20));
}

void scatter(run& r) {
    const int n = 1 + r.pick.below(20);
    std::string s = "cells";
    for (int j = 0; j < n; ++j) {
        const int i = r.pick.below(pc_cells);
        r.cells[static_cast<std::size_t>(i)] = any_cell(r.pick);
        s += " " + at_text(i) + "=" + hex4(r.cells[static_cast<std::size_t>(i)]);
    }
    r.ops.push_back(s);
}

// One cell value over a stretch that may go on over the ends of rows.
void stretch(run& r) {
    const int at = r.pick.below(pc_cells), len = 1 + r.pick.below(r.pick.below(2) == 0 ? 12 : 240);
    const uint16_t cell = any_cell(r.pick);
    std::fill(r.cells.begin() + at, r.cells.begin() + std::min(at + len, pc_cells), cell);
    r.ops.push_back("stretch from " + at_text(at) + " for " + std::to_string(len) + " of " + hex4(cell));
}

// A stretch back to the shade, as where a window closed.
void shade_back(run& r) {
    const int at = r.pick.below(pc_cells), len = 1 + r.pick.below(160);
    std::fill(r.cells.begin() + at, r.cells.begin() + std::min(at + len, pc_cells), uint16_t{0x7B00 | shade});
    r.ops.push_back("stretch from " + at_text(at) + " for " + std::to_string(len) + " back to the shade");
}

// Rows that end in blanks: the erase to the row's end.
void blank_tails(run& r) {
    const int row = r.pick.below(pc_rows), col = r.pick.below(pc_cols), n = 1 + r.pick.below(3);
    const uint16_t cell = blank_cell(r.pick);
    for (int y = row; y < std::min(row + n, pc_rows); ++y)
        std::fill(r.cells.begin() + y * pc_cols + col, r.cells.begin() + (y + 1) * pc_cols, cell);
    r.ops.push_back("rows " + std::to_string(row) + "-" + std::to_string(std::min(row + n, pc_rows) - 1) +
                    " blank from column " + std::to_string(col) + " with " + hex4(cell));
}

// A window: a double border round blanks, text on the top row inside.
void window(run& r) {
    const int top = r.pick.below(pc_rows - 2), left = r.pick.below(pc_cols - 2);
    const int bottom = top + 2 + r.pick.below(pc_rows - top - 2), right = left + 2 + r.pick.below(pc_cols - left - 2);
    const int attr = r.pick.below(256), inside = r.pick.below(2) == 0 ? attr : r.pick.below(256);
    const auto put = [&r](int y, int x, int a, int ch) {
        r.cells[static_cast<std::size_t>(y * pc_cols + x)] = static_cast<uint16_t>(a << 8 | ch);
    };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const bool edge_y = y == top || y == bottom, edge_x = x == left || x == right;
            const int ch = edge_y && edge_x ? (y == top ? (x == left ? 0xC9 : 0xBB) : (x == left ? 0xC8 : 0xBC))
                           : edge_y       ? 0xCD
                           : edge_x       ? 0xBA
                                          : 0x20;
            put(y, x, edge_y || edge_x ? attr : inside, ch);
        }
    const char* text = "Name: ";
    for (int x = left + 1, j = 0; x < right && text[j] != '\0'; ++x, ++j)
        put(top + 1 < bottom ? top + 1 : top, x, inside, text[j]);
    r.ops.push_back("window " + std::to_string(top) + "," + std::to_string(left) + "-" + std::to_string(bottom) +
                    "," + std::to_string(right) + " border " + hex4(static_cast<unsigned>(attr)) + " inside " +
                    hex4(static_cast<unsigned>(inside)));
}

// Rows 25 on are never shown, and with 24 rows shown neither is row 24. Often near a
// row's end, where typing goes on to the next row.
void move_cursor(run& r) {
    r.crow = r.pick.below(pc_rows + 3);
    r.ccol = r.pick.below(3) == 0 ? pc_cols - 1 - r.pick.below(3) : r.pick.below(pc_cols);
    r.ops.push_back("cursor " + std::to_string(r.crow) + "," + std::to_string(r.ccol));
}

void clear_all(run& r) {
    const uint16_t cell =
        r.pick.below(2) == 0 ? blank_cell(r.pick) : static_cast<uint16_t>(r.pick.below(256) << 8 | 0xB0);
    std::fill(r.cells.begin(), r.cells.end(), cell);
    r.ops.push_back("whole screen " + hex4(cell));
}

// A key typed: its glyph at the cursor, in the colours there, and the cursor on.
void type_key(run& r) {
    if (r.crow >= pc_rows) return move_cursor(r);
    uint16_t& cell = r.cells[static_cast<std::size_t>(r.crow * pc_cols + r.ccol)];
    cell = static_cast<uint16_t>((cell & 0xFF00) | (0x20 + r.pick.below(0x5F)));
    r.ops.push_back("typed " + hex4(cell) + " at " + std::to_string(r.crow) + "," + std::to_string(r.ccol));
    if (++r.ccol == pc_cols) r.ccol = 0, r.crow = std::min(r.crow + 1, pc_rows - 1);
}

// What a program run in between may leave on the terminal: text anywhere in any colours,
// other character sets, modes, a scrolling region, a sequence cut short, or a reset.
std::string program_leavings(choices& p, bool utf8, int rows, int cols) {
    static const char* const utf8_text[] = {"\xc3\xa9", "\xe2\x94\x80", "\xe2\x96\x88", "\xe2\x98\xba", "\xc2\xa0"};
    static const int sgr[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 21, 22, 24, 25, 27, 39, 49};
    std::string g = p.below(3) == 0 ? "\x1b" "c" : "";
    for (int n = 1 + p.below(30); n > 0; --n) {
        switch (p.below(16)) {
        case 0:
            for (int j = 1 + p.below(40); j > 0; --j) g += static_cast<char>(0x20 + p.below(0x5F));
            break;
        case 1: g += utf8 ? utf8_text[p.below(5)] : "\xe9"; break;
        case 2: {
            g += "\x1b[";
            for (int j = 1 + p.below(3); j > 0; --j) {
                const int kind = p.below(6);
                g += kind == 0   ? std::to_string(sgr[p.below(16)])
                     : kind == 1 ? std::to_string(30 + p.below(8))
                     : kind == 2 ? std::to_string(40 + p.below(8))
                     : kind == 3 ? std::to_string(90 + p.below(8)) + ";" + std::to_string(100 + p.below(8))
                     : kind == 4 ? "38;5;" + std::to_string(p.below(256))
                                 : "48;2;" + std::to_string(p.below(256)) + ";1;2";
                g += j > 1 ? ";" : "m";
            }
            break;
        }
        case 3:
            g += "\x1b[" + std::to_string(1 + p.below(rows + 2)) + ";" + std::to_string(1 + p.below(cols + 4)) + "H";
            break;
        case 4: g += "\x1b[" + std::to_string(p.below(3)) + (p.below(2) == 0 ? "J" : "K"); break;
        case 5: g += "\x1b(0"; break;
        case 6: g += "\x1b)0\x0e"; break;
        case 7: g += p.below(2) == 0 ? "\x1b(B" : "\x1b)B"; break;
        case 8: g += p.below(2) == 0 ? "\x1b[?25l" : "\x1b[?25h"; break;
        case 9: g += "\x1b[4h"; break;
        case 10: g += "\x1b[?7l"; break;
        case 11: g += "\x1b[?6h"; break;
        case 12:
            g += "\x1b[" + std::to_string(1 + p.below(rows / 2)) + ";" +
                 std::to_string(rows / 2 + p.below(rows / 2)) + "r";
            break;
        case 13: g += "\r\n\t\b"[p.below(4)]; break;
        case 14: g += p.below(2) == 0 ? "\x1b" "7" : "\x1b" "8"; break;
        default: g += "\x1b[1;3"; break;
        }
    }
    return g;
}

// The program ran another and takes the terminal back: the writer forgets what it
// showed, the terminal holds whatever was left on it, then what the program sends.
void program_ran(run& r) {
    frame_forget(r.f);
    const std::string left = program_leavings(r.pick, r.caps.utf8, r.place.term_rows, r.place.term_cols);
    r.em.feed(left);
    r.em.feed(taking_back(r.e, r.caps.utf8));
    r.ops.push_back("a program ran and left \"" + escaped(left) + "\"");
}

frame_place any_place(choices& p) {
    int rows = 25, cols = 80;
    switch (p.below(5)) {
    case 0: break;                                   // exactly the PC's: autowrap carries on
    case 1: rows = 24; break;                        // 24 rows shown
    case 2: rows = 24 + p.below(10); break;
    case 3: rows = 24; cols = 80 + p.below(24); break;
    default: rows = 24 + p.below(10); cols = 80 + p.below(24); break;
    }
    const int shown = rows >= pc_rows ? pc_rows : pc_rows - 1;
    return frame_place{rows, cols, (rows - shown) / 2, (cols - pc_cols) / 2, shown};
}

void new_size(run& r) {
    r.place = any_place(r.pick);
    resize_emulator(r.em, r.place.term_rows, r.place.term_cols, r.pick);
    frame_forget(r.f);
    r.ops.push_back("terminal now " + place_text(r.place));
}

// The writer's caps as the terminal's answers make them.
frame_caps answered_caps(const run& r) {
    frame_caps c = r.caps;
    c.rep_ascii = c.rep_glyph = r.k.rep;
    c.rep_wraps = r.k.rep && r.k.rep_wraps;
    return c;
}

// The late answers come: what they say holds from the next frame on, and where they
// disprove a repeat that went out, the screen goes again whole.
void answers_come(run& r) {
    if (!r.waiting) return r.ops.push_back("nothing: the answers are in");
    r.waiting = false;
    r.caps = answered_caps(r);
    const bool disproved = !frame_repeats_hold(r.f, r.caps);
    if (disproved) frame_forget(r.f);
    r.ops.push_back(disproved ? "the answers come: a repeat that went out does not work" : "the answers come");
}

// One change, by weight; a full frame (after a program or a resize) now and then.
void change(run& r) {
    static const struct { void (*op)(run&); int weight; } ops[] = {
        {answers_come, 1}, {shade_back, 3},
        {scatter, 6}, {stretch, 5}, {blank_tails, 5}, {window, 3}, {move_cursor, 5}, {type_key, 6},
        {clear_all, 1}, {program_ran, 1}, {new_size, 1}, {nullptr, 2},
    };
    int total = 0;
    for (const auto& o : ops) total += o.weight;
    int pick = r.pick.below(total);
    for (const auto& o : ops) {
        if (pick >= o.weight) {
            pick -= o.weight;
            continue;
        }
        if (o.op == nullptr) r.ops.push_back("nothing");
        else o.op(r);
        return;
    }
}

// ---- The checks ------------------------------------------------------------------------

std::string row_text(const run& r, int row, bool meant) {
    std::string s;
    for (int c = 0; c < pc_cols; ++c)
        s += utf8_of(meant ? meant_look(r.cells[static_cast<std::size_t>(row * pc_cols + c)], r.caps).glyph
                           : read_cell(r.em, r.place.top + row, r.place.left + c, r.caps.bce).glyph);
    return s;
}

// The PC screen's cells; the differences, the first few in full.
std::string check_cells(const run& r) {
    std::string s;
    int wrong = 0, first_row = -1;
    for (int row = 0; row < r.place.rows; ++row)
        for (int c = 0; c < pc_cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(row * pc_cols + c);
            const uint16_t cell = r.cells[i];
            const look want = meant_look(cell, r.caps);
            const seen got = read_cell(r.em, r.place.top + row, r.place.left + c, r.caps.bce);
            if (shows_as(want, got)) continue;
            if (first_row < 0) first_row = row;
            if (++wrong <= 12)
                s += "  PC cell " + std::to_string(row) + "," + std::to_string(c) + " (" + hex4(cell) + ", terminal " +
                     std::to_string(r.place.top + row) + "," + std::to_string(r.place.left + c) + "): expected " +
                     look_text(want) + "; got " + seen_text(got) + "\n";
        }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " PC cells differ\n" + s + "  row " + std::to_string(first_row) + " expected \"" +
           row_text(r, first_row, true) + "\"\n  row " + std::to_string(first_row) + " got      \"" +
           row_text(r, first_row, false) + "\"\n";
}

// Around the PC screen: blanks, black where the terminal has colours.
std::string check_surround(const run& r) {
    const frame_place& p = r.place;
    for (int row = 0; row < p.term_rows; ++row)
        for (int c = 0; c < p.term_cols; ++c) {
            if (row >= p.top && row < p.top + p.rows && c >= p.left && c < p.left + pc_cols) continue;
            const bool last = row == p.term_rows - 1 && c == p.term_cols - 1;
            if (last && r.caps.corner_scrolls && !r.caps.bce) continue;   // writing it would scroll
            const seen got = read_cell(r.em, row, c, r.caps.bce);
            const bool black = r.caps.ncolours < 8 || got.bg == 0;
            if (got.glyph == U' ' && black && !got.reverse && !got.underline) continue;
            return "the surround at terminal cell " + std::to_string(row) + "," + std::to_string(c) +
                   " is not black: " + seen_text(got) + "\n";
        }
    return "";
}

std::string check_cursor(const run& r) {
    const bool shown = r.crow >= 0 && r.crow < r.place.rows && r.ccol >= 0 && r.ccol < pc_cols;
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(r.em.vt), &pos);
    if (shown && (pos.row != r.place.top + r.crow || pos.col != r.place.left + r.ccol))
        return "the cursor is at terminal cell " + std::to_string(pos.row) + "," + std::to_string(pos.col) +
               ", the PC cursor " + std::to_string(r.crow) + "," + std::to_string(r.ccol) + " is at terminal cell " +
               std::to_string(r.place.top + r.crow) + "," + std::to_string(r.place.left + r.ccol) + "\n";
    if (shown != r.em.cursor_visible)
        return std::string("the cursor is ") + (r.em.cursor_visible ? "shown" : "hidden") + ", the PC cursor at " +
               std::to_string(r.crow) + "," + std::to_string(r.ccol) + " is " + (shown ? "on" : "off") +
               " the shown rows\n";
    return "";
}

// The Linux console's cursor size (in its civis and cnorm) is not libvterm's to know.
bool let_pass(const std::string& seq) { return seq == "CSI ?0c" || seq == "CSI ?1c"; }

std::string check_sequences(run& r) {
    std::string s;
    for (const std::string& u : r.em.unknown) {
        if (!let_pass(u)) {
            s += "libvterm does not know \"" + u + "\" in the frame\n";
            continue;
        }
        if (std::find(r.notes.begin(), r.notes.end(), u) == r.notes.end()) r.notes.push_back(u);
    }
    if (r.em.scrolled) s += "the terminal scrolled\n";
    if (!move_fault.empty()) s += "the writer: " + move_fault + "\n";
    return s;
}

std::string case_name(const diff_case& k) {
    return std::string(k.term) + (k.late ? ", answers late" : "") +
           (k.rep ? k.rep_wraps ? " with repeats across rows" : " with repeats" : "") +
           (k.utf8 ? ", UTF-8" : ", line-drawing set");
}

std::string failure(const run& r, const std::string& what) {
    std::string s = case_name(r.k) + ", frame " + std::to_string(r.last.back().number) + ", terminal " +
                    place_text(r.place) + ", PC cursor " + std::to_string(r.crow) + "," +
                    std::to_string(r.ccol) + ":\n" + what;
    for (const frame_log& l : r.last) {
        s += "frame " + std::to_string(l.number) + ":\n";
        for (const std::string& op : l.ops) s += "  " + op + "\n";
        s += "  sent " + std::to_string(l.bytes.size()) + " bytes";
        s += &l == &r.last.back() ? ": \"" + escaped(l.bytes) + "\"\n" : "\n";
    }
    return s;
}

// Makes the run's terminal: libvterm of the place's size, sent what the program sends
// when it takes the terminal. "" or why the case cannot run here.
std::string start_run(run& r, const diff_case& k, const frame_place& p) {
    if (!r.e.found) return "no terminfo description of " + std::string(k.term) + " here (ncurses-base, ncurses-term)";
    // Where libvterm gets repeats wrong the test writes them out: the writer's repeats
    // are then checked for where they go and what they repeat, not against libvterm.
    r.write_out_repeats = k.rep && !vterm_repeats();
    r.caps = r.e.caps[k.utf8 ? 1 : 0];
    // Before the answers the program repeats, across rows too, where the description
    // has a repeat.
    r.waiting = k.late;
    r.caps.rep_ascii = r.caps.rep_glyph = k.late ? r.e.rep : k.rep;
    r.caps.rep_wraps = k.late ? r.e.rep : k.rep && k.rep_wraps;
    r.place = p;
    start_emulator(r.em, p.term_rows, p.term_cols, k.utf8);
    r.em.feed(taking_back(r.e, k.utf8));
    frame_forget(r.f);
    return "";
}

// One frame of r's cells and cursor: "" when the terminal then shows them, else a report.
// same: nothing changed since the last frame, which then must send nothing. given: bytes
// sent in place of the writer's, which then knows nothing of what the terminal shows.
std::string encode_and_check(run& r, bool same, const std::string* given = nullptr) {
    std::string out;
    moving = &r.e;
    moving_rows = r.place.term_rows;
    moving_cols = r.place.term_cols;
    move_fault.clear();
    if (given == nullptr) {
        frame_encode(r.f, r.caps, r.place, r.cells.data(), r.crow, r.ccol, out);
    } else {
        out = *given;
        frame_forget(r.f);
    }
    r.em.unknown.clear();
    r.em.scrolled = false;
    r.em.watching = true;
    std::string rep_fault;
    const repeat_rule rule{r.k.rep, r.k.rep_wraps, r.write_out_repeats, r.k.utf8, r.e.am,
                           r.caps.rep_ascii, r.caps.rep_glyph};
    r.em.feed(as_terminal_takes(out, rule, rep_fault));
    r.em.watching = false;
    r.last.push_back(frame_log{r.frames++, std::move(r.ops), out});
    r.ops.clear();
    if (r.last.size() > frames_reported) r.last.pop_front();
    // A repeat assumed before the answers, on a terminal that does not honour it: what
    // stands after it is anyone's guess until the answers come and the screen goes again.
    const bool guessed_wrong = r.waiting && !frame_repeats_hold(r.f, answered_caps(r));
    std::string what = check_sequences(r);
    if (!guessed_wrong) what += check_cells(r) + check_surround(r) + check_cursor(r);
    if (!rep_fault.empty()) what += "the writer: " + rep_fault + "\n";
    if (same && !out.empty()) what += "nothing changed, yet the frame sent bytes\n";
    return what.empty() ? "" : failure(r, what);
}

std::string run_notes(const run& r) {
    std::string s;
    if (r.write_out_repeats)
        s += case_name(r.k) + ": libvterm's repeat (CSI n b) is wrong at the last column; the repeats were "
             "written out as glyphs for it, as xterm takes them\n";
    for (const std::string& n : r.notes)
        s += case_name(r.k) + ": libvterm does not know \"" + n + "\" (the Linux console's cursor size), let pass\n";
    return s;
}

}  // namespace

diff_result run_diff(const diff_case& k, choices& pick, int frames, std::string& report) {
    run r(k, pick, description(k.term));
    report = start_run(r, k, any_place(pick));
    if (!report.empty()) return diff_result::skipped;
    choices start(0x437);               // not the fuzzer's bytes: 2000 cells would take them all
    // The screen as it starts, before late answers: mostly the shade, as the program's is.
    for (std::size_t i = 0; i < r.cells.size(); ++i)
        r.cells[i] = r.waiting && start.below(4) != 0 ? static_cast<uint16_t>(0x7B00 | shade) : any_cell(start);
    r.ops.push_back("start: terminal " + place_text(r.place) + (r.waiting ? ", mostly the shade" : "") +
                    (r.waiting && r.e.rep ? ", repeats assumed" : "") + ", random cells");
    for (int number = 0; number < frames && !pick.used_up(); ++number) {
        const std::vector<uint16_t> before = r.cells;
        const int crow = r.crow, ccol = r.ccol;
        const bool valid = r.f.valid;
        const bool waiting = r.waiting;
        for (int n = number == 0 ? 0 : 1 + pick.below(3); n > 0; --n) change(r);
        if (number == answers_by_frame) answers_come(r);
        report = encode_and_check(r, valid && r.f.valid && before == r.cells && crow == r.crow && ccol == r.ccol &&
                                         waiting == r.waiting);
        if (!report.empty()) return diff_result::failed;
    }
    report = run_notes(r);
    return diff_result::ok;
}

struct diff_session {
    explicit diff_session(const diff_case& k) : kase(k), r(kase, pick, description(k.term)) {}
    diff_case kase;
    choices pick{1};                    // for the cells a resize leaves
    run r;
};

void diff_session_deleter::operator()(diff_session* s) const noexcept { delete s; }

diff_session_ptr diff_start(const diff_case& k, const frame_place& p, std::string& report) {
    diff_session_ptr s(new diff_session(k));
    report = start_run(s->r, k, p);
    if (!report.empty()) s.reset();
    return s;
}

bool diff_frame(diff_session& s, const uint16_t* cells, int crow, int ccol, std::string& report) {
    s.r.cells.assign(cells, cells + pc_cells);
    s.r.crow = crow;
    s.r.ccol = ccol;
    s.r.ops.push_back("cells given, cursor " + std::to_string(crow) + "," + std::to_string(ccol));
    report = encode_and_check(s.r, false);
    return report.empty();
}

bool diff_bytes(diff_session& s, const uint16_t* cells, int crow, int ccol, const std::string& bytes,
                std::string& report) {
    s.r.cells.assign(cells, cells + pc_cells);
    s.r.crow = crow;
    s.r.ccol = ccol;
    s.r.ops.push_back("bytes given \"" + escaped(bytes) + "\", cursor " + std::to_string(crow) + "," +
                      std::to_string(ccol));
    report = encode_and_check(s.r, false, &bytes);
    return report.empty();
}

}  // namespace vr::test
