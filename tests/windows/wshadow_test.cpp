#include "window_fixture.h"

#include <set>
#include <utility>

namespace vr::test {
namespace {

using cellset = std::set<std::pair<int, int>>;

// Two columns right of every row but the top one, and the row below from the third
// column on; less what falls off the screen.
cellset shadow_of(int sr, int sc, int er, int ec) {
    cellset s;
    for (int r = sr + 1; r <= er; ++r)
        for (int c = ec + 1; c <= ec + 2; ++c)
            if (c < pc_cols) s.insert({r, c});
    for (int c = sc + 2; c <= ec + 2; ++c)
        if (er + 1 < pc_rows && c < pc_cols) s.insert({er + 1, c});
    return s;
}

// Every cell of the set carries its old character in attr, blink bit kept; every other
// cell is as it was. Returns the first cell that is not so, or empty.
std::string shaded_only(const std::vector<uint16_t>& before, const cellset& shade, int attr) {
    for (int r = 0; r < pc_rows; ++r)
        for (int c = 0; c < pc_cols; ++c) {
            const uint16_t old = before[static_cast<std::size_t>(r * pc_cols + c)];
            const uint16_t want = shade.count({r, c}) != 0
                                      ? static_cast<uint16_t>((attr | (old >> 8 & 0x80)) << 8 | (old & 0xFF))
                                      : old;
            if (vpc_fixture::cell(r, c) != want) return std::to_string(r) + "," + std::to_string(c);
        }
    return {};
}

TEST(wshadow, ShadesTheBandRightAndBelowAndComesOffExactly) {
    window_pc pc;
    printc(4, 61, 0x9F, 'b');    // blinks: keeps its blink bit under the shadow
    printc(19, 30, 0x1E, 'y');
    ASSERT_NE(wopen(3, 20, 18, 60, 1, 0x1F, 0x1E), 0);
    wtitle("Shaded", 2, 0x4E);
    const auto before = pc.cells();
    const std::string cursor = pc.cursor();

    EXPECT_EQ(wshadow(0x08), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    cellset band;
    for (int r = 4; r <= 18; ++r) band.insert({{r, 61}, {r, 62}});
    for (int c = 22; c <= 62; ++c) band.insert({19, c});
    EXPECT_EQ(shadow_of(3, 20, 18, 60), band);
    EXPECT_EQ(shaded_only(before, band, 0x08), "");
    EXPECT_EQ(pc.cell(4, 61), 0x8862);
    EXPECT_EQ(pc.cell(19, 30), 0x0879);
    EXPECT_EQ(pc.cursor(), cursor);

    // The saved cells: the right part row by row, then the bottom part left to right.
    const _wrec_t& w = pc.win();
    ASSERT_NE(w.wsbuf, nullptr);
    EXPECT_EQ(w.wsattr, 0x08);
    EXPECT_EQ(w.nshadow, 71);
    EXPECT_EQ(w.wsbuf[0], before[4 * 80 + 61]);
    EXPECT_EQ(w.wsbuf[1], before[4 * 80 + 62]);
    EXPECT_EQ(w.wsbuf[2], before[5 * 80 + 61]);
    EXPECT_EQ(w.wsbuf[29], before[18 * 80 + 62]);
    EXPECT_EQ(w.wsbuf[30], before[19 * 80 + 22]);
    EXPECT_EQ(w.wsbuf[70], before[19 * 80 + 62]);

    const auto shaded = pc.cells();
    EXPECT_EQ(wshadow(0x70), 0);   // a second shadow changes nothing
    EXPECT_EQ(pc.cells(), shaded);
    EXPECT_EQ(pc.win().wsattr, 0x08);

    EXPECT_EQ(wshadoff(), 0);
    EXPECT_EQ(pc.cells(), before);
    EXPECT_EQ(pc.win().wsbuf, nullptr);
    EXPECT_EQ(pc.win().wsattr, 255);
    EXPECT_EQ(wshadoff(), 0);      // and without a shadow, nothing happens
    EXPECT_EQ(pc.cells(), before);
}

TEST(wshadow, IsClippedToTheScreen) {
    const struct { int sr, sc, er, ec, btype; std::size_t cells; } cases[] = {
        {5, 5, 23, 77, 0, 36 + 73},   // just fits: column 79, row 24
        {3, 70, 10, 78, 0, 7 + 8},    // one column to the right
        {3, 60, 10, 79, 0, 0 + 18},   // nothing to the right
        {20, 10, 24, 30, 0, 8},       // nothing below
        {18, 70, 24, 79, 0, 0},       // nothing at all
        {0, 0, 24, 79, 5, 0},
        {3, 23, 13, 23, 5, 20 + 1},   // one column wide: both columns right of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sr << "," << c.sc << "-" << c.er << "," << c.ec);
        window_pc pc;
        const auto original = pc.cells();
        ASSERT_NE(wopen(c.sr, c.sc, c.er, c.ec, c.btype, 0x1F, 0x1E), 0);
        const auto before = pc.cells();
        EXPECT_EQ(wshadow(0x08), 0);
        const cellset shade = shadow_of(c.sr, c.sc, c.er, c.ec);
        EXPECT_EQ(shade.size(), c.cells);
        EXPECT_EQ(pc.win().nshadow, c.cells);
        EXPECT_EQ(shaded_only(before, shade, 0x08), "");
        EXPECT_EQ(wshadoff(), 0);
        EXPECT_EQ(pc.cells(), before);
        wshadow(0x08);
        EXPECT_EQ(wclose(), 0);    // takes the shadow with it
        EXPECT_EQ(pc.cells(), original);
    }
}

TEST(wshadow, SurvivesAWindowOpenedOverIt) {
    window_pc pc;
    const auto original = pc.cells();
    ASSERT_NE(wopen(3, 20, 18, 60, 1, 0x1F, 0x1E), 0);
    wshadow(0x08);
    const auto shaded = pc.cells();
    ASSERT_NE(wopen(15, 50, 22, 70, 0, 0x70, 0x07), 0);   // covers part of the shadow
    wshadow(0x08);
    wputs("over the shadow");
    wclose();
    EXPECT_EQ(pc.cells(), shaded);
    wclose();
    EXPECT_EQ(pc.cells(), original);
}

TEST(wshadow, OutOfMemoryChangesNothing) {
    window_pc pc;
    const auto original = pc.cells();
    ASSERT_NE(wopen(3, 20, 18, 60, 1, 0x1F, 0x1E), 0);
    const auto before = pc.cells();
    windows_fail_alloc(0);
    EXPECT_EQ(wshadow(0x08), 2);
    EXPECT_EQ(_winfo.errno_, 2);
    EXPECT_EQ(pc.cells(), before);
    EXPECT_EQ(pc.win().wsbuf, nullptr);
    EXPECT_EQ(wshadow(0x08), 0);   // memory back: the shadow comes
    EXPECT_NE(pc.cells(), before);
    wclose();
    EXPECT_EQ(pc.cells(), original);
}

}  // namespace
}  // namespace vr::test
