#include "screen/pc/term/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vr::test {
namespace {

// The too-small notice at each width: one line where it fits, wrapped at words where it
// does not, the least it can say on a terminal narrower than a short line; never a line
// longer than the terminal is wide, nor more lines than it has rows.
TEST(notice, ItFitsTheTerminalItIsShownOn) {
    using lines = std::vector<std::string>;
    const struct { int cols, rows; lines want; } cases[] = {
        {79, 31, {"Please make the terminal at least 80x24 (it is 79x31 now)."}},
        {55, 17, {"Please make the terminal at least 80x24 (it is 55x17", "now)."}},
        {20, 10, {"Please make the", "terminal at least", "80x24 (it is 20x10", "now)."}},
        {20, 2, {"Please make the", "terminal at least"}},
        {19, 5, {"Need 80x24"}},
        {10, 5, {"Need 80x24"}},
        {9, 5, {"80x24"}},
        {4, 5, {}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        const lines got = display_notice_lines(80, 24, c.cols, c.rows);
        EXPECT_EQ(got, c.want);
        for (const std::string& l : got) EXPECT_LE(static_cast<int>(l.size()), c.cols);
    }
}

// Every width from 1 to 79, and a terminal of one row: no line runs past the edge.
TEST(notice, NoLineRunsPastTheRightEdge) {
    for (int cols = 1; cols < 80; ++cols)
        for (int rows : {1, 3, 24}) {
            const std::vector<std::string> got = display_notice_lines(80, 25, cols, rows);
            EXPECT_LE(static_cast<int>(got.size()), rows);
            for (const std::string& l : got) EXPECT_LE(static_cast<int>(l.size()), cols) << cols << "x" << rows;
        }
}

}  // namespace
}  // namespace vr::test
