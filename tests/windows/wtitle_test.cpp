#include "window_fixture.h"

#include <string>

namespace vr::test {
namespace {

const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The top border of a single-line window from scol to ecol with `shown` characters of
// the title from column `first`: text and attributes (border 1F, title 4E).
std::pair<std::string, std::string> top_row(int scol, int ecol, int first, int shown) {
    std::string text, attrs;
    for (int c = scol; c <= ecol; ++c) {
        const bool title = c >= first && c < first + shown;
        text += title ? std::string(1, letters[static_cast<std::size_t>(c - first)])
                      : c == scol ? "┌" : c == ecol ? "┐" : "─";
        attrs += std::string(attrs.empty() ? "" : " ") + (title ? "4E" : "1F");
    }
    return {text, attrs};
}

TEST(wtitle, Placement) {
    const struct { int scol, ecol, tpos, len, first, shown; } cases[] = {
        // scol 53, ecol 68: title space from column 54, 14 cells
        {53, 68, 2, 10, 56, 10}, {53, 68, 2, 11, 56, 11}, {53, 68, 2, 12, 55, 12},
        {53, 68, 2, 13, 54, 13}, {53, 68, 2, 14, 54, 14},
        {53, 68, 1, 3, 55, 3},   {53, 68, 1, 11, 55, 11}, {53, 68, 1, 12, 54, 12},
        {53, 68, 3, 10, 57, 10}, {53, 68, 3, 11, 56, 11}, {53, 68, 3, 12, 56, 12},
        {53, 68, 3, 13, 55, 13}, {53, 68, 3, 14, 54, 14},
        {53, 68, 0, 10, 57, 10}, {53, 68, 9, 12, 56, 12},   // any other code is right
        // too long: the first 14 characters from the first cell, whatever the position
        {53, 68, 1, 20, 54, 14}, {53, 68, 2, 20, 54, 14}, {53, 68, 3, 20, 54, 14},
        {10, 70, 2, 39, 21, 39},                             // ends at column 59
        {40, 41, 2, 5, 41, 0},                               // no title space at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scol << "-" << c.ecol << " tpos " << c.tpos
                                        << " len " << c.len);
        window_pc pc;
        ASSERT_NE(wopen(2, c.scol, 6, c.ecol, 0, 0x1F, 0x1E), 0);
        const auto before = pc.cells();
        const std::string title = letters.substr(0, static_cast<std::size_t>(c.len));
        EXPECT_EQ(wtitle(title.c_str(), c.tpos, 0x4E), 0);
        EXPECT_EQ(_winfo.errno_, 0);
        const auto [text, attrs] = top_row(c.scol, c.ecol, c.first, c.shown);
        EXPECT_EQ(pc.row_text(2, c.scol, c.ecol), text);
        EXPECT_EQ(pc.row_attrs(2, c.scol, c.ecol), attrs);
        EXPECT_EQ(pc.changed_outside(before, 2, c.scol + 1, 2, c.ecol - 1), "");
        EXPECT_EQ(pc.win().title, title.c_str());   // the caller's text, not a copy
        EXPECT_EQ(pc.win().tpos, c.tpos);
        EXPECT_EQ(pc.win().tattr, 0x4E);
    }
}

TEST(wtitle, NewTitleWipesTheOldAndNullLeavesThePlainBorder) {
    window_pc pc;
    ASSERT_NE(wopen(2, 53, 6, 68, 0, 0x1F, 0x1E), 0);
    const std::string plain = pc.row_text(2, 53, 68);
    wtitle("ABCDEFGHIJKLMN", 2, 0x4E);
    EXPECT_EQ(wtitle("ABC", 1, 0x4E), 0);
    EXPECT_EQ(pc.row_text(2, 53, 68), top_row(53, 68, 55, 3).first);
    EXPECT_EQ(pc.row_attrs(2, 53, 68), top_row(53, 68, 55, 3).second);

    EXPECT_EQ(wtitle(nullptr, 3, 0x70), 0);
    EXPECT_EQ(pc.row_text(2, 53, 68), plain);
    EXPECT_EQ(pc.row_attrs(2, 53, 68), top_row(53, 68, 0, 0).second);
    EXPECT_EQ(pc.win().title, nullptr);
    EXPECT_EQ(pc.win().tpos, 3);
    EXPECT_EQ(pc.win().tattr, 0x70);

    // Untitled, the border is still drawn again: a cell written over it comes back.
    printc(2, 60, 0x07, 'x');
    printc(6, 53, 0x07, 'x');
    EXPECT_EQ(wtitle(nullptr, 2, 0x4E), 0);
    EXPECT_EQ(pc.row_text(2, 53, 68), plain);
    EXPECT_EQ(pc.row_text(6, 53, 53), "└");
}

TEST(wtitle, EmptyTitleWritesNothingButIsRecorded) {
    window_pc pc;
    ASSERT_NE(wopen(2, 53, 6, 68, 0, 0x1F, 0x1E), 0);
    const auto before = pc.cells();
    EXPECT_EQ(wtitle("", 2, 0x4E), 0);
    EXPECT_EQ(pc.cells(), before);
    EXPECT_NE(pc.win().title, nullptr);
}

TEST(wtitle, WindowWithoutBorderGetsNoTitleDrawn) {
    window_pc pc;
    ASSERT_NE(wopen(2, 53, 6, 68, 5, 0x1F, 0x1E), 0);
    wputs("inside");
    const auto before = pc.cells();
    const char* title = "Title";
    EXPECT_EQ(wtitle(title, 2, 0x4E), 0);
    EXPECT_EQ(wtitle(title, 1, 0x4E), 0);
    EXPECT_EQ(wtitle(nullptr, 1, 0x4E), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(pc.cells(), before);
}

TEST(wtitle, OutOfMemoryWritesNoTitle) {
    window_pc pc;
    ASSERT_NE(wopen(2, 53, 6, 68, 0, 0x1F, 0x1E), 0);
    const auto plain = pc.cells();
    windows_fail_alloc(0);
    EXPECT_EQ(wtitle("Title", 2, 0x4E), 2);
    EXPECT_EQ(_winfo.errno_, 2);
    EXPECT_EQ(pc.cells(), plain);
    EXPECT_EQ(pc.win().title, nullptr);
    EXPECT_EQ(pc.win().tpos, 0);

    // A window with a title has its border drawn again before the copy is made: the old
    // title goes, and the record keeps it.
    const char* old = "Old";
    ASSERT_EQ(wtitle(old, 2, 0x4E), 0);
    windows_fail_alloc(0);
    EXPECT_EQ(wtitle("New", 1, 0x70), 2);
    EXPECT_EQ(pc.cells(), plain);
    EXPECT_EQ(pc.win().title, old);
    EXPECT_EQ(pc.win().tpos, 2);
    EXPECT_EQ(pc.win().tattr, 0x4E);
}

}  // namespace
}  // namespace vr::test
