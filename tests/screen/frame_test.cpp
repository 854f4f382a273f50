#include "screen/pc/cp437.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/glyphs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vr::test {
namespace {

// An ANSI terminal's strings, as a terminal description would give them.
std::string ansi_cup(int row, int col) { return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H"; }

frame_caps ansi_caps(bool utf8, int ncolours) {
    frame_caps c{};
    c.cup = ansi_cup;
    c.cub = [](int n) { return "\x1b[" + std::to_string(n) + "D"; };
    c.cuf = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    c.cub1 = "\b";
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
    }
    c.utf8 = utf8;
    c.ncolours = ncolours;
    c.bottom_right_ok = true;
    return c;
}

// Just enough of a terminal to check frames: cursor moves, colours, clear, glyphs.
struct mini_term {
    struct cell {
        std::string glyph = " ";
        int fg = 7, bg = 0;
        bool bold = false, blink = false;
        bool operator==(const cell&) const = default;
    };
    static constexpr int rows = 30, cols = 90;
    std::vector<cell> screen = std::vector<cell>(rows * cols);
    int row = 0, col = 0, fg = 7, bg = 0;
    bool bold = false, blink = false, acs = false, cursor = true;

    void sgr(int p) {
        if (p == 0) fg = 7, bg = 0, bold = blink = false, acs = false;
        else if (p == 1) bold = true;
        else if (p == 5) blink = true;
        else if (p >= 30 && p <= 37) fg = p - 30;
        else if (p >= 90 && p <= 97) fg = p - 90 + 8;
        else if (p >= 40 && p <= 47) bg = p - 40;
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
                if (fin == 'H') row = (ps[0] ? ps[0] : 1) - 1, col = (ps.size() > 1 && ps[1] ? ps[1] : 1) - 1;
                else if (fin == 'J') screen.assign(rows * cols, cell{});
                else if (fin == 'D') col -= ps[0] ? ps[0] : 1;
                else if (fin == 'C') col += ps[0] ? ps[0] : 1;
                else if (fin == 'm') for (int p : ps) sgr(p);
                else if (priv && ps[0] == 25) cursor = fin == 'h';
                i = j + 1;
                continue;
            }
            if (b == 0x08) {
                --col;
                ++i;
                continue;
            }
            if (b == 0x0e || b == 0x0f) {
                acs = b == 0x0e;
                ++i;
                continue;
            }
            const std::size_t len = b < 0x80 ? 1 : b >= 0xE0 ? 3 : 2;
            std::string g = s.substr(i, len);
            if (acs) g = "acs:" + g;
            ASSERT_LT(col, cols) << "wrote past the right edge";
            screen[row * cols + col] = {g, fg, bg, bold, blink};
            ++col;
            i += len;
        }
    }
};

std::string expected_glyph(uint16_t cell, bool utf8) {
    const int ch = cell & 0xFF;
    if (utf8) {
        std::string s;
        const char32_t u = cp437_unicode[static_cast<std::size_t>(ch)];
        if (u < 0x80) return std::string(1, static_cast<char>(u));
        if (u < 0x800) {
            s += static_cast<char>(0xC0 | (u >> 6));
            s += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (u >> 12));
            s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (u & 0x3F));
        }
        return s;
    }
    const char acs = cp437_acs(static_cast<uint8_t>(ch));
    return acs ? "acs:" + std::string(1, acs) : std::string(1, cp437_ascii[static_cast<std::size_t>(ch)]);
}

// Every cell of the PC screen, as the terminal shows it at (top, left).
void expect_shows(const mini_term& t, const std::vector<uint16_t>& cells, int top, int left, bool utf8,
                  int ncolours) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const uint16_t cell = cells[r * 80 + c];
            const int attr = cell >> 8;
            const auto& got = t.screen[(top + r) * mini_term::cols + left + c];
            SCOPED_TRACE(testing::Message() << r << "," << c);
            ASSERT_EQ(got.glyph, expected_glyph(cell, utf8));
            const int fg = pc_to_ansi[attr & 7] + (ncolours >= 16 && (attr & 8) ? 8 : 0);
            ASSERT_EQ(got.fg, fg);
            ASSERT_EQ(got.bg, pc_to_ansi[(attr >> 4) & 7]);
            ASSERT_EQ(got.bold, ncolours < 16 && (attr & 8) != 0);
            ASSERT_EQ(got.blink, (attr & 0x80) != 0);
        }
}

TEST(frame, RandomFramesAlwaysLeaveTheScreenRight) {
    for (const auto& [utf8, ncolours] : {std::pair{true, 256}, std::pair{false, 8}}) {
        SCOPED_TRACE(testing::Message() << "utf8 " << utf8 << " colours " << ncolours);
        std::mt19937 rng(7);
        const frame_caps caps = ansi_caps(utf8, ncolours);
        frame_state f{};
        frame_forget(f);
        mini_term t;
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
            frame_encode(f, caps, cells.data(), 25, 2, 5, 12, 40, out);
            t.feed(out);
            expect_shows(t, cells, 2, 5, utf8, ncolours);
            ASSERT_EQ(t.row, 2 + 12);
            ASSERT_EQ(t.col, 5 + 40);
        }
    }
}

TEST(frame, AnUnchangedScreenSendsNothing) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x7BB0);
    std::string out;
    frame_encode(f, caps, cells.data(), 25, 0, 0, 3, 4, out);
    out.clear();
    frame_encode(f, caps, cells.data(), 25, 0, 0, 3, 4, out);
    EXPECT_EQ(out, "");
}

TEST(frame, ATypedCharacterIsItsGlyphAtTheCursor) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x3120);
    std::string out;
    frame_encode(f, caps, cells.data(), 25, 0, 0, 7, 29, out);
    cells[7 * 80 + 29] = 0x3161;
    out.clear();
    frame_encode(f, caps, cells.data(), 25, 0, 0, 7, 30, out);
    EXPECT_EQ(out, "a");
}

TEST(frame, TheCursorHidesOffTheShownRowsAndShowsAgain) {
    const frame_caps caps = ansi_caps(true, 256);
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x0720);
    mini_term t;
    std::string out;
    frame_encode(f, caps, cells.data(), 24, 0, 0, 24, 0, out);   // row 24 is not shown
    t.feed(out);
    EXPECT_FALSE(t.cursor);
    out.clear();
    frame_encode(f, caps, cells.data(), 24, 0, 0, 5, 5, out);
    t.feed(out);
    EXPECT_TRUE(t.cursor);
    EXPECT_EQ(t.row, 5);
}

TEST(frame, TheCornerCellIsLeftAloneWhereWritingItWouldScroll) {
    frame_caps caps = ansi_caps(true, 256);
    caps.bottom_right_ok = false;
    frame_state f{};
    frame_forget(f);
    std::vector<uint16_t> cells(25 * 80, 0x1E41);
    mini_term t;
    std::string out;
    frame_encode(f, caps, cells.data(), 25, 0, 0, 0, 0, out);
    t.feed(out);
    EXPECT_EQ(t.screen[24 * mini_term::cols + 79].glyph, " ");
    EXPECT_EQ(t.screen[24 * mini_term::cols + 78].glyph, "A");
}

}  // namespace
}  // namespace vr::test
