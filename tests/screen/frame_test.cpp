#include "screen/pc/cp437.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/glyphs.h"
#include "screen/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

namespace vr::test {
namespace {

// An ANSI terminal's strings, as a terminal description would give them.
std::string ansi_cup(int row, int col) { return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H"; }

// The line-drawing characters of two descriptions: xterm's lacks the arrows and the
// block, the VT100's (as tmux and screen have it) lists everything the writer uses.
constexpr const char* xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* vt100_acsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

frame_caps ansi_caps(bool utf8, int ncolours, const char* acsc = vt100_acsc) {
    frame_caps c{};
    c.cup = ansi_cup;
    c.cub = [](int n) { return "\x1b[" + std::to_string(n) + "D"; };
    c.cuf = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    c.cuu = [](int n) { return "\x1b[" + std::to_string(n) + "A"; };
    c.cud = [](int n) { return "\x1b[" + std::to_string(n) + "B"; };
    c.cub1 = "\b";
    c.el = "\x1b[K";
    for (int i = 0; i < 16; ++i) c.setaf[i] = "\x1b[" + std::to_string(i < 8 ? 30 + i : 90 + i - 8) + "m";
    for (int i = 0; i < 8; ++i) c.setab[i] = "\x1b[" + std::to_string(40 + i) + "m";
    c.sgr0 = "\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.rev = "\x1b[7m";
    c.clear = "\x1b[H\x1b[2J";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    if (!utf8) {
        c.smacs = "\x0e";
        c.rmacs = "\x0f";
        for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) c.acs_map[p[0] & 0x7F] = p[1];
    }
    c.utf8 = utf8;
    c.ncolours = ncolours;
    c.bce = true;
    c.blank_fg_free = true;
    c.sgr_join = ncolours >= 8;
    for (int i = 0; i < 16; ++i) c.setaf_param[i] = std::to_string(i < 8 ? 30 + i : 90 + i - 8);
    for (int i = 0; i < 8; ++i) c.setab_param[i] = std::to_string(40 + i);
    c.bold_param = "1";
    c.blink_param = "5";
    c.rev_param = "7";
    return c;
}

// The PC screen at (top, left) of a terminal of term_rows x term_cols, all 25 rows shown.
frame_place place_at(int term_rows, int term_cols, int top, int left) {
    return frame_place{term_rows, term_cols, top, left, 25};
}

// Just enough of a terminal to check frames: cursor moves, colours, clear, glyphs.
// Colour -1 is the terminal's own, which is not black.
struct mini_term {
    struct cell {
        std::string glyph = " ";
        int fg = -1, bg = -1;
        bool bold = false, blink = false;
        bool operator==(const cell&) const = default;
    };
    int rows = 30, cols = 90;
    bool bce = true;                  // erasing fills with the current background
    bool am = false;                  // past the last column the next glyph wraps
    bool pending = false;             // the cursor waits past the last column
    std::string last;                 // the glyph a repeat would repeat: "" once any
                                      // control function came after it, as in xterm
    bool corner_scrolls = false;      // writing the last cell would scroll: a fault
    bool repeats = true;              // false: CSI n b does nothing, as on a terminal without it
    std::vector<cell> screen = std::vector<cell>(static_cast<std::size_t>(rows * cols));
    int row = 0, col = 0, fg = -1, bg = -1;
    bool bold = false, blink = false, acs = false, cursor = true;

    const cell& at(int r, int c) const { return screen[static_cast<std::size_t>(r * cols + c)]; }
    // As a terminal does: what fits stays, the rest is the terminal's own colours.
    void resize(int new_rows, int new_cols) {
        std::vector<cell> kept(static_cast<std::size_t>(new_rows * new_cols));
        for (int r = 0; r < std::min(rows, new_rows); ++r)
            for (int c = 0; c < std::min(cols, new_cols); ++c)
                kept[static_cast<std::size_t>(r * new_cols + c)] = at(r, c);
        screen = kept;
        rows = new_rows;
        cols = new_cols;
    }
    void sgr(int p) {
        if (p == 0) fg = bg = -1, bold = blink = false, acs = false;
        else if (p == 1) bold = true;
        else if (p == 5) blink = true;
        else if (p >= 30 && p <= 37) fg = p - 30;
        else if (p == 39) fg = -1;
        else if (p >= 90 && p <= 97) fg = p - 90 + 8;
        else if (p >= 40 && p <= 47) bg = p - 40;
        else if (p == 49) bg = -1;
    }
    void feed(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            if (b == 0x1b && s[i + 1] == '[') {
                std::size_t j = i + 2;
                std::vector<int> ps{0};
                bool priv = false;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) {
                    if (s[j] == '?') priv = true;
                    else if (s[j] == ';') ps.push_back(0);
                    else ps.back() = ps.back() * 10 + (s[j] - '0');
                    ++j;
                }
                const char fin = s[j];
                const int n = ps[0] ? ps[0] : 1;
                if (fin == 'b') {
                    EXPECT_FALSE(last.empty()) << "a repeat not right after its glyph";
                }
                if (fin != 'm' && fin != 'b' && !(priv && ps[0] == 25)) pending = false;
                if (fin == 'H') row = (ps[0] ? ps[0] : 1) - 1, col = (ps.size() > 1 && ps[1] ? ps[1] : 1) - 1;
                else if (fin == 'A') row -= n;
                else if (fin == 'B') row += n;
                else if (fin == 'K') {
                    for (int x = col; x < cols; ++x) screen[static_cast<std::size_t>(row * cols + x)] = {" ", fg, bce ? bg : -1, false, false};
                } else if (fin == 'b') {
                    for (int k = 0; k < n && repeats; ++k) put(last);
                }
                else if (fin == 'J') screen.assign(screen.size(), cell{" ", -1, bce ? bg : -1});
                else if (fin == 'D') col -= ps[0] ? ps[0] : 1;
                else if (fin == 'C') col += ps[0] ? ps[0] : 1;
                else if (fin == 'm') for (int p : ps) sgr(p);
                else if (priv && ps[0] == 25) cursor = fin == 'h';
                last.clear();
                i = j + 1;
                continue;
            }
            if (b == 0x08 || b == '\r') {
                pending = false;
                last.clear();
                col = b == '\r' ? 0 : col - 1;
                ++i;
                continue;
            }
            if (b == 0x0e || b == 0x0f) {
                acs = b == 0x0e;
                last.clear();
                ++i;
                continue;
            }
            const std::size_t len = b < 0x80 ? 1 : b >= 0xE0 ? 3 : 2;
            std::string g = s.substr(i, len);
            if (acs) g = "acs:" + g;
            put(g);
            i += len;
        }
    }
    void put(const std::string& g) {
        if (pending) {                // autowrap: on to the next row's first cell
            pending = false;
            col = 0;
            ++row;
        }
        ASSERT_LT(col, cols) << "wrote past the right edge";
        ASSERT_LT(row, rows) << "wrote below the last row";
        ASSERT_FALSE(corner_scrolls && row == rows - 1 && col == cols - 1)
            << "wrote the last cell: the terminal would scroll";
        screen[static_cast<std::size_t>(row * cols + col)] = {g, fg, bg, bold, blink};
        last = g;
        if (++col == cols && am) {
            col = cols - 1;
            pending = true;
        }
    }
};

std::string expected_glyph(uint16_t cell, const frame_caps& caps) {
    const int ch = cell & 0xFF;
    if (caps.utf8) {
        return utf8_encode(cp437_unicode[static_cast<std::size_t>(ch)]);
    }
    const char acs = cp437_acs(static_cast<uint8_t>(ch));
    const char listed = acs ? caps.acs_map[static_cast<std::size_t>(acs)] : 0;
    if (listed) return "acs:" + std::string(1, listed);
    return std::string(1, cp437_ascii[static_cast<std::size_t>(ch)]);
}

// Every cell of the PC screen, as the terminal shows it at (top, left).
void expect_shows(const mini_term& t, const std::vector<uint16_t>& cells, int top, int left,
                  const frame_caps& caps) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const uint16_t cell = cells[static_cast<std::size_t>(r * 80 + c)];
            const int attr = cell >> 8;
            const auto& got = t.at(top + r, left + c);
            SCOPED_TRACE(testing::Message() << r << "," << c);
            ASSERT_EQ(got.glyph, expected_glyph(cell, caps));
            ASSERT_EQ(got.bg, pc_to_ansi[(attr >> 4) & 7]);
            if (got.glyph == " " && !(attr & 0x80)) continue;   // a blank shows no foreground
            const int fg = pc_to_ansi[attr & 7] + (caps.ncolours >= 16 && (attr & 8) ? 8 : 0);
            ASSERT_EQ(got.fg, fg);
            ASSERT_EQ(got.bold, caps.ncolours < 16 && (attr & 8) != 0);
            ASSERT_EQ(got.blink, (attr & 0x80) != 0);
        }
}

TEST(frame, RandomFramesAlwaysLeaveTheScreenRight) {
    // Centred on a larger terminal, and filling one of 80x25 exactly, where the cursor
    // goes on past the last column and runs of a glyph are repeated.
    const struct { bool utf8; int ncolours; const char* acsc; bool fills, rep; } cases[] = {
        {true, 256, "", false, false}, {false, 8, vt100_acsc, false, false},
        {false, 16, xterm_acsc, false, false}, {true, 256, "", true, true},
        {true, 16, "", true, false}, {false, 16, vt100_acsc, true, true},
    };
    for (const auto& [utf8, ncolours, acsc, fills, rep] : cases) {
        SCOPED_TRACE(testing::Message() << "utf8 " << utf8 << " colours " << ncolours
                                        << " acsc " << acsc << " fills " << fills << " rep " << rep);
        std::mt19937 rng(7);
        frame_caps caps = ansi_caps(utf8, ncolours, acsc);
        caps.am = fills;
        caps.rep_ascii = caps.rep_glyph = caps.rep_wraps = rep;
        const int top = fills ? 0 : 2, left = fills ? 0 : 5;
        frame_state f{};
        frame_forget(f);
        mini_term t;
        if (fills) t.resize(25, 80);
        t.am = fills;
        std::vector<uint16_t> cells(25 * 80, 0x7BB0);
        for (int frame = 0; frame < 200; ++frame) {
            const int changes = static_cast<int>(rng() % 40);
            for (int k = 0; k < changes; ++k) {   // runs of cells, some of one attribute
                const int at = static_cast<int>(rng() % (25 * 80));
                const int len = 1 + static_cast<int>(rng() % 20);
                const uint16_t attr = static_cast<uint16_t>(rng() % 256) << 8;
                for (int i = at; i < std::min(at + len, 25 * 80); ++i)
                    cells[static_cast<std::size_t>(i)] = static_cast<uint16_t>(attr | (rng() % 256));
            }
            if (frame == 100) frame_forget(f);   // as after a resize
            std::string out;
            frame_encode(f, caps, place_at(t.rows, t.cols, top, left), cells.data(), 12, 40, out);
            t.feed(out);
            expect_shows(t, cells, top, left, caps);
            ASSERT_EQ(t.row, top + 12);
            ASSERT_EQ(t.col, left + 40);
        }
    }
}

TEST(frame, AnUnchangedScreenSendsNothing) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x7BB0);
    std::string out;
    frame_encode(f, caps, place_at(25, 80, 0, 0), cells.data(), 3, 4, out);
    out.clear();
    frame_encode(f, caps, place_at(25, 80, 0, 0), cells.data(), 3, 4, out);
    EXPECT_EQ(out, "");
}

TEST(frame, ATypedCharacterIsItsGlyphAtTheCursor) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x3120);
    std::string out;
    frame_encode(f, caps, place_at(25, 80, 0, 0), cells.data(), 7, 29, out);
    cells[7 * 80 + 29] = 0x3161;
    out.clear();
    frame_encode(f, caps, place_at(25, 80, 0, 0), cells.data(), 7, 30, out);
    EXPECT_EQ(out, "a");
}

TEST(frame, TheCursorHidesOffTheShownRowsAndShowsAgain) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x0720);
    mini_term t;
    std::string out;
    frame_encode(f, caps, {24, 80, 0, 0, 24}, cells.data(), 24, 0, out);   // row 24 is not shown
    t.feed(out);
    EXPECT_FALSE(t.cursor);
    out.clear();
    frame_encode(f, caps, {24, 80, 0, 0, 24}, cells.data(), 5, 5, out);
    t.feed(out);
    EXPECT_TRUE(t.cursor);
    EXPECT_EQ(t.row, 5);
}

TEST(frame, TheCornerCellIsLeftAloneWhereWritingItWouldScroll) {
    const struct { int term_rows, term_cols; bool written; } cases[] = {
        {25, 80, false},   // the PC's last cell is the terminal's
        {26, 80, true},    // a row of surround below it
        {25, 82, true},    // columns of surround right of it
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.term_rows << "x" << k.term_cols);
        frame_caps caps = ansi_caps(true, 256);
        caps.corner_scrolls = true;
        frame_state f{};
        frame_forget(f);
        std::vector<uint16_t> cells(25 * 80, 0x1E41);
        mini_term t;
        t.resize(k.term_rows, k.term_cols);
        t.corner_scrolls = true;
        std::string out;
        frame_encode(f, caps, place_at(k.term_rows, k.term_cols, 0, 0), cells.data(), 0, 0, out);
        t.feed(out);
        EXPECT_EQ(t.at(24, 79).glyph, k.written ? "A" : " ");
        EXPECT_EQ(t.at(24, 78).glyph, "A");
    }
}

// Without UTF-8 a glyph the terminal's acsc does not list is its ASCII stand-in, and the
// line-drawing set is left for it.
TEST(frame, OnlyWhatTheTerminalListsComesFromTheLineDrawingSet) {
    const struct { const char* acsc; uint8_t code; const char* shows; } cases[] = {
        {xterm_acsc, 0x18, "^"},     {xterm_acsc, 0x19, "v"},     {xterm_acsc, 0x1A, ">"},
        {xterm_acsc, 0x1B, "<"},     {xterm_acsc, 0xDB, "#"},     {xterm_acsc, 0xC4, "acs:q"},
        {xterm_acsc, 0xB0, "acs:a"}, {vt100_acsc, 0x18, "acs:-"}, {vt100_acsc, 0x19, "acs:."},
        {vt100_acsc, 0x1A, "acs:+"}, {vt100_acsc, 0x1B, "acs:,"}, {vt100_acsc, 0xDB, "acs:0"},
        {"", 0xC4, "-"},             {"", 0xBA, "|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "acsc \"" << k.acsc << "\" code " << int{k.code});
        const frame_caps caps = ansi_caps(false, 8, k.acsc);
        frame_state f{};
        frame_forget(f);
        std::vector<uint16_t> cells(25 * 80, 0x0720);
        cells[3 * 80 + 10] = static_cast<uint16_t>(0x0700 | 0xC4);   // a line just before it
        cells[3 * 80 + 11] = static_cast<uint16_t>(0x0700 | k.code);
        cells[3 * 80 + 12] = 0x0741;                                 // and a letter after
        mini_term t;
        std::string out;
        frame_encode(f, caps, place_at(30, 90, 0, 0), cells.data(), 0, 0, out);
        t.feed(out);
        EXPECT_EQ(t.at(3, 11).glyph, k.shows);
        EXPECT_EQ(t.at(3, 12).glyph, "A");
    }
}

// Around the PC screen the terminal shows black, as a monitor does around its picture,
// also after a resize: whether the terminal erases in the background colour or not,
// and where writing its last cell would scroll, that one cell is left.
TEST(frame, TheSurroundIsBlackAfterEveryFullFrame) {
    const struct { bool bce, corner_scrolls; } cases[] = {{true, false}, {false, false}, {false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "bce " << k.bce << " corner scrolls " << k.corner_scrolls);
        frame_caps caps = ansi_caps(true, 256);
        caps.bce = k.bce;
        caps.corner_scrolls = k.corner_scrolls;
        mini_term t;
        t.bce = k.bce;
        t.corner_scrolls = k.corner_scrolls;
        frame_state f{};
        frame_forget(f);
        std::vector<uint16_t> cells(25 * 80, 0x7BB0);
        const frame_place sizes[] = {place_at(30, 100, 2, 10), place_at(27, 90, 1, 5),
                                     place_at(31, 100, 3, 10)};
        for (const frame_place& p : sizes) {
            SCOPED_TRACE(testing::Message() << p.term_rows << "x" << p.term_cols);
            t.resize(p.term_rows, p.term_cols);
            frame_forget(f);   // as a resize does
            std::string out;
            frame_encode(f, caps, p, cells.data(), 5, 5, out);
            t.feed(out);
            expect_shows(t, cells, p.top, p.left, caps);
            for (int r = 0; r < p.term_rows; ++r)
                for (int c = 0; c < p.term_cols; ++c) {
                    if (r >= p.top && r < p.top + 25 && c >= p.left && c < p.left + 80) continue;
                    SCOPED_TRACE(testing::Message() << "terminal cell " << r << "," << c);
                    const bool last = r == p.term_rows - 1 && c == p.term_cols - 1;
                    const bool left_alone = !k.bce && k.corner_scrolls && last;
                    ASSERT_EQ(t.at(r, c).glyph, " ");
                    ASSERT_EQ(t.at(r, c).bg, left_alone ? -1 : 0);
                }
        }
    }
}

// The terminal the byte tables are written for: xterm as its description reads, in UTF-8
// with 256 colours, a move of one cell sent without its parameter (as the caps do), no
// repeats, and autowrap not relied on. Fixed here, not read from the machine's terminfo,
// so that every expected byte below holds wherever the tests run.
std::string csi_move(int n, char final) {
    return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
}

frame_caps table_caps() {
    frame_caps c = ansi_caps(true, 256);
    c.cub = [](int n) { return csi_move(n, 'D'); };
    c.cuf = [](int n) { return csi_move(n, 'C'); };
    c.cuu = [](int n) { return csi_move(n, 'A'); };
    c.cud = [](int n) { return csi_move(n, 'B'); };
    return c;
}

// Text in one attribute from (row, col) on; the bytes are code page 437.
struct text_at {
    int row, col;
    int attr;
    const char* text;
};

struct cursor_at {
    int row, col;
};

// Grey blanks on black with the texts written over them in order, a later one over an
// earlier one.
std::vector<uint16_t> cells_with(const std::vector<text_at>& texts) {
    std::vector<uint16_t> cells(25 * 80, 0x0720);
    for (const text_at& t : texts)
        for (int i = 0; t.text[i] != '\0'; ++i)
            cells[static_cast<std::size_t>(t.row * 80 + t.col + i)] =
                static_cast<uint16_t>(t.attr << 8 | static_cast<unsigned char>(t.text[i]));
    return cells;
}

// One row of a byte table: the screen the terminal shows, the screen after, and every
// byte of the frame that goes between them. The PC screen fills the terminal, so PC and
// terminal cells are the same.
struct frame_row {
    const char* what;
    std::vector<text_at> before;
    cursor_at from;
    std::vector<text_at> after;
    cursor_at to;
    const char* bytes;
};

// The first frame sends all of before, after which the writer knows the cells, the
// cursor and the colours; what the second frame sends is returned.
std::string second_frame(const frame_row& k, const frame_caps& caps) {
    const frame_place p = place_at(25, 80, 0, 0);
    frame_state f{};
    frame_forget(f);
    std::string out;
    frame_encode(f, caps, p, cells_with(k.before).data(), k.from.row, k.from.col, out);
    out.clear();
    frame_encode(f, caps, p, cells_with(k.after).data(), k.to.row, k.to.col, out);
    return out;
}

void expect_frames(std::span<const frame_row> rows, const frame_caps& caps = table_caps()) {
    for (const frame_row& k : rows) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(second_frame(k, caps), k.bytes);
    }
}

// The cursor alone moves. Ties: backspaces before a move left, a move left before a
// return and a move right, an address before a relative move.
TEST(frame, TheCursorTakesTheShortestWay) {
    const std::vector<text_at> shade = {{10, 5, 0x07, "\xb0"}};   // no rewriting over it
    const frame_row cases[] = {
        {"far down and right: an address", {}, {2, 5}, {}, {20, 60}, "\x1b[21;61H"},
        {"right along the row", {}, {10, 5}, {}, {10, 40}, "\x1b[35C"},
        {"left along the row", {}, {10, 40}, {}, {10, 30}, "\x1b[10D"},
        {"up", {}, {20, 10}, {}, {5, 10}, "\x1b[15A"},
        {"down", {}, {5, 10}, {}, {9, 10}, "\x1b[4B"},
        {"one row up", {}, {6, 10}, {}, {5, 10}, "\x1b[A"},
        {"one row down", {}, {5, 10}, {}, {6, 10}, "\x1b[B"},
        {"one cell right, over a glyph", shade, {10, 5}, shade, {10, 6}, "\x1b[C"},
        {"one cell left: a backspace", {}, {10, 6}, {}, {10, 5}, "\b"},
        {"four left: backspaces, as long as the move", {}, {10, 9}, {}, {10, 5}, "\b\b\b\b"},
        {"five left: the move", {}, {10, 10}, {}, {10, 5}, "\x1b[5D"},
        {"to the first column: a return", {}, {10, 40}, {}, {10, 0}, "\r"},
        {"near the first column: a return and right", {}, {10, 40}, {}, {10, 1}, "\r\x1b[C"},
        {"left, as long as a return and right", {}, {10, 40}, {}, {10, 2}, "\x1b[38D"},
        {"up and left", {}, {12, 20}, {}, {11, 18}, "\x1b[A\b\b"},
        {"down to the first column", {}, {3, 40}, {}, {4, 0}, "\x1b[B\r"},
        {"up and left, as long as an address", {}, {5, 8}, {}, {4, 5}, "\x1b[5;6H"},
        // Without autowrap followed the cursor is not known after the last column.
        {"after the last column: an address", {}, {3, 79}, {{3, 79, 0x07, "z"}}, {4, 0},
         "z\x1b[5;1H"},
    };
    expect_frames(cases);
}

// Between two changes in a row the unchanged cells are written again while that is
// shorter than moving over them: up to three, as a move right is four bytes. Only plain
// text in the colours the terminal is in can be written again as it is.
TEST(frame, AShortUnchangedStretchIsWrittenAgain) {
    const std::vector<text_at> text = {{10, 20, 0x1F, "abcdefghij"}};
    const std::vector<text_at> two_colours = {
        {10, 20, 0x1F, "a"}, {10, 21, 0x1E, "bc"}, {10, 23, 0x1F, "d"}};
    const frame_row cases[] = {
        {"one between", text, {10, 20}, {{10, 20, 0x1F, "XbYdefghij"}}, {10, 23}, "XbY"},
        {"three between", text, {10, 20}, {{10, 20, 0x1F, "XbcdYfghij"}}, {10, 25}, "XbcdY"},
        {"four between: as long as the move", text, {10, 20}, {{10, 20, 0x1F, "XbcdeYghij"}},
         {10, 26}, "X\x1b[4CY"},
        {"eight between", text, {10, 20}, {{10, 20, 0x1F, "XbcdefghiY"}}, {10, 30}, "X\x1b[8CY"},
        {"in other colours", two_colours, {10, 20},
         {{10, 20, 0x1F, "X"}, {10, 21, 0x1E, "bc"}, {10, 23, 0x1F, "Y"}}, {10, 24}, "X\x1b[2CY"},
        {"a glyph outside ASCII", {{10, 20, 0x1F, "a\xb0" "c"}}, {10, 20},
         {{10, 20, 0x1F, "X\xb0" "Y"}}, {10, 23}, "X\x1b[CY"},
        {"blanks after a move down", {}, {3, 11}, {}, {4, 13}, "\x1b[B  "},
    };
    expect_frames(cases);
}

// After the first frame the terminal draws in grey on black (the blanks' colours), or in
// the last colour that frame wrote.
TEST(frame, ColoursAreSentOnlyWhenTheyChange) {
    const frame_row cases[] = {
        {"a run in one colour", {}, {3, 10}, {{3, 10, 0x1E, "Hello"}}, {3, 15}, "\x1b[93;44mHello"},
        {"two runs in one colour", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {3, 40, 0x1E, "cd"}}, {3, 42},
         "\x1b[93;44mab\x1b[28Ccd"},
        {"runs on two rows in one colour", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {4, 10, 0x1E, "cd"}},
         {4, 12}, "\x1b[93;44mab\x1b[B\b\bcd"},
        {"the colour the terminal is in", {{3, 10, 0x1E, "ab"}}, {3, 10}, {{3, 10, 0x1E, "xy"}},
         {3, 12}, "xy"},
        {"a new foreground", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {3, 12, 0x1A, "cd"}}, {3, 14},
         "\x1b[93;44mab\x1b[92mcd"},
        {"a new background", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {3, 12, 0x4E, "cd"}}, {3, 14},
         "\x1b[93;44mab\x1b[41mcd"},
        {"both new", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {3, 12, 0x70, "cd"}}, {3, 14},
         "\x1b[93;44mab\x1b[30;47mcd"},
        {"blinking added", {}, {3, 10}, {{3, 10, 0x1E, "ab"}, {3, 12, 0x9E, "cd"}}, {3, 14},
         "\x1b[93;44mab\x1b[5mcd"},
        // Only a reset ends blinking; the colours go again after it.
        {"blinking ended", {}, {3, 10}, {{3, 10, 0x9E, "ab"}, {3, 12, 0x1E, "cd"}}, {3, 14},
         "\x1b[93;44;5mab\x1b[0;93;44mcd"},
        // A blank shows its background alone: any foreground will do for it.
        {"a blank of another foreground", {}, {3, 10},
         {{3, 10, 0x1E, "ab"}, {3, 12, 0x1F, " "}, {3, 13, 0x1E, "cd"}}, {3, 15}, "\x1b[93;44mab cd"},
        {"blanks before a word of their foreground", {}, {3, 10},
         {{3, 10, 0x1E, "ab"}, {3, 12, 0x1A, "  cd"}}, {3, 16}, "\x1b[93;44mab  \x1b[92mcd"},
        {"a blank of another background", {}, {3, 10},
         {{3, 10, 0x1E, "ab"}, {3, 12, 0x4E, " "}, {3, 13, 0x1E, "cd"}}, {3, 15},
         "\x1b[93;44mab\x1b[41m \x1b[44mcd"},
        {"a blinking blank", {}, {3, 10},
         {{3, 10, 0x1E, "ab"}, {3, 12, 0x9E, " "}, {3, 13, 0x1E, "cd"}}, {3, 15},
         "\x1b[93;44mab\x1b[5m \x1b[0;93;44mcd"},
        // Written again, a cell keeps the attribute the terminal has for it: not so here.
        {"an unchanged blank of another foreground is moved over", {{3, 11, 0x1F, " "}}, {3, 10},
         {{3, 10, 0x1E, "a"}, {3, 11, 0x1F, " "}, {3, 12, 0x1E, "b"}}, {3, 13}, "\x1b[93ma\x1b[Cb"},
    };
    expect_frames(cases);
}

// Where the cursor is left on a blank, or the terminal keeps each cell's attribute (the
// Linux console), the blank goes out in its own attribute; a blank written in another
// foreground is written again once the cursor comes to it.
TEST(frame, SomeBlanksGoOutInTheirOwnForeground) {
    frame_caps exact = table_caps();
    exact.blank_fg_free = false;
    const std::vector<text_at> words = {{3, 10, 0x1E, "ab"}, {3, 12, 0x1F, " "}, {3, 13, 0x1E, "cd"}};
    const frame_row cursor_cases[] = {
        {"the cursor on the blank", {}, {3, 10}, words, {3, 12}, "\x1b[93;44mab\x1b[97m \x1b[93mcd\b\b\b"},
        {"the cursor comes to a blank written in another foreground", words, {3, 15}, words, {3, 12},
         "\b\b\b\x1b[97m \b"},
    };
    expect_frames(cursor_cases);
    const frame_row exact_cases[] = {
        {"a blank of another foreground, kept", {}, {3, 10}, words, {3, 15},
         "\x1b[93;44mab\x1b[97m \x1b[93mcd"},
    };
    expect_frames(exact_cases, exact);
}

// Typing along a field of blanks that went out in another foreground: at the first key
// the blanks from the cursor on go out once in their own colours, and every key after
// that is its glyph alone; a Backspace is the blank between two moves back.
TEST(frame, TypingAlongBlanksCostsAGlyphAKey) {
    const frame_caps caps = table_caps();
    const frame_place p = place_at(25, 80, 0, 0);
    std::vector<text_at> field = {{5, 0, 0x30, "Subj:"}, {5, 5, 0x3F, "          "}};
    frame_state f{};
    frame_forget(f);
    std::string out;
    frame_encode(f, caps, p, cells_with(field).data(), 0, 0, out);
    const std::string keys = "xyz";
    const std::string want[] = {"\x1b[6;6H\x1b[97mx         \x1b[9D", "y", "z"};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        field.push_back({5, 5 + static_cast<int>(k), 0x3F, keys.substr(k, 1).c_str()});
        field.back().text = k == 0 ? "x" : k == 1 ? "y" : "z";
        out.clear();
        frame_encode(f, caps, p, cells_with(field).data(), 5, 6 + static_cast<int>(k), out);
        EXPECT_EQ(out, want[k]) << "key " << k;
    }
    field.pop_back();
    out.clear();
    frame_encode(f, caps, p, cells_with(field).data(), 5, 7, out);
    EXPECT_EQ(out, "\b \b");
}

// Repeats assumed before the terminal said whether it has them: the frame tells which
// kinds it used, so that answers that disprove one repaint the screen, and answers that
// disprove only kinds never used repaint nothing.
TEST(frame, TheRepeatsUsedAreKnown) {
    frame_caps caps = table_caps();
    caps.rep_ascii = caps.rep_glyph = caps.rep_wraps = true;
    caps.am = true;
    const frame_place p = place_at(25, 80, 0, 0);
    const auto used = [&](const std::vector<uint16_t>& cells, bool centred) {
        frame_state f{};
        frame_forget(f);
        std::string out;
        frame_caps no_bce = caps;
        no_bce.bce = false;
        frame_encode(f, centred ? no_bce : caps, centred ? place_at(30, 100, 2, 10) : p, cells.data(), 24, 0, out);
        return f;
    };
    std::vector<uint16_t> letters(25 * 80, 0x0720);
    for (int i = 0; i < 10; ++i) letters[static_cast<std::size_t>(5 * 80 + 10 + i)] = 0x1E41;
    std::vector<uint16_t> shade(25 * 80, 0x7BB0);
    for (int r = 0; r < 25; ++r) shade[static_cast<std::size_t>(r * 80 + 79)] = 0x1E41;   // no run across rows
    const std::vector<uint16_t> across(25 * 80, 0x7BB0);
    std::vector<uint16_t> mixed(25 * 80);   // no two cells alike side by side
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint16_t>(0x1E41 + i % 2);
    const struct { const char* what; const std::vector<uint16_t>* cells; bool centred; unsigned want; } cases[] = {
        {"letters", &letters, false, frame_rep_ascii},
        {"the shade within rows", &shade, false, frame_rep_glyph},
        {"the shade across rows", &across, false, frame_rep_glyph | frame_rep_wraps},
        {"the blanks of the surround", &mixed, true, frame_rep_ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const frame_state f = used(*c.cells, c.centred);
        EXPECT_EQ(f.repeats_used, c.want);
        EXPECT_TRUE(frame_repeats_hold(f, caps));
        for (bool frame_caps::*kind : {&frame_caps::rep_ascii, &frame_caps::rep_glyph, &frame_caps::rep_wraps}) {
            frame_caps without = caps;
            without.*kind = false;
            const unsigned bit = kind == &frame_caps::rep_ascii ? frame_rep_ascii
                                 : kind == &frame_caps::rep_glyph ? frame_rep_glyph : frame_rep_wraps;
            EXPECT_EQ(frame_repeats_hold(f, without), (c.want & bit) == 0);
        }
    }
}

// Blanks that reach the row's end in colours an erase gives are erased when the erase is
// shorter than the blanks that changed.
TEST(frame, TheRowsEndIsErasedWhenThatIsShorter) {
    const frame_row cases[] = {
        {"four blanks", {{5, 0, 0x07, "abcd"}}, {5, 0}, {}, {5, 0}, "\x1b[K"},
        {"three blanks: as long as the erase", {{5, 0, 0x07, "abc"}}, {5, 0}, {}, {5, 3}, "   "},
        {"blanks before the row's end", {{5, 0, 0x07, "abcd"}, {5, 10, 0x07, "z"}}, {5, 0},
         {{5, 10, 0x07, "z"}}, {5, 4}, "    "},
        {"four blanks at the row's end", {{5, 76, 0x07, "abcd"}}, {5, 76}, {}, {5, 76}, "\x1b[K"},
        // An erase leaves blanks that do not blink: these are written, and as the cursor is not
        // known after the last column an address puts it back.
        {"four blanks that blink", {{5, 76, 0x87, "abcd"}}, {5, 76}, {{5, 76, 0x87, "    "}},
         {5, 76}, "    \x1b[6;77H"},
    };
    expect_frames(cases);
}

// A terminal far larger than the screen, with no erase in the current background: the
// surround's blanks go out in pieces, so memory stays bounded, and as repeats where the
// terminal honours them.
std::size_t largest_piece = 0, all_pieces = 0;
void keep_piece_size(std::string& piece) {
    largest_piece = std::max(largest_piece, piece.size());
    all_pieces += piece.size();
    piece.clear();
}

TEST(frame, AHugeTerminalsSurroundGoesOutInBoundedPieces) {
    for (const bool rep : {false, true}) {
        SCOPED_TRACE(rep);
        frame_caps caps = table_caps();
        caps.bce = false;
        caps.rep_ascii = rep;
        const std::vector<uint16_t> cells = cells_with({{10, 10, 0x1F, "x"}});
        frame_state f{};
        frame_forget(f);
        largest_piece = all_pieces = 0;
        std::string out;
        frame_encode(f, caps, place_at(10000, 10000, 4987, 4960), cells.data(), 0, 0, out, keep_piece_size);
        keep_piece_size(out);
        EXPECT_LE(largest_piece, frame_piece_bytes + 10000 + 64);   // a piece ends after a row
        if (rep)
            EXPECT_LT(all_pieces, 10000u * 16 + 25u * 2 * 16 + 25u * 80 * 16);   // a repeat a row
        else
            EXPECT_GT(all_pieces, 10000u * 10000 - 25 * 80);
    }
}

// A terminal whose description has no move right: a return is no way to a later column,
// nor a move up or down without one along the row.
TEST(frame, WithoutAMoveRightTheCursorIsAddressed) {
    frame_caps caps = table_caps();
    caps.cuf = [](int) { return std::string(); };
    const frame_row cases[] = {
        {"right along the row", {}, {10, 5}, {{10, 20, 0x07, "A"}}, {10, 21}, "\x1b[11;21HA"},
        {"up and right", {}, {12, 5}, {{11, 20, 0x07, "A"}}, {11, 21}, "\x1b[12;21HA"},
        {"to the first column", {}, {10, 40}, {}, {10, 0}, "\r"},
        {"left", {}, {10, 40}, {}, {10, 30}, "\x1b[10D"},
    };
    expect_frames(cases, caps);
}

}  // namespace
}  // namespace vr::test
