/*
 * Tests the text output of screen windows: single characters, strings with ESC sequences,
 * formatted output, centring, repeating, clearing and scrolling. The calls take no window handle
 * and act on the window opened just before, so the table-driven tests build a new fixture object
 * for each case. The usual course is to open a window, copy the screen cells, make the call, then
 * compare text, attributes, cursor and error code with literals. Cursor positions count from the
 * inside's top left corner, while cells are read by screen position: in the common window, inside
 * cell (r,c) is screen cell (6+r, 11+c).
 */
#include "window_fixture.h"

#include <string>
#include <vector>

namespace vr::test {
namespace {

// A window from (5,10) to (9,21): inside rows 6-8 and columns 11-20, three rows of ten,
// in 1Eh under a border in 1Fh.
struct text_pc : window_pc {
    // The arguments are start row, start column, end row, end column, border type, border
    // attribute and window attribute. A border takes one cell on each side, so rows 5-9 leave 6-8
    // and columns 10-21 leave 11-20. Type 5, used further down, has no border and leaves the full
    // area.
    text_pc() { wopen(5, 10, 9, 21, 1, 0x1F, 0x1E); }

    // Three known inside rows, written past the window's cursor.
    static void fill_rows() {
        // The digits, lower case and upper case rows differ in every column, so an expected row
        // shows both which line moved and how far.
        prints(6, 11, 0x1E, "0123456789");
        prints(7, 11, 0x1E, "abcdefghij");
        prints(8, 11, 0x1E, "ABCDEFGHIJ");
    }
};

// Ten spaces, the width of the inside that text_pc opens. Both constants depend on that size and
// on the window attribute 1Eh, so a change to text_pc has to be followed here.
constexpr const char* blank = "          ";
constexpr const char* blank_attrs = "1E 1E 1E 1E 1E 1E 1E 1E 1E 1E";

// A heap copy holding exactly the string and its zero, so that a read past the zero is
// caught by AddressSanitizer.
struct exact {
    explicit exact(const std::string& s) : bytes(s.begin(), s.end()) { bytes.push_back('\0'); }
    // The pointer is good only while this object lives, so the caller keeps the object in a named
    // local across the call that reads it.
    const char* c_str() const { return bytes.data(); }
    std::vector<char> bytes;
};

// The 29 characters fill 10 + 10 + 9 cells and leave the cursor at 2,9, the last free cell. The
// next character must scroll the inside as soon as it is written, not when a further one arrives,
// so J already stands at the end of row 1 and the cursor is at 2,0. Attribute 4Fh on J alone shows
// that the scroll carries attributes along and that the new row does not take the text attribute.
TEST(wputc, WritingTheBottomRightCellScrollsAtOnce) {
    text_pc pc;
    const auto before = pc.cells();
    EXPECT_EQ(wputs("0123456789abcdefghijABCDEFGHI"), 0);
    EXPECT_EQ(pc.wcursor(), "2,9");
    wtextattr(0x4F);
    EXPECT_EQ(wputc('J'), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(pc.in_text(0), "abcdefghij");
    EXPECT_EQ(pc.in_text(1), "ABCDEFGHIJ");
    EXPECT_EQ(pc.in_attrs(1), "1E 1E 1E 1E 1E 1E 1E 1E 1E 4F");
    EXPECT_EQ(pc.in_text(2), blank);
    EXPECT_EQ(pc.in_attrs(2), blank_attrs);   // scrolled-in rows take the window's attribute
    EXPECT_EQ(pc.wcursor(), "2,0");
    EXPECT_EQ(pc.changed_outside_inside(before), "");
}

// A line feed also returns to column 0, so 1,5 goes to 2,0. Away from the last row these codes
// change only the cursor, and the bell not even that, which is why the whole screen is compared
// with the copy taken at the start.
TEST(wputc, LineFeedCarriageReturnAndBell) {
    text_pc pc;
    pc.fill_rows();
    const auto before = pc.cells();
    wgotoxy(1, 5);
    EXPECT_EQ(wputc('\r'), 0);
    EXPECT_EQ(pc.wcursor(), "1,0");
    wgotoxy(1, 5);
    wputc('\n');
    EXPECT_EQ(pc.wcursor(), "2,0");
    EXPECT_EQ(pc.cells(), before);
    wputc(7);
    EXPECT_EQ(vpc().bells, 1);
    EXPECT_EQ(pc.wcursor(), "2,0");
    EXPECT_EQ(pc.cells(), before);

    wgotoxy(2, 4);
    wputc('\n');   // on the last row: the inside moves up
    EXPECT_EQ(pc.wcursor(), "2,0");
    EXPECT_EQ(pc.in_text(0), "abcdefghij");
    EXPECT_EQ(pc.in_text(1), "ABCDEFGHIJ");
    EXPECT_EQ(pc.in_text(2), blank);
    EXPECT_EQ(pc.changed_outside_inside(before), "");
}

// From column 0 the cursor goes to the last column of the row above, so 1,0 becomes 0,9. At 0,0
// there is nowhere to go back to and it stays.
TEST(wputc, BackspaceMovesBackWithoutErasing) {
    const struct { int r, c; const char* to; } cases[] = {
        {0, 0, "0,0"}, {0, 5, "0,4"}, {1, 0, "0,9"}, {2, 0, "1,9"}, {2, 9, "2,8"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << "," << k.c);
        text_pc pc;
        pc.fill_rows();
        const auto before = pc.cells();
        wgotoxy(k.r, k.c);
        EXPECT_EQ(wputc(8), 0);
        EXPECT_EQ(pc.wcursor(), k.to);
        EXPECT_EQ(pc.cells(), before);
    }
}

// The inside has 29 columns, 0 to 28. With width 8, column 24 leads to stop 32, which is past 28,
// so the cursor goes to column 0 of the next row; width 3 from column 27 gives 30 and does the
// same. A tab within the row must leave the cells as they were, hence the filled rows.
TEST(wputc, TabGoesToTheNextStopWithoutWriting) {
    const struct { int width, r, c; const char* to; } cases[] = {
        {8, 0, 0, "0,8"},  {8, 0, 7, "0,8"},   {8, 0, 8, "0,16"}, {8, 1, 16, "1,24"},
        {8, 0, 24, "1,0"},                      // past the last column: the next row
        {8, 2, 24, "2,0"},                      // ... and on the last row it scrolls
        {4, 0, 5, "0,8"},  {1, 0, 3, "0,4"},   {3, 0, 27, "1,0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "width " << k.width << " from " << k.r << "," << k.c);
        window_pc pc;
        ASSERT_NE(wopen(2, 0, 6, 30, 1, 0x1F, 0x1E), 0);   // inside 3 rows of 29
        prints(3, 1, 0x1E, "row zero row zero row zero ro");
        prints(4, 1, 0x1E, "row one. row one. row one. ro");
        prints(5, 1, 0x1E, "row two. row two. row two. ro");
        const auto before = pc.cells();
        _winfo.tabwidth = static_cast<uint8_t>(k.width);
        wgotoxy(k.r, k.c);
        EXPECT_EQ(wputc(9), 0);
        EXPECT_EQ(pc.wcursor(), k.to);
        // Only the case that starts on the last row and ends at 2,0 scrolls: row two moves up to
        // row 1 and a blank row follows. The other cases must leave the whole screen unchanged.
        if (k.r == 2 && std::string(k.to) == "2,0") {
            EXPECT_EQ(pc.in_text(1), "row two. row two. row two. ro");
            EXPECT_EQ(pc.in_text(2), std::string(29, ' '));
        } else {
            EXPECT_EQ(pc.cells(), before);
        }
    }
}

TEST(wputc, ATabFarPastTheEdgeStaysInTheWindow) {
    // A window at the right of the screen, inside rows 3-5 and columns 61-77 (17 wide):
    // however wide the tab, the next character lands inside it.
    const struct { int width, r, c; const char* to; } cases[] = {
        {200, 0, 0, "1,0"},   // column 261: past the edge, the next row
        {255, 0, 5, "1,0"},   // column 316
        {255, 2, 5, "2,0"},   // ... on the last row it scrolls
        {17, 0, 0, "1,0"},    // just past the edge
        {16, 0, 0, "0,16"},   // the last column
        {0, 0, 3, "0,4"},     // a width of 0 counts as 1
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "width " << k.width << " from " << k.r << "," << k.c);
        window_pc pc;
        ASSERT_NE(wopen(2, 60, 6, 78, 1, 0x1F, 0x1E), 0);
        const auto before = pc.cells();
        _winfo.tabwidth = static_cast<uint8_t>(k.width);
        wgotoxy(k.r, k.c);
        EXPECT_EQ(wputs("\tX"), 0);
        // The expected cursor text also gives the place of the X, since the X is written where the
        // tab ended. "0,16" splits into row 0 and column 16, which is screen cell (3,77), the last
        // one inside the right border.
        const std::string to = k.to;
        const int r = std::stoi(to), c = std::stoi(to.substr(to.find(',') + 1));
        EXPECT_EQ(pc.cell(pc.top() + r, pc.left() + c), 0x1E00 | 'X');
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
}

// Codes such as 0, 11, 12 and 27 have no control action in wputc and each fills a cell. Values
// above a byte are cut first, so 0x141 is written as 41h, the letter A. ESC starts a sequence only
// in the string functions.
TEST(wputc, EveryOtherCodeIsACharacter) {
    text_pc pc;
    for (int ch : {0, 11, 12, 27, 0x1FF, 0x141}) wputc(ch);   // only the low byte counts
    const int want[] = {0, 11, 12, 27, 0xFF, 'A'};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pc.cell(6, 11 + i), 0x1E00 | want[i]);
    }
    EXPECT_EQ(pc.wcursor(), "0,6");
    EXPECT_EQ(vpc().bells, 0);
}

// The stop is strictly beyond the column, even when the column is itself a stop: 7 with width 8
// gives 8, but 8 gives 16. Taking widths below 1 as 1 keeps a tab moving forward, so 5 with width
// 0 or -8 gives 6.
TEST(tabstop, IsTheNextMultipleOfTheWidth) {
    const struct { int col, width, stop; } cases[] = {
        {0, 8, 8}, {7, 8, 8}, {8, 8, 16}, {15, 8, 16}, {0, 1, 1}, {5, 1, 6}, {5, 3, 6}, {6, 3, 9},
        {5, 0, 6}, {5, -8, 6},   // widths below 1 count as 1
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.col << "/" << k.width);
        EXPECT_EQ(tabstop(k.col, k.width), k.stop);
    }
}

TEST(wputs, ControlCharactersAndTheHardwareCursor) {
    text_pc pc;
    const auto before = pc.cells();
    // The bell takes no cell, so abcd stay together, and 0Bh is written as a character. After the
    // line feed the tab puts x in column 8, the carriage return goes back to column 0 for Y, and
    // the backspace lets Z overwrite it. The cursor therefore ends at 1,1.
    EXPECT_EQ(wputs("ab\acd\x0b\n\tx\rY\bZ"), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(vpc().bells, 1);
    EXPECT_EQ(pc.row_text(6, 11, 15), "abcd♂");
    EXPECT_EQ(pc.in_text(1), "Z       x ");
    EXPECT_EQ(pc.wcursor(), "1,1");
    EXPECT_EQ(pc.changed_outside_inside(before), "");
}

TEST(wputs, AttributeEscapes) {
    // The window's text attribute is 1Eh; each row shows the cells written after the
    // sequences and their attributes.
    const struct { const char* in; const char* text; const char* attrs; int attr; } cases[] = {
        {"\x1bIx", "x", "16", 0x16},
        {"\x1bLx", "x", "9E", 0x9E},
        {"\x1bXx", "x", "69", 0x69},
        {"\x1b+x", "x", "1F", 0x1F},
        {"\x1b-x", "x", "1D", 0x1D},
        {"\x1b" "F\x04x", "x", "1C", 0x1C},
        {"\x1b" "F\xFCx", "x", "1C", 0x1C},            // only the foreground bits count
        {"\x1b" "B\x40x", "x", "4E", 0x4E},
        {"\x1b" "B\xC7x", "x", "4E", 0x4E},            // only the background bits count
        {"\x1b" "A\x70x", "x", "70", 0x70},
        {"\x1b" "A\xFFx", "x", "FF", 0xFF},
        {"a\x1bLbc", "abc", "1E 9E 9E", 0x9E},
        // A run computes from the attribute it met; + and - move that base.
        {"\x1b" "F\x04\x1b" "B\x40x", "x", "4E", 0x4E},
        {"\x1b" "F\x04" "a\x1b" "B\x40x", "ax", "1C 4C", 0x4C},
        {"\x1bI\x1bIx", "x", "16", 0x16},
        {"\x1bIa\x1bIx", "ax", "16 1E", 0x1E},
        {"\x1b+\x1b+x", "x", "20", 0x20},
        {"\x1b+\x1bIx", "x", "17", 0x17},
        {"\x1b-\x1bXx", "x", "59", 0x59},
        {"\x1b" "A\x70\x1bXx", "x", "69", 0x69},
        // An ESC before no code letter is dropped; another ESC goes on with the run.
        {"\x1bqx", "qx", "1E 1E", 0x1E},
        {"\x1b" "ax", "ax", "1E 1E", 0x1E},          // code letters are upper case only
        {"\x1b\x1b" "A\x70x", "x", "70", 0x70},
        {"\x1b\x1b\x1bq", "q", "1E", 0x1E},
        {"\x1b+\x1bz\x1bIx", "zx", "1F 17", 0x17},
        {"\x1b" "EZx", "x", "1E", 0x1E},             // E with an unknown letter: nothing
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.in)));
        text_pc pc;
        EXPECT_EQ(wputs(k.in), 0);
        EXPECT_EQ(_winfo.errno_, 0);
        // The expected text sets the range to check: n cells from column 11, with an inclusive end
        // at 10 + n. The remaining 10 - n cells must still be spaces, which catches a sequence
        // byte written as text.
        const int n = static_cast<int>(std::string(k.text).size());
        EXPECT_EQ(pc.row_text(6, 11, 10 + n), k.text);
        EXPECT_EQ(pc.row_attrs(6, 11, 10 + n), k.attrs);
        EXPECT_EQ(pc.row_text(6, 11 + n, 20), std::string(static_cast<std::size_t>(10 - n), ' '));
        EXPECT_EQ(pc.wcursor(), "0," + std::to_string(n));
        EXPECT_EQ(pc.win().attr, k.attr);
    }
}

// Each tail breaks off at another point: after ESC, after a code letter whose argument is due, or
// after the D character with its count still to come. The zero must then end the string rather
// than serve as the argument, since reading on would go past the buffer. Only the a and b may
// reach the screen, and the call still returns 0.
TEST(wputs, StringEndingInsideASequenceStopsAtItsZero) {
    for (const char* tail : {"\x1b", "\x1b" "A", "\x1b" "F", "\x1b" "B", "\x1b" "R", "\x1b" "C",
                             "\x1b" "E", "\x1b" "D", "\x1b" "Dx", "\x1b\x1b", "\x1bI\x1b" "A"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(tail)));
        text_pc pc;
        const auto before = pc.cells();
        const exact s(std::string("ab") + tail);
        EXPECT_EQ(wputs(s.c_str()), 0);
        EXPECT_EQ(_winfo.errno_, 0);
        EXPECT_EQ(pc.in_text(0), "ab        ");
        EXPECT_EQ(pc.wcursor(), "0,2");
        EXPECT_EQ(pc.changed_outside(before, 6, 11, 6, 12), "");
    }
}

// R sets the row and keeps the column, C sets the column and keeps the row. After abc the cursor
// is at 0,3, so R 2 puts the X at 2,3 and leaves 2,4. Valid rows are 0-2 and columns 0-9; a byte
// outside them is consumed without moving the cursor and without an error. The literals are split
// before C because a hex escape would otherwise take that letter as another digit.
TEST(wputs, CursorEscapes) {
    const struct { const char* in; const char* rows[3]; const char* cursor; } cases[] = {
        {"abc\x1bR\x02X", {"abc", "", "   X"}, "2,4"},
        {"abc\x1b" "C\x01X", {"aXc", "", ""}, "0,2"},
        {"ab\ncd\x1b" "C\x01X", {"ab", "cX", ""}, "1,2"},
        {"\x1bR\x01\x1b" "C\x05X", {"", "     X", ""}, "1,6"},   // each from where the other left it
        // Targets outside the inside leave the cursor where it is.
        {"abc\x1bR\x03X", {"abcX", "", ""}, "0,4"},
        {"abc\x1bR\xFFX", {"abcX", "", ""}, "0,4"},
        {"abc\x1b" "C\x0aX", {"abcX", "", ""}, "0,4"},
        {"abc\x1b" "C\x80X", {"abcX", "", ""}, "0,4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.in)));
        text_pc pc;
        const auto before = pc.cells();
        EXPECT_EQ(wputs(k.in), 0);
        EXPECT_EQ(_winfo.errno_, 0);
        for (int r = 0; r < 3; ++r) {
            std::string want = k.rows[r];
            // The table lists only the text written; padding to the ten columns of the inside
            // makes the comparison cover the untouched cells too.
            want.resize(10, ' ');
            EXPECT_EQ(pc.in_text(r), want) << "row " << r;
        }
        EXPECT_EQ(pc.wcursor(), k.cursor);
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
}

// EL clears from the cursor to the end of its row and ES to the end of the inside, both in the
// text attribute and without moving the cursor. EW clears the whole inside in the window attribute
// and homes the cursor. None of them changes the text attribute, which must still be 4Fh
// afterwards.
TEST(wputs, EraseEscapes) {
    // From inside cell (1,4), after the text attribute was set to 4Fh.
    const struct { const char* in; const char* rows[3]; const char* attrs1; const char* cursor; } cases[] = {
        {"\x1b" "EL", {"0123456789", "abcd      ", "ABCDEFGHIJ"},
         "1E 1E 1E 1E 4F 4F 4F 4F 4F 4F", "1,4"},
        {"\x1b" "ES", {"0123456789", "abcd      ", "          "},
         "1E 1E 1E 1E 4F 4F 4F 4F 4F 4F", "1,4"},
        {"\x1b" "EW", {blank, blank, blank}, blank_attrs, "0,0"},   // in the window attribute
        {"\x1b" "EQ", {"0123456789", "abcdefghij", "ABCDEFGHIJ"}, blank_attrs, "1,4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.in)));
        text_pc pc;
        pc.fill_rows();
        const auto before = pc.cells();
        wgotoxy(1, 4);
        wtextattr(0x4F);
        EXPECT_EQ(wputs(k.in), 0);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(pc.in_text(r), k.rows[r]) << "row " << r;
        EXPECT_EQ(pc.in_attrs(1), k.attrs1);
        EXPECT_EQ(pc.wcursor(), k.cursor);
        EXPECT_EQ(pc.win().attr, 0x4F);
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
}

// D takes a character and then a count byte. A count of 127 overfills the 30 cells: 127 is twelve
// full rows and 7 more, so after the scrolling two rows of stars remain above one of seven, with
// the cursor at 2,7. Counts from 128 write nothing, but both bytes are still consumed, so the x
// after them lands at 0,0.
TEST(wputs, RepeatEscape) {
    const struct { const char* in; const char* rows[3]; const char* cursor; } cases[] = {
        {"\x1b" "D*\x05", {"*****", "", ""}, "0,5"},
        {"a\x1b" "Db\x03" "c", {"abbbc", "", ""}, "0,5"},
        {"\x1b" "D\n\x02x", {"", "", "x"}, "2,1"},                 // controls act as controls
        {"\x1b" "D*\x7F", {"**********", "**********", "*******"}, "2,7"},   // 127, scrolling
        {"\x1b" "D*\x80x", {"x", "", ""}, "0,1"},                  // 128 and more: nothing
        {"\x1b" "D*\xFFx", {"x", "", ""}, "0,1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.in)));
        text_pc pc;
        const auto before = pc.cells();
        EXPECT_EQ(wputs(k.in), 0);
        for (int r = 0; r < 3; ++r) {
            std::string want = k.rows[r];
            want.resize(10, ' ');
            EXPECT_EQ(pc.in_text(r), want) << "row " << r;
        }
        EXPECT_EQ(pc.wcursor(), k.cursor);
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
    text_pc pc;
    wputs("\x1b" "D\x1b\x02");   // ESC repeated is the character 27, not a sequence
    EXPECT_EQ(pc.ch(6, 11), 27);
    EXPECT_EQ(pc.ch(6, 12), 27);
    EXPECT_EQ(pc.wcursor(), "0,2");
}

// The formatted result goes through the same ESC handling as a plain string, so the %c after ESC A
// supplies the attribute byte: z keeps 07h and the exclamation mark gets 70h.
TEST(wprintf, FormatsAndCutsOutputPast255Characters) {
    window_pc pc;
    ASSERT_NE(wopen(0, 0, 24, 79, 5, 0x1F, 0x07), 0);
    EXPECT_EQ(wprintf("%d:%s|%c\x1b" "A%c!", 42, "ab", 'z', 0x70), 0);
    EXPECT_EQ(pc.row_text(0, 0, 8), "42:ab|z! ");
    EXPECT_EQ(pc.row_attrs(0, 6, 7), "07 70");

    wgotoxy(0, 0);
    // Index 254 is the 255th character and the last one to be written, index 255 the first to be
    // cut. The y must therefore show at row 3, column 14, and the z nowhere.
    std::string longer(300, 'x');
    longer[254] = 'y';
    longer[255] = 'z';
    EXPECT_EQ(wprintf("%s", longer.c_str()), 0);
    EXPECT_EQ(pc.row_text(3, 12, 16), "xxy  ");   // 255 = 3 * 80 + 15
    EXPECT_EQ(pc.row_text(0, 0, 79), std::string(80, 'x'));
    EXPECT_EQ(pc.wcursor(), "3,15");
    EXPECT_EQ(pc.row_text(4, 0, 79), std::string(80, ' '));
}

// The arguments are row, column, attribute and character, the last two cut to their low bytes:
// 0x14F and 0x151 give the cell 4F51h. No code acts as a control here, so 7 is stored and the bell
// stays silent.
TEST(wprintc, WritesOneCellAndMovesNoCursor) {
    text_pc pc;
    wgotoxy(2, 3);
    const auto before = pc.cells();
    EXPECT_EQ(wprintc(1, 2, 0x14F, 0x151), 0);   // low bytes
    EXPECT_EQ(wprintc(0, 9, 0x4F, 7), 0);        // a control is a character here
    EXPECT_EQ(pc.cell(7, 13), 0x4F51);
    EXPECT_EQ(pc.cell(6, 20), 0x4F07);
    EXPECT_EQ(vpc().bells, 0);
    EXPECT_EQ(pc.wcursor(), "2,3");
    EXPECT_EQ(pc.changed_outside(before, 6, 11, 8, 20), "");

    const auto written = pc.cells();
    // One step outside each edge of the three by ten inside. Such a position returns 5, sets the
    // same error code and writes nothing, rather than being moved to the nearest cell.
    const struct { int r, c; } bad[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 10}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b.r << "," << b.c);
        EXPECT_EQ(wprintc(b.r, b.c, 0x4F, 'x'), 5);
        EXPECT_EQ(_winfo.errno_, 5);
        EXPECT_EQ(pc.cells(), written);
    }
}

// The starting column is half of the spare width, and in these cases an odd spare cell goes to the
// left: 39 - 17 = 22 gives 11, while 40 - 17 = 23 gives 12. Text as wide as the inside starts at
// column 0. One character more is refused with 8 and nothing is written, not even a cut version.
TEST(wcenters, CentresOnTheInsideRow) {
    const struct { int ecol, btype; std::size_t len; int result, wcol; } cases[] = {
        {50, 1, 17, 0, 11},   // inside of 39 columns
        {51, 1, 17, 0, 12},   // 40
        {50, 5, 17, 0, 12},   // no border: 41
        {50, 1, 39, 0, 0},    // exactly as wide
        {51, 1, 1, 0, 20},
        {50, 1, 40, 8, 0},    // one wider
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "ecol " << k.ecol << " type " << k.btype << " len " << k.len);
        window_pc pc;
        ASSERT_NE(wopen(2, 10, 6, k.ecol, k.btype, 0x1F, 0x1E), 0);
        wgotoxy(2, 1);
        const auto before = pc.cells();
        std::string text(k.len, 'c');
        text[0] = '\t';   // controls are characters here
        EXPECT_EQ(wcenters(1, 0x4F, text.c_str()), k.result);
        EXPECT_EQ(_winfo.errno_, k.result);
        EXPECT_EQ(pc.wcursor(), "2,1");
        if (k.result != 0) {
            EXPECT_EQ(pc.cells(), before);
            continue;
        }
        const int row = pc.top() + 1, col = pc.left() + k.wcol;
        // The leading tab must appear as character 09h in the first cell. It is checked by itself,
        // and the text comparison starts one column later.
        EXPECT_EQ(pc.cell(row, col), 0x4F09);
        EXPECT_EQ(pc.row_text(row, col + 1, col + static_cast<int>(k.len) - 1), text.substr(1));
        EXPECT_EQ(pc.changed_outside(before, row, col, row, col + static_cast<int>(k.len) - 1), "");
    }
    window_pc pc;
    ASSERT_NE(wopen(2, 10, 6, 50, 1, 0x1F, 0x1E), 0);
    const auto before = pc.cells();
    // Rows -1 and 3 lie just outside the three inside rows and give 5, the code for a bad
    // position, as distinct from 8 for text that is too wide.
    EXPECT_EQ(wcenters(-1, 0x4F, "x"), 5);
    EXPECT_EQ(wcenters(3, 0x4F, "x"), 5);
    EXPECT_EQ(pc.cells(), before);
}

// With a count of 0 nothing is written, so the call returns the result of the operation before it.
// The failed wgotoxy provides a 5 that could not come from wdupc itself. The line feed at the end
// shows that repeated characters act as controls, just as in wputc.
TEST(wdupc, RepeatsAndWithZeroKeepsTheLastResult) {
    text_pc pc;
    EXPECT_EQ(wgotoxy(9, 9), 5);
    const auto before = pc.cells();
    EXPECT_EQ(wdupc('x', 0), 5);
    EXPECT_EQ(pc.cells(), before);
    EXPECT_EQ(pc.wcursor(), "0,0");
    EXPECT_EQ(wdupc('x', 3), 0);
    EXPECT_EQ(wdupc('\n', 1), 0);
    EXPECT_EQ(pc.in_text(0), "xxx       ");
    EXPECT_EQ(pc.wcursor(), "1,0");
}

// wclreol stops at the end of the cursor's row, while wclreos goes on through the rows below. Both
// start with the cursor's own cell, so from 1,3 only abc is left, and neither moves the cursor.
TEST(wclreos, ClearsToTheEndOfTheInside) {
    const struct { bool line_only; int r, c; const char* rows[3]; } cases[] = {
        {true, 1, 3, {"0123456789", "abc       ", "ABCDEFGHIJ"}},
        {false, 0, 5, {"01234     ", blank, blank}},
        {false, 2, 4, {"0123456789", "abcdefghij", "ABCD      "}},   // the last row: the rest of it
        {false, 0, 0, {blank, blank, blank}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.line_only ? "wclreol " : "wclreos ") << k.r << "," << k.c);
        text_pc pc;
        pc.fill_rows();
        const auto before = pc.cells();
        wgotoxy(k.r, k.c);
        wtextattr(0x4F);
        EXPECT_EQ(k.line_only ? wclreol() : wclreos(), 0);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(pc.in_text(r), k.rows[r]) << "row " << r;
        EXPECT_EQ(pc.attr(6 + k.r, 11 + k.c), 0x4F);   // in the text attribute
        EXPECT_EQ(pc.wcursor(), std::to_string(k.r) + "," + std::to_string(k.c));
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
}

// The attribute passed in is used for this one clearing. Neither the text attribute 4Fh nor the
// window attribute 1Eh may change, or later output and scrolled-in rows would take the wrong
// colour.
TEST(wcclear, BlanksTheInsideInTheGivenAttributeAndHomes) {
    text_pc pc;
    pc.fill_rows();
    const auto before = pc.cells();
    wgotoxy(2, 7);
    wtextattr(0x4F);
    EXPECT_EQ(wcclear(0x70), 0);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(pc.in_text(r), blank);
        EXPECT_EQ(pc.in_attrs(r), "70 70 70 70 70 70 70 70 70 70");
    }
    EXPECT_EQ(pc.wcursor(), "0,0");
    EXPECT_EQ(pc.win().attr, 0x4F);
    EXPECT_EQ(pc.win().wattr, 0x1E);
    EXPECT_EQ(pc.changed_outside_inside(before), "");
}

// Direction 0 moves the rows down and a nonzero value moves them up, 7 as well as 1. A count of 0,
// or one of at least the three rows there are, blanks the whole inside. 257 would become 1 if it
// were cut to a byte and would leave two rows standing. The cursor keeps its place, and the text
// attribute 4Fh must not appear in the blanked rows.
TEST(wscroll, MovesTheInsideAndBlanksInTheWindowAttribute) {
    const struct { int count, direction; const char* rows[3]; } cases[] = {
        {1, 1, {"abcdefghij", "ABCDEFGHIJ", blank}},
        {2, 7, {"ABCDEFGHIJ", blank, blank}},
        {1, 0, {blank, "0123456789", "abcdefghij"}},
        {2, 0, {blank, blank, "0123456789"}},
        {0, 1, {blank, blank, blank}},
        {3, 1, {blank, blank, blank}},
        {10, 1, {blank, blank, blank}},
        {10, 0, {blank, blank, blank}},
        {257, 1, {blank, blank, blank}},   // cut to the rows there are, not to a byte
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << " " << k.direction);
        text_pc pc;
        pc.fill_rows();
        const auto before = pc.cells();
        wgotoxy(1, 6);
        wtextattr(0x4F);
        EXPECT_EQ(wscroll(k.count, k.direction), 0);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(pc.in_text(r), k.rows[r]) << "row " << r;
            EXPECT_EQ(pc.in_attrs(r), blank_attrs) << "row " << r;
        }
        EXPECT_EQ(pc.wcursor(), "1,6");
        EXPECT_EQ(pc.changed_outside_inside(before), "");
    }
}

// A bordered window two rows high or two columns wide has no inside: text output writes
// nothing at all, neither on its border nor around it.
TEST(wputs, WindowWithoutInsideTakesNoText) {
    // The three windows are two rows high, two columns wide, and both at once, so the border uses
    // up all rows, all columns or both.
    const struct { int sr, sc, er, ec, btype; } cases[] = {
        {3, 10, 4, 20, 1}, {3, 10, 8, 11, 0}, {3, 10, 4, 11, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sr << "," << k.sc << "-" << k.er << "," << k.ec);
        window_pc pc;
        ASSERT_NE(wopen(k.sr, k.sc, k.er, k.ec, k.btype, 0x1F, 0x1E), 0);
        const auto before = pc.cells();
        const std::string cursor = pc.cursor();
        // One string takes in plain text, a line feed, a repeat, the three erase sequences, a
        // cursor move, a backspace and a tab, so each path meets the empty inside. Output without
        // a given position succeeds with 0 and does nothing; wprintc and wcenters name a position,
        // which cannot exist here, and return 5.
        EXPECT_EQ(wputs("hello\n\x1b" "D*\x10\x1b" "EW\x1b" "ES\x1b" "EL\x1bR\x01\b\t"), 0);
        EXPECT_EQ(wputc('x'), 0);
        EXPECT_EQ(wputc('\n'), 0);
        EXPECT_EQ(wputc('\b'), 0);
        EXPECT_EQ(wprintf("%s", "text"), 0);
        EXPECT_EQ(wdupc('#', 20), 0);
        EXPECT_EQ(wclreol(), 0);
        EXPECT_EQ(wclreos(), 0);
        EXPECT_EQ(wcclear(0x70), 0);
        EXPECT_EQ(wscroll(1, 1), 0);
        EXPECT_EQ(wscroll(0, 0), 0);
        EXPECT_EQ(wprintc(0, 0, 0x70, 'x'), 5);
        EXPECT_EQ(wcenters(0, 0x70, "x"), 5);
        // A waiting key must still be read and returned when there is no cell to show it in. The
        // comparisons below cover this call too: neither the cells nor the screen cursor may have
        // changed.
        vpc_type("a");
        EXPECT_EQ(wgetc(), 'a');
        EXPECT_EQ(pc.cells(), before);
        EXPECT_EQ(pc.cursor(), cursor);
        EXPECT_EQ(vpc().starved, 0);
    }
}

}  // namespace
}  // namespace vr::test
