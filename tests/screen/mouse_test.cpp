/*
 * Checks the mouse calls against the fixture's virtual PC: finding the driver, showing and hiding
 * the pointer, converting between cells and driver units, and counting button events. A test calls
 * msinit before it expects anything of the mouse, since events that come without that reset are
 * not counted. vpc_now then feeds in what the user does, and the calls under test read the result.
 * The outcome of msinit stays in _mouse, which mssupport changes afterwards.
 */
#include "vpc_fixture.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vr::test
