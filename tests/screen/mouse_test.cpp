#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vr::test {
namespace {

TEST(msinit, DependsOnDosVersionVectorAndDriver) {
    // The vector matters for DOS 2 but not for DOS 3, which finds the mouse without it. DOS 1
    // finds none even with both, and a vector without a driver is not enough on DOS 6.
    const struct { int dos; bool vector, present; bool found; } cases[] = {
        {1, true, true, false},  {2, false, true, false}, {2, true, true, true},
        {3, false, true, true},  {6, true, false, false}, {6, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "DOS " << c.dos << " vector " << c.vector << " mouse " << c.present);
        vpc_fixture pc;
        vpc().osmajor = c.dos;
        vpc().mouse_vector = c.vector;
        vpc().mouse_present = c.present;
        EXPECT_EQ(msinit() != 0, c.found);
        EXPECT_EQ(_mouse, c.found ? 1 : 0);
        mssupport(3);
        // Asking for both uses raises 1 to 3 when a mouse was found, but cannot turn 0 into
        // anything else.
        EXPECT_EQ(_mouse, c.found ? 3 : 0);
    }
}

TEST(msinit, ResetHidesThePointer) {
    vpc_fixture pc;
    msinit();
    EXPECT_EQ(pc_mouse().show_count, -1);
    msshowcur();
    EXPECT_EQ(pc_mouse().show_count, 0);
    msshowcur();                           // shows count up to 0, no further
    EXPECT_EQ(pc_mouse().show_count, 0);
    mshidecur();
    // Hides add up where shows do not: two hides take the count from 0 to -2, so the single show
    // after them reaches only -1 and the pointer stays hidden.
    mshidecur();
    msshowcur();
    EXPECT_EQ(pc_mouse().show_count, -1);
}

TEST(mssupport, ClampsAndOnceOffStaysOff) {
    vpc_fixture pc;
    msinit();
    mssupport(7);
    EXPECT_EQ(_mouse, 3);
    mssupport(2);
    EXPECT_EQ(_mouse, 2);
    mssupport(-2);
    EXPECT_EQ(_mouse, 0);
    // 0 is final: after it a valid request no longer has any effect, whereas going from 3 down to
    // 2 worked.
    mssupport(3);
    EXPECT_EQ(_mouse, 0);
}

TEST(msgotoxy, ConvertsCellsAndUnitsBothWays) {
    vpc_fixture pc;
    msinit();
    msgotoxy(12, 40);
    // A cell is 8 units each way, so column 40 gives x 320 and row 12 gives y 96. The call takes
    // the row first.
    EXPECT_EQ(pc_mouse().x, 320);
    EXPECT_EQ(pc_mouse().y, 96);
    // Starting at -1, a value that msstatus failed to set would show.
    int b = -1, row = -1, col = -1;
    msstatus(&b, &row, &col);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(col, 40);
    // The last unit on each axis: 639 / 8 is 79 and 199 / 8 is 24, rounded down.
    pc_mouse_move(639, 199);
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 79);
    pc_mouse_move(7, 7);
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    // x is held at 639, which is column 79, and y at 0.
    pc_mouse_move(900, -5);                // the driver keeps to the screen
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 79);
}

TEST(msbreles, CountsReleasesSinceTheLastCallAndWhere) {
    vpc_fixture pc;
    msinit();
    vpc_now({vpress(0, 3, 4), vrelease(0, 3, 4), vpress(0, 6, 7), vrelease(0, 6, 7), vpress(1, 9, 9)});
    int b = 0, count = 0, row = 0, col = 0;
    msbreles(0, &b, &count, &row, &col);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 7);
    // The buttons are bits, 1 for left and 2 for right. The position above is that of the last
    // left release, not of the right press at 9, 9.
    EXPECT_EQ(b, 2);                       // the right button is still down
    // Reading the count also clears it, so a second call finds nothing new.
    msbreles(0, &b, &count, &row, &col);
    EXPECT_EQ(count, 0);
}

TEST(msbreles, AReleaseCountsEvenWhenItsPressWasLost) {
    vpc_fixture pc;
    msinit();
    vpc_now({vpress(0, 1, 1), vrelease(0, 1, 1), vrelease(0, 1, 1)});
    int b = 0, count = 0, row = 0, col = 0;
    msbreles(0, &b, &count, &row, &col);
    EXPECT_EQ(count, 2);
}

TEST(msbclear, ForgetsPressesAndReleasesOfBothButtons) {
    vpc_fixture pc;
    msinit();
    vpc_now({vpress(0, 1, 1), vrelease(0, 1, 1), vpress(1, 1, 1), vrelease(1, 1, 1)});
    msbclear();
    EXPECT_EQ(pc_mouse_press_data(0), 0);
    EXPECT_EQ(pc_mouse_press_data(1), 0);
    int b = 0, count = 0, row = 0, col = 0;
    msbreles(0, &b, &count, &row, &col);
    EXPECT_EQ(count, 0);
    msbreles(1, &b, &count, &row, &col);
    EXPECT_EQ(count, 0);
}

TEST(mscursor, KeepsTheMasks) {
    vpc_fixture pc;
    msinit();
    // The two masks differ, so storing them the wrong way round would fail.
    mscursor(0, 0xFFFF, 0x7700);
    EXPECT_EQ(pc_mouse().cursor_type, 0);
    EXPECT_EQ(pc_mouse().screen_mask, 0xFFFF);
    EXPECT_EQ(pc_mouse().cursor_mask, 0x7700);
}

TEST(mousedriver, MotionIsRelativeAndButtonsSnapToTheRealCell) {
    vpc_fixture pc;
    msinit();
    vpc_now({vmove(5, 5)});                // first report: the driver learns where it is
    msgotoxy(12, 40);                      // the program moves its pointer
    // Only the difference from the last report counts: 12 + 1 is row 13 and 40 + 3 is column 43,
    // though the real pointer is at 6, 8.
    vpc_now({vmove(6, 8)});                // the real one moves 1 down, 3 right
    int b = 0, row = 0, col = 0;
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(col, 43);
    // The real pointer has not moved since, yet the press takes the program's pointer from 13, 43
    // to 6, 8.
    vpc_now({vpress(0, 6, 8)});            // a click lands where the user sees the pointer
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 8);
    EXPECT_EQ(b, 1);
}

TEST(mousedriver, NothingIsReportedWithoutAReset) {
    vpc_fixture pc;
    // No msinit comes first, so this press and release must leave no count behind.
    vpc_now({vpress(0, 3, 3), vrelease(0, 3, 3)});
    int b = 0, count = 0, row = 0, col = 0;
    msbreles(0, &b, &count, &row, &col);
    EXPECT_EQ(count, 0);
}

// Where the screen shows no pointer of its own, the driver draws the text cursor into the
// cells shown, never into the cells the program reads.
TEST(mousedriver, APointerOfItsOwnIsDrawnOnlyInWhatIsShown) {
    vpc_fixture pc;
    vpc().draws_pointer = true;
    pc_vram[5 * pc_cols + 5] = 0x1B41;
    pc_vram[20 * pc_cols + 70] = 0x7142;
    msinit();
    vpc_now({vmove(5, 5)});
    msgotoxy(12, 40);                      // moved by the program while hidden
    const auto shown = [] {
        std::vector<uint16_t> s(pc_cells);
        pc_shown_cells(s.data());
        return s;
    };
    EXPECT_EQ(pc_mouse_pointer_at(), -1);  // hidden
    EXPECT_EQ(shown(), vpc_fixture::cells());
    msshowcur();
    mscursor(0, 0xFFFF, 0x7700);
    // It comes up on the real pointer's cell, not where the program left it.
    EXPECT_EQ(pc_mouse_pointer_at(), 5 * pc_cols + 5);
    const std::vector<uint16_t> before = vpc_fixture::cells();
    std::vector<uint16_t> want = before;
    want[5 * pc_cols + 5] = 0x6C41;        // colours inverted, the character kept
    EXPECT_EQ(shown(), want);
    EXPECT_EQ(vpc_fixture::cells(), before);
    // While it shows it follows the real pointer cell for cell, and stays on the screen.
    const struct { int row, col, at; } moves[] = {
        {20, 70, 20 * pc_cols + 70}, {0, 0, 0}, {24, 79, 24 * pc_cols + 79},
    };
    for (const auto& m : moves) {
        vpc_now({vmove(m.row, m.col)});
        EXPECT_EQ(pc_mouse_pointer_at(), m.at);
    }
    vpc_now({vmove(20, 70)});
    EXPECT_EQ(shown()[20 * pc_cols + 70], 0x0642);
    mshidecur();
    EXPECT_EQ(pc_mouse_pointer_at(), -1);
    EXPECT_EQ(shown(), vpc_fixture::cells());
    // Hidden, motion is relative again, as mouse-as-keys needs it.
    msgotoxy(12, 40);
    vpc_now({vmove(21, 70)});
    int b = 0, row = 0, col = 0;
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(col, 40);
}

TEST(mousedriver, NoPointerIsDrawnWhereTheScreenHasItsOwn) {
    vpc_fixture pc;
    msinit();
    vpc_now({vmove(5, 5)});
    msgotoxy(12, 40);
    msshowcur();
    mscursor(0, 0xFFFF, 0x7700);
    EXPECT_EQ(pc_mouse_pointer_at(), -1);
    int b = 0, row = 0, col = 0;
    vpc_now({vmove(6, 6)});
    msstatus(&b, &row, &col);
    EXPECT_EQ(row, 13);                    // relative, as before
    EXPECT_EQ(col, 41);
}

}  // namespace
}  // namespace vr::test
