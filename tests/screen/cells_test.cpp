/*
 * Checks the calls that fill, print, scroll, save and clear screen cells, and those that move the
 * cursor, by reading back what they leave on a virtual PC. A cell is a 16-bit word with the
 * attribute in its high byte and the character in its low byte, on a screen of 25 rows by 80
 * columns. Tests that touch the screen make their own fixture first and expect it to start blank
 * with attribute 07.
 */
#include "vpc_fixture.h"

#include <gtest/gtest.h>

namespace vr::test {
namespace {

TEST(fill, CoversTheScreenWithTheBackground) {
    vpc_fixture pc;
    fill_(0, 0, 24, 79, 0xFFB0, 0x7B);   // only the low byte of the character counts
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc.cell(r, c), 0x7BB0) << r << "," << c;
    EXPECT_EQ(pc.row_text(0, 0, 2), "░░░");
}

TEST(fill, StaysInsideItsRectangleAndTheScreen) {
    vpc_fixture pc;
    fill_(1, 78, 2, 85, 'x', 0x1E);      // runs off the right edge: cut, not wrapped
    EXPECT_EQ(pc.row_text(1, 77, 79), " xx");
    EXPECT_EQ(pc.row_text(3, 0, 5), "      ");
    EXPECT_EQ(pc.row_attrs(2, 78, 79), "1E 1E");
    // Of the square from -3 to 0 only (0, 0) is on the screen, so column 1 must stay blank.
    fill_(-3, -3, 0, 0, '#', 0x07);
    EXPECT_EQ(pc.row_text(0, 0, 1), "# ");
}

TEST(prints, RunsOntoTheNextRowAndStopsAtTheEnd) {
    vpc_fixture pc;
    prints(0, 78, 0x1F, "Hello");
    EXPECT_EQ(pc.row_text(0, 77, 79), " He");
    EXPECT_EQ(pc.row_text(1, 0, 3), "llo ");
    EXPECT_EQ(pc.row_attrs(1, 0, 2), "1F 1F 1F");
    prints(24, 78, 0x07, "abcdef");      // the screen ends after (24, 79)
    EXPECT_EQ(pc.row_text(24, 78, 79), "ab");
    EXPECT_EQ(pc.ch(0, 0), ' ');
}

TEST(printc, WritesOneCellWithTheLowBytes) {
    vpc_fixture pc;
    printc(3, 4, 0x171E, 0x4141);
    EXPECT_EQ(pc.cell(3, 4), 0x1E41);
    printc(25, 0, 0x1E, 'x');            // off the screen: nothing
    // Counted straight through the buffer, row 0 column 80 would be cell (1, 0), so that is the
    // cell checked.
    printc(0, 80, 0x1E, 'x');
    EXPECT_EQ(pc.cell(1, 0), 0x0720);
}

TEST(revsattr, SwapsColoursKeepsBlinkAndIntensity) {
    // Blink (0x80) and intensity (0x08) stay while the two three-bit colours trade places: 0x1F
    // has background 1 and foreground 7 with intensity, giving 0x79.
    const struct { int in, out; } cases[] = {{0x1F, 0x79}, {0x70, 0x07}, {0x8F, 0xF8}, {0x34, 0x43}, {0x07, 0x70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(revsattr(c.in), c.out);
    }
}

TEST(ssave, RestoresEveryCellAndFreesTheBuffer) {
    vpc_fixture pc;
    fill_(0, 0, 24, 79, 0xB0, 0x7B);
    prints(5, 10, 0x1E, "kept");
    const auto before = pc.cells();
    uint16_t* buf = ssave();
    ASSERT_NE(buf, nullptr);
    fill_(0, 0, 24, 79, 'x', 0x4F);
    cclrscrn(0x07);
    srestore(buf);                       // AddressSanitizer reports it if it is not freed
    EXPECT_EQ(pc.cells(), before);
}

TEST(ssave, OutOfMemoryGivesNullAndRestoringNullChangesNothing) {
    vpc_fixture pc;
    fill_(0, 0, 24, 79, 0xB0, 0x7B);
    const auto before = pc.cells();
    screen_fail_next_alloc();
    uint16_t* buf = ssave();
    EXPECT_EQ(buf, nullptr);
    srestore(buf);
    EXPECT_EQ(pc.cells(), before);
}

TEST(cclrscrn, BlanksEveryCellAndHomesTheCursor) {
    vpc_fixture pc;
    fill_(0, 0, 24, 79, 0xB0, 0x7B);
    gotoxy_(10, 20);
    cclrscrn(7);
    for (int i = 0; i < pc_cells; ++i) ASSERT_EQ(pc_vram[i], 0x0720) << i;
    EXPECT_EQ(pc.cursor(), "0,0");
}

TEST(cursor, GotoAndReadAgree) {
    vpc_fixture pc;
    gotoxy_(24, 79);
    // Starting values off the screen, so a readcur that stores nothing fails.
    int r = -1, c = -1;
    readcur(&r, &c);
    EXPECT_EQ(r, 24);
    EXPECT_EQ(c, 79);
}

TEST(scroll, MovesRowsOfARectangleAndBlanksTheFreedOnes) {
    vpc_fixture pc;
    for (int r = 0; r < 5; ++r) prints(r, 0, 0x07, std::string(5, static_cast<char>('a' + r)).c_str());
    // Up by two, row 3's d's land in row 1 and rows 2 and 3 are blanked in 1E; columns 0 and 4 lie
    // outside and keep their letters.
    pc_scroll_up(2, 0x1E, 1, 1, 3, 3);   // rows 1-3, columns 1-3
    EXPECT_EQ(pc.row_text(1, 0, 4), "bdddb");
    EXPECT_EQ(pc.row_text(2, 0, 4), "c   c");
    EXPECT_EQ(pc.row_attrs(3, 0, 4), "07 1E 1E 1E 07");
    // Only column 0 moves: its a drops to row 1.
    pc_scroll_down(1, 0x2F, 0, 0, 4, 0);
    EXPECT_EQ(pc.row_text(0, 0, 0), " ");
    EXPECT_EQ(pc.row_text(1, 0, 0), "a");
    pc_scroll_up(0, 0x30, 0, 0, 1, 79);  // 0 lines blanks it all
    EXPECT_EQ(pc.row_attrs(1, 0, 1), "30 30");
}

TEST(stdoutch, TheBellRingsAndDrawsNothing) {
    vpc_fixture pc;
    const auto before = pc.cells();
    _stdoutch(0x107);                    // only the low byte counts
    EXPECT_EQ(vpc().bells, 1);
    EXPECT_EQ(pc.cells(), before);
}

}  // namespace
}  // namespace vr::test
