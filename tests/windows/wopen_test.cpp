/*
 * Checks opening and closing of windows, cursor moves and the text attribute against exact cells,
 * cursor positions, codes and fields of the window record. Most tests paint a background through
 * the fixture, copy the screen, run the operation and let the copy tell what changed. Windows
 * stack, so a close has to bring back what its own open covered, and the nested scripts check this
 * over overlapping rectangles. wopen returns a handle, so a refusal gives 0 and the code is read
 * from _winfo.errno_. The last test goes through the operations with no window open.
 */
#include "window_fixture.h"

#include <functional>
#include <iterator>
#include <string>

namespace vr::test {
namespace {

// Turns code page 437 bytes into UTF-8, so a border set can be compared with the drawing
// characters in this source. Without the cast a byte from 80h up would index before the table
// where char is signed.
std::string glyphs(const char* s) {
    std::string out;
    for (; *s != '\0'; ++s) out += utf8(cp437_unicode[static_cast<unsigned char>(*s)]);
    return out;
}

TEST(wopen, RefusesBadTypesAndRectanglesChangingNothing) {
    // The expected code is 9 for a border type outside 0 to 5, and 5 for a rectangle that cannot
    // be opened.
    const struct { int sr, sc, er, ec, btype, code; } cases[] = {
        {2, 2, 8, 20, -1, 9}, {2, 2, 8, 20, 6, 9},
        {5, 5, 5, 20, 1, 5},                          // one row: no room for a border
        {5, 5, 9, 5, 0, 5},                           // one column
        {9, 5, 5, 20, 1, 5}, {5, 20, 9, 5, 5, 5},     // corners the wrong way round
        {20, 10, 25, 30, 1, 5}, {3, 70, 8, 80, 1, 5}, // past the bottom, past the right
        {-1, 10, 4, 30, 1, 5}, {3, -1, 8, 30, 5, 5},  // above the top, left of the left
        {0, 0, 255, 255, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sr << "," << c.sc << "-" << c.er << "," << c.ec
                                        << " type " << c.btype);
        window_pc pc;
        // A place away from the screen's corner, so a refused open that moved the cursor would
        // show.
        gotoxy_(7, 7);
        const auto before = pc.cells();
        EXPECT_EQ(wopen(c.sr, c.sc, c.er, c.ec, c.btype, 0x1F, 0x1E), 0);
        EXPECT_EQ(_winfo.errno_, c.code);
        EXPECT_EQ(pc.cells(), before);
        EXPECT_EQ(pc.cursor(), "7,7");
        EXPECT_EQ(_winfo.total, 0);
        EXPECT_EQ(_winfo.active, nullptr);
        EXPECT_EQ(_winfo.handle, 0);
    }
}

TEST(wopen, HandlesCountOnAcrossClosesAndFailures) {
    window_pc pc;
    EXPECT_EQ(wopen(2, 2, 8, 20, 1, 0x1F, 0x1E), 1);
    EXPECT_EQ(wopen(4, 4, 10, 30, 0, 0x1F, 0x1E), 2);
    EXPECT_EQ(wopen(4, 4, 10, 30, 7, 0x1F, 0x1E), 0);   // a refusal gives out no number
    EXPECT_EQ(wclose(), 0);
    EXPECT_EQ(wclose(), 0);
    EXPECT_EQ(_winfo.total, 0);
    EXPECT_EQ(wopen(2, 2, 8, 20, 1, 0x1F, 0x1E), 3);
    EXPECT_EQ(_winfo.handle, 3);
    EXPECT_EQ(pc.win().whandle, 3);
}

TEST(wopen, DrawsTheBorderFillsTheInsideAndHomesTheCursor) {
    window_pc pc;
    // A fill other than a blank shows that the inside is filled from the setting.
    _winfo.fillch = '.';
    const auto before = pc.cells();
    ASSERT_EQ(wopen(2, 5, 5, 12, 1, 0x1F, 0x1E), 1);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(pc.row_text(2, 5, 12), "╔══════╗");
    EXPECT_EQ(pc.row_text(3, 5, 12), "║......║");
    EXPECT_EQ(pc.row_text(4, 5, 12), "║......║");
    EXPECT_EQ(pc.row_text(5, 5, 12), "╚══════╝");
    EXPECT_EQ(pc.row_attrs(2, 5, 12), "1F 1F 1F 1F 1F 1F 1F 1F");
    EXPECT_EQ(pc.row_attrs(4, 5, 12), "1F 1E 1E 1E 1E 1E 1E 1F");
    EXPECT_EQ(pc.changed_outside(before, 2, 5, 5, 12), "");
    EXPECT_EQ(pc.cursor(), "3,6");
    // -1 is no valid answer here, so the zeros below must come from wreadcur.
    int r = -1, c = -1;
    EXPECT_EQ(wreadcur(&r, &c), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);

    const _wrec_t& w = pc.win();
    EXPECT_EQ(w.prev, nullptr);
    EXPECT_EQ(w.next, nullptr);
    EXPECT_EQ(w.form, nullptr);
    EXPECT_EQ(w.wsbuf, nullptr);
    EXPECT_EQ(w.title, nullptr);
    EXPECT_EQ(w.help, 0);
    EXPECT_EQ(w.tpos, 0);
    EXPECT_EQ(w.btype, 1);
    EXPECT_EQ(w.border, 1);
    EXPECT_EQ(w.battr, 0x1F);
    EXPECT_EQ(w.wattr, 0x1E);
    EXPECT_EQ(w.attr, 0x1E);
    EXPECT_EQ(w.row, 3);
    EXPECT_EQ(w.column, 6);
    // The save buffer: the rectangle, then its cells as they were, row by row.
    EXPECT_EQ(w.wbuf[0], 2);
    EXPECT_EQ(w.wbuf[1], 5);
    EXPECT_EQ(w.wbuf[2], 5);
    EXPECT_EQ(w.wbuf[3], 12);
    EXPECT_EQ(w.wbuf[4], background_cell(2, 5));
    // The rows are eight cells wide, so index 4 + 8 begins the second row, and 4 + 31 is the last
    // of 4 x 8 cells.
    EXPECT_EQ(w.wbuf[4 + 8], background_cell(3, 5));
    EXPECT_EQ(w.wbuf[4 + 31], background_cell(5, 12));
}

TEST(wopen, BorderSets) {
    // A set holds 13 characters: three for the top, two for the sides, three for the bottom, then
    // five junctions. The plain window drawn here shows the first eight; the junctions are
    // compared in the table only.
    const struct { int btype; const char *set, *top, *mid, *bottom; } cases[] = {
        {0, "┌─┐││└─┘┼├┤┬┴", "┌──┐", "│  │", "└──┘"},
        {1, "╔═╗║║╚═╝╬╠╣╦╩", "╔══╗", "║  ║", "╚══╝"},
        {2, "╓─╖║║╙─╜╫╟╢╥╨", "╓──╖", "║  ║", "╙──╜"},
        {3, "╒═╕││╘═╛╪╞╡╤╧", "╒══╕", "│  │", "╘══╛"},
        {4, "▄▄▄▌▐▀▀▀▌▌▌▌▌", "▄▄▄▄", "▌  ▐", "▀▀▀▀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.btype);
        window_pc pc;
        EXPECT_EQ(glyphs(_box_table[c.btype]), c.set);
        ASSERT_NE(wopen(1, 1, 3, 4, c.btype, 0x70, 0x07), 0);
        EXPECT_EQ(pc.row_text(1, 1, 4), c.top);
        EXPECT_EQ(pc.row_text(2, 1, 4), c.mid);
        EXPECT_EQ(pc.row_text(3, 1, 4), c.bottom);
        EXPECT_EQ(pc.row_attrs(2, 1, 4), "70 07 07 70");
    }
    EXPECT_EQ(std::string(_box_table[5]), std::string(13, ' '));
}

TEST(wopen, TypeFiveIsAllInsideDownToOneCell) {
    window_pc pc;
    const auto before = pc.cells();
    // The border attribute 1Fh must not appear in the window, since this type has no border to
    // draw.
    ASSERT_EQ(wopen(4, 10, 6, 14, 5, 0x1F, 0x4E), 1);
    for (int r = 4; r <= 6; ++r) {
        EXPECT_EQ(pc.row_text(r, 10, 14), "     ");
        EXPECT_EQ(pc.row_attrs(r, 10, 14), "4E 4E 4E 4E 4E");
    }
    EXPECT_EQ(pc.win().border, 0);
    EXPECT_EQ(pc.cursor(), "4,10");
    EXPECT_EQ(pc.changed_outside(before, 4, 10, 6, 14), "");

    // The smallest window on the last cell of the screen, so a fill or save one cell too long
    // would leave the screen array.
    ASSERT_EQ(wopen(24, 79, 24, 79, 5, 0x1F, 0x70), 2);   // the bottom-right cell of the screen
    EXPECT_EQ(pc.cell(24, 79), 0x7020);
    EXPECT_EQ(pc.cursor(), "24,79");
    EXPECT_EQ(wchkcoord(0, 0), 0);
    EXPECT_EQ(wchkcoord(0, 1), 1);
    wclose();
    wclose();
    EXPECT_EQ(pc.cells(), before);
}

TEST(wopen, BorderedWindowWithoutInsideShowsOnlyItsBorder) {
    window_pc pc;
    const auto before = pc.cells();
    ASSERT_EQ(wopen(3, 10, 4, 15, 0, 0x1F, 0x1E), 1);
    EXPECT_EQ(pc.row_text(3, 10, 15), "┌────┐");
    EXPECT_EQ(pc.row_text(4, 10, 15), "└────┘");
    EXPECT_EQ(pc.changed_outside(before, 3, 10, 4, 15), "");
    EXPECT_EQ(_winfo.errno_, 0);
    // Rows 3 and 4 are both border, so row 0 of the inside does not exist, while its four columns
    // still do.
    EXPECT_EQ(wchkrow(0), 1);
    EXPECT_EQ(wchkcol(0), 0);
}

TEST(wopen, OutOfMemoryChangesNothing) {
    // The record is the first allocation, the save buffer the second.
    for (int after : {0, 1}) {
        SCOPED_TRACE(after);
        window_pc pc;
        ASSERT_EQ(wopen(1, 1, 10, 40, 1, 0x1F, 0x1E), 1);
        _wrec_t* first = _winfo.active;
        const auto before = pc.cells();
        const std::string cursor = pc.cursor();
        // With 1 the record has been obtained when the save buffer fails, so wopen has to back out
        // without leaving the record linked or a handle used up.
        windows_fail_alloc(after);
        EXPECT_EQ(wopen(5, 5, 15, 60, 0, 0x70, 0x07), 0);
        EXPECT_EQ(_winfo.errno_, 2);
        EXPECT_EQ(pc.cells(), before);
        EXPECT_EQ(pc.cursor(), cursor);
        EXPECT_EQ(_winfo.total, 1);
        EXPECT_EQ(_winfo.active, first);
        EXPECT_EQ(first->next, nullptr);
        EXPECT_EQ(_winfo.handle, 1);
        EXPECT_EQ(wopen(5, 5, 15, 60, 0, 0x70, 0x07), 2);   // memory back: it works again
        EXPECT_EQ(first->next, _winfo.active);
    }
}

TEST(wclose, WithoutWindowGives4) {
    window_pc pc;
    const auto before = pc.cells();
    EXPECT_EQ(wclose(), 4);
    EXPECT_EQ(_winfo.errno_, 4);
    EXPECT_EQ(pc.cells(), before);
}

TEST(wclose, PutsTheCellsBackAndTheCursorOfTheWindowBelow) {
    window_pc pc;
    const auto original = pc.cells();
    ASSERT_EQ(wopen(2, 2, 12, 40, 1, 0x1F, 0x1E), 1);
    _wrec_t* lower = _winfo.active;
    wputs("lower\nwindow");
    // Taken after the text is written: the upper window's close must return to this, not to the
    // freshly opened lower window.
    const auto with_lower = pc.cells();
    ASSERT_EQ(wopen(5, 20, 20, 70, 0, 0x70, 0x07), 2);
    EXPECT_EQ(_winfo.active->prev, lower);
    EXPECT_EQ(lower->next, _winfo.active);
    wputs("upper");
    // The upper inside starts at 6,21, and five letters bring the column to 26.
    EXPECT_EQ(pc.cursor(), "6,26");

    EXPECT_EQ(wclose(), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(pc.cells(), with_lower);
    EXPECT_EQ(_winfo.active, lower);
    EXPECT_EQ(lower->next, nullptr);
    EXPECT_EQ(_winfo.total, 1);
    EXPECT_EQ(pc.cursor(), "4,9");   // after "window" on the second inside row

    // Moved away from where the window had it, so that a close that sets the cursor would show.
    gotoxy_(20, 3);
    EXPECT_EQ(wclose(), 0);
    EXPECT_EQ(pc.cells(), original);
    EXPECT_EQ(_winfo.active, nullptr);
    EXPECT_EQ(_winfo.total, 0);
    EXPECT_EQ(pc.cursor(), "20,3");   // the last close leaves the cursor alone
}

// Scripts over a stack of overlapping windows: o opens the next rectangle, t titles,
// s shadows, f takes the shadow off, w writes, c closes. Each close must bring back the
// screen as it was just before its window opened.
TEST(wclose, NestedOrdersBringBackEveryCell) {
    // The third covers the whole screen and the last reaches its bottom right corner, so their
    // shadows have no cell on the screen.
    const struct { int sr, sc, er, ec, btype; } rects[] = {
        {3, 20, 18, 60, 1}, {10, 50, 20, 75, 0}, {0, 0, 24, 79, 5}, {15, 5, 23, 30, 2},
        {17, 55, 24, 79, 3},
    };
    const char* scripts[] = {
        "ostwc",     "oswoswtcwc", "otsoftswcwfc", "osososostctctctc",
        "owtsftsowsctwc", "oosowcstwcc", "ooooocccsccw",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        window_pc pc;
        const auto original = pc.cells();
        // Copies in order of opening: the back one belongs to the active window, and a close
        // compares with it and drops it.
        std::vector<std::vector<uint16_t>> before_open;
        std::size_t next = 0;
        for (const char* op = script; *op != '\0'; ++op) {
            switch (*op) {
            case 'o': {
                const auto& r = rects[next++ % std::size(rects)];
                before_open.push_back(pc.cells());
                ASSERT_NE(wopen(r.sr, r.sc, r.er, r.ec, r.btype, 0x1F, 0x1E), 0);
                break;
            }
            case 't': EXPECT_EQ(wtitle(" A title ", 2, 0x4E), 0); break;
            case 's': EXPECT_EQ(wshadow(0x08), 0); break;
            case 'f': EXPECT_EQ(wshadoff(), 0); break;
            case 'w':
                // The literal is split after some escapes because a hex escape takes in the hex
                // digits that follow, so ESC and a D or A would be read as one number. One script
                // writes after its last close, hence the test of total.
                if (_winfo.total > 0) wputs("text\x1bX\x1b" "D#\x05\t\n\x1b" "A\x9Fmore\r\x1b" "EL");
                break;
            case 'c':
                if (before_open.empty()) {
                    EXPECT_EQ(wclose(), 4);
                    break;
                }
                EXPECT_EQ(wclose(), 0);
                EXPECT_EQ(pc.cells(), before_open.back());
                before_open.pop_back();
                break;
            }
        }
        EXPECT_EQ(_winfo.total, 0);
        EXPECT_EQ(pc.cells(), original);
    }
}

TEST(wgotoxy, MovesWithinTheInsideOnly) {
    window_pc pc;
    ASSERT_NE(wopen(2, 5, 6, 16, 1, 0x1F, 0x1E), 0);   // inside 3 rows, 10 columns
    EXPECT_EQ(wgotoxy(2, 9), 0);
    // The inside begins at 3,6, so 2,9 is screen place 5,15, its last cell.
    EXPECT_EQ(pc.cursor(), "5,15");
    EXPECT_EQ(pc.wcursor(), "2,9");
    int r = -1, c = -1;
    wreadcur(&r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 9);
    gotoxy_(4, 8);   // wreadcur reads the hardware cursor
    wreadcur(&r, &c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    // Sets a known place, which the refused moves below must leave as it is.
    wgotoxy(1, 4);
    // With 3 rows and 10 columns, row 3 and column 10 are the first that are out, as -1 is on the
    // other sides.
    const struct { int r, c; } bad[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 10}, {3, 10}, {-1, 99}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.r << "," << b.c);
        EXPECT_EQ(wgotoxy(b.r, b.c), 5);
        EXPECT_EQ(_winfo.errno_, 5);
        EXPECT_EQ(pc.wcursor(), "1,4");
        EXPECT_EQ(wchkcoord(b.r, b.c), 1);
    }
}

TEST(wtextattr, SetsTheAttributeOfTheTextThatFollows) {
    window_pc pc;
    ASSERT_NE(wopen(2, 5, 6, 16, 1, 0x1F, 0x1E), 0);
    EXPECT_EQ(wtextattr(0x14F), 0);   // only the low byte counts
    wputs("ab");
    EXPECT_EQ(pc.in_attrs(0).substr(0, 5), "4F 4F");
    // attr follows wtextattr, while wattr keeps the attribute the window was opened with.
    EXPECT_EQ(pc.win().attr, 0x4F);
    EXPECT_EQ(pc.win().wattr, 0x1E);
}

// With no window open every operation on the active window gives 4, reads no key and
// changes nothing.
TEST(window, EveryOperationGives4WithoutAWindow) {
    char line[8] = "kept";
    int r = 0, c = 0;
    // The key-reading functions that return a character give 0 here, so for them the 4 is found in
    // _winfo.errno_ only. Each op runs later, under a window_pc made for its case.
    const struct { const char* name; std::function<int()> op; int result; } cases[] = {
        {"wclose", [] { return wclose(); }, 4},
        {"wgotoxy", [] { return wgotoxy(0, 0); }, 4},
        {"wchkrow", [] { return wchkrow(0); }, 4},
        {"wchkcol", [] { return wchkcol(0); }, 4},
        {"wchkcoord", [] { return wchkcoord(0, 0); }, 4},
        {"wreadcur", [&] { return wreadcur(&r, &c); }, 4},
        {"wtextattr", [] { return wtextattr(0x70); }, 4},
        {"wtitle", [] { return wtitle("t", 2, 0x70); }, 4},
        {"wshadow", [] { return wshadow(8); }, 4},
        {"wshadoff", [] { return wshadoff(); }, 4},
        {"wputc", [] { return wputc('x'); }, 4},
        {"wputs", [] { return wputs("x\x07"); }, 4},
        {"wprintf", [] { return wprintf("%d", 5); }, 4},
        {"wprintc", [] { return wprintc(0, 0, 0x70, 'x'); }, 4},
        {"wcenters", [] { return wcenters(0, 0x70, "x"); }, 4},
        {"wdupc", [] { return wdupc('x', 3); }, 4},
        {"wclreol", [] { return wclreol(); }, 4},
        {"wclreos", [] { return wclreos(); }, 4},
        {"wcclear", [] { return wcclear(0x70); }, 4},
        {"wscroll", [] { return wscroll(1, 1); }, 4},
        {"wgets", [&] { return wgets(line, sizeof line); }, 4},
        {"wgetc", [] { return wgetc(); }, 0},
        {"wgetchf", [] { return wgetchf("YN", 'Y'); }, 0},
        {"wgetyn", [] { return wgetyn(1); }, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        window_pc pc;
        vpc_type("y\r");   // keys that must stay unread
        gotoxy_(3, 3);
        const auto before = pc.cells();
        EXPECT_EQ(k.op(), k.result);
        EXPECT_EQ(_winfo.errno_, 4);
        EXPECT_EQ(pc.cells(), before);
        EXPECT_EQ(pc.cursor(), "3,3");
        // Both y and Enter are answers to wgetyn, so two keys left in the queue show that none was
        // read.
        EXPECT_EQ(vpc_pending(), 2u);
        // wputs is given a bell character above, which must not sound without a window.
        EXPECT_EQ(vpc().bells, 0);
        EXPECT_STREQ(line, "kept");
    }
}

}  // namespace
}  // namespace vr::test
