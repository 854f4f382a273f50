#include "screen/pc/term/display.h"

#include <gtest/gtest.h>

namespace vr::test {
namespace {

// A pointer's terminal cell onto the PC screen, as the terminal's and gpm's mouse events
// are given to the mouse driver: moved by where the screen sits, and held at its edges,
// the rows shown being the bottom edge where fewer than 25 show.
TEST(pccell, TerminalCellsLandOnTheScreenOrItsNearestEdge) {
    const term_place exact{25, 80, 0, 0, 25, false};
    const term_place centred{30, 100, 2, 10, 25, false};   // 100x30: 10 columns and 2 rows around
    const term_place short_one{24, 80, 0, 0, 24, false};   // 24 rows, where the program needs 24
    const struct {
        const char* what;
        const term_place& place;
        int row, col;
        int want_row, want_col;
    } cases[] = {
        {"the corner of a terminal of the screen's size", exact, 0, 0, 0, 0},
        {"...and the far corner", exact, 24, 79, 24, 79},
        {"the screen's first cell on a larger terminal", centred, 2, 10, 0, 0},
        {"...its last", centred, 26, 89, 24, 79},
        {"...a cell inside it", centred, 14, 50, 12, 40},
        {"the margin above and to the left: the first cell", centred, 0, 0, 0, 0},
        {"the margin below and to the right: the last cell", centred, 29, 99, 24, 79},
        {"the margin to the left, on row 5", centred, 7, 3, 5, 0},
        {"the margin below, at column 30", centred, 28, 40, 24, 30},
        {"a cell far outside any terminal", centred, -50, 5000, 0, 79},
        {"the last row of a 24-row screen", short_one, 23, 40, 23, 40},
        {"a row past the terminal's, as a broken report may name: the last shown", short_one, 30, 40, 23, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pc_cell got = display_pc_cell(c.place, c.row, c.col);
        EXPECT_EQ(got.row, c.want_row);
        EXPECT_EQ(got.col, c.want_col);
    }
}

}  // namespace
}  // namespace vr::test
