#include "tests/vterm/vterm_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace vr::test {

void PrintTo(const named_diff_case& c, std::ostream* os) { *os << c.name; }

namespace {

constexpr uint64_t seed = 20240607;
constexpr int frames = 150;

class frame_vterm : public testing::TestWithParam<named_diff_case> {};

// What libvterm did not know and let pass is printed.
TEST_P(frame_vterm, EveryFrameLeavesTheTerminalShowingTheCells) {
    choices pick(seed);
    std::string report;
    switch (run_diff(GetParam().k, pick, frames, report)) {
    case diff_result::skipped: GTEST_SKIP() << report;
    case diff_result::failed: FAIL() << report;
    case diff_result::ok: std::cout << report; break;
    }
}

INSTANTIATE_TEST_SUITE_P(entries, frame_vterm, testing::ValuesIn(diff_cases, diff_cases + diff_case_count),
                         [](const testing::TestParamInfo<named_diff_case>& p) { return std::string(p.param.name); });

// On a terminal exactly 80 columns wide the cursor waits past the last column after a
// row's last glyph, and only the next glyph goes to the next row: an erase from there
// erases the last cell of the row before, and the cursor shows on that cell.
constexpr frame_place whole_terminal{25, 80, 0, 0, 25};

TEST(frame_wrap, AnEraseAfterAFullRowErasesTheNextRow) {
    std::string report;
    const diff_session_ptr s = diff_start({"xterm-256color", true, false, false}, whole_terminal, report);
    if (!s) GTEST_SKIP() << report;
    std::vector<uint16_t> cells(25 * 80, 0x0720);
    std::fill(cells.begin() + 3 * 80, cells.begin() + 4 * 80, 0x1F41);   // a row of A
    std::fill(cells.begin() + 4 * 80, cells.begin() + 5 * 80, 0x4020);   // a red row after it
    EXPECT_TRUE(diff_frame(*s, cells.data(), 0, 0, report)) << report;
}

// Each description that is installed is tried; the test is skipped when none is.
TEST(frame_wrap, TheCursorAfterTheLastColumnShowsOnTheNextRow) {
    std::string missing;
    bool tried = false;
    for (const char* term : {"xterm-256color", "tmux-256color", "linux", "vt220"}) {
        SCOPED_TRACE(term);
        std::string report;
        const diff_session_ptr s = diff_start({term, true, false, false}, whole_terminal, report);
        if (!s) {
            missing += report + "\n";
            continue;
        }
        tried = true;
        std::vector<uint16_t> cells(25 * 80, 0x0720);
        ASSERT_TRUE(diff_frame(*s, cells.data(), 10, 79, report)) << report;
        cells[10 * 80 + 79] = 0x0741;                                     // A typed there
        EXPECT_TRUE(diff_frame(*s, cells.data(), 11, 0, report)) << report;
    }
    if (!tried) GTEST_SKIP() << missing;
    std::cout << missing;
}

// xterm repeats the glyph right before CSI n b and nothing after any control function
// in between, nor after a repeat; libvterm repeats after all of these. The check takes
// the bytes as xterm does (the cells then are those xterm shows) and reports each repeat
// out of place, or sent where the terminal is not known to repeat.
struct given_repeat {
    const char* what;
    bool rep;            // the terminal answered that it repeats
    const char* bytes;   // after the pen is set at the top left, grey on black
    uint16_t cell;       // the glyph, from the top left
    int copies;          // as many cells as xterm then shows
    const char* fault;   // in the report, or "" for none
};
constexpr const char* out_of_place = "not right after a glyph";
const given_repeat given_repeats[] = {
    {"right after a letter", true, "A\x1b[2b", 0x0741, 3, ""},
    {"right after the shade", true, "\xe2\x96\x91\x1b[2b", 0x07B0, 3, ""},
    {"after a colour", true, "A\x1b[0;37;40m\x1b[2b", 0x0741, 1, out_of_place},
    {"the shade after a colour", true, "\xe2\x96\x91\x1b[37m\x1b[2b", 0x07B0, 1, out_of_place},
    {"after a cursor address", true, "A\x1b[1;2H\x1b[2b", 0x0741, 1, out_of_place},
    {"after a cursor report query", true, "A\x1b[6n\x1b[2b", 0x0741, 1, out_of_place},
    {"after a carriage return", true, "A\r\x1b[2b", 0x0741, 1, out_of_place},
    {"after a repeat", true, "A\x1b[1b\x1b[1b", 0x0741, 2, out_of_place},
    {"to a terminal that does not repeat", false, "A\x1b[2b", 0x0741, 1, "not known to repeat"},
};

TEST(frame_repeat, TheCheckTakesRepeatsAsXtermDoes) {
    for (const given_repeat& g : given_repeats) {
        SCOPED_TRACE(g.what);
        std::string report;
        const diff_session_ptr s = diff_start({"xterm-256color", true, g.rep, g.rep}, whole_terminal, report);
        if (!s) GTEST_SKIP() << report;
        std::vector<uint16_t> cells(25 * 80, 0x0720);
        ASSERT_TRUE(diff_frame(*s, cells.data(), 0, 0, report)) << report;
        std::fill(cells.begin(), cells.begin() + g.copies, g.cell);
        const bool shown = diff_bytes(*s, cells.data(), 0, 0, std::string("\x1b[H\x1b[0;37;40m") + g.bytes + "\x1b[H",
                                      report);
        EXPECT_EQ(report.find("differ"), std::string::npos) << report;   // the cells are xterm's
        if (*g.fault == '\0') {
            EXPECT_TRUE(shown) << report;
        } else {
            EXPECT_FALSE(shown);
            EXPECT_NE(report.find(g.fault), std::string::npos) << report;
        }
    }
}

}  // namespace
}  // namespace vr::test
