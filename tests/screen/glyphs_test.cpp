#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace vr::test {
namespace {

TEST(cp437, EveryGlyphTakesOneCell) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437_unicode[static_cast<std::size_t>(c)])), 1);
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(cp437, GlyphsAreDistinctButForTheBlanks) {
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        if (c == 0x20) continue;
        EXPECT_TRUE(seen.insert(cp437_unicode[static_cast<std::size_t>(c)]).second) << c;
        EXPECT_EQ(cp437_from_unicode(cp437_unicode[static_cast<std::size_t>(c)]), c);
    }
}

TEST(glyphs, AsciiStandInsArePrintableAndLinesLookLikeLines) {
    for (int c = 0; c < 256; ++c) {
        const char a = cp437_ascii[static_cast<std::size_t>(c)];
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
    }
    EXPECT_EQ(cp437_ascii['A'], 'A');
    EXPECT_EQ(cp437_ascii[0x82], 'e');
    EXPECT_EQ(cp437_ascii[0xC4], '-');
    EXPECT_EQ(cp437_ascii[0xBA], '|');
    EXPECT_EQ(cp437_ascii[0xC9], '+');
}

TEST(glyphs, LineDrawingLettersFollowTheShape) {
    const struct { int code; char acs; } cases[] = {
        {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xBF, 'k'},
        {0xBB, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xC3, 't'}, {0xB4, 'u'},
        {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xB0, 'a'}, {0xDB, '0'}, {0x18, '-'},
        {0x19, '.'}, {'A', 0},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_acs(static_cast<uint8_t>(c.code)), c.acs) << c.code;
}

TEST(colours, PcOrderBecomesAnsiOrder) {
    const struct { int attr, ncolours, npairs; short fg, bg; bool bold, blink; } cases[] = {
        {0x1E, 256, 65536, 11, 4, false, false},   // yellow on blue
        {0x7B, 256, 65536, 14, 7, false, false},   // light cyan on light grey
        {0x34, 256, 65536, 1, 6, false, false},    // red on cyan
        {0x1E, 8, 64, 3, 4, true, false},          // 8 colours: intensity is bold
        {0x08, 16, 256, 8, 0, false, false},       // dark grey on black
        {0xCF, 256, 65536, 15, 1, false, true},    // blinking white on red
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.attr << " on " << std::dec << c.ncolours);
        const cell_style s = style_for_attr(c.attr, c.ncolours, c.npairs);
        EXPECT_EQ(s.fg, c.fg);
        EXPECT_EQ(s.bg, c.bg);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.blink, c.blink);
    }
}

TEST(colours, PairsAreDistinctPerColourPairAndFitTheTerminal) {
    const struct { int ncolours, npairs; bool grey_on_black_is_pair0; } cases[] = {
        {256, 65536, false}, {16, 256, false}, {8, 64, true}, {8, 256, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ncolours);
        std::set<std::pair<short, short>> colours;
        std::set<short> pairs;
        for (int a = 0; a < 128; ++a) {
            const cell_style s = style_for_attr(a, c.ncolours, c.npairs);
            EXPECT_LT(s.pair, c.npairs);
            if (colours.insert({s.fg, s.bg}).second) {
                EXPECT_TRUE(pairs.insert(s.pair).second) << a;
            }
            if (!c.grey_on_black_is_pair0) {
                EXPECT_GT(s.pair, 0) << a;
            }
        }
        if (c.grey_on_black_is_pair0) {
            EXPECT_EQ(style_for_attr(0x07, c.ncolours, c.npairs).pair, 0);
        }
    }
}

TEST(colours, WithoutColoursLightBackgroundsAreReversed) {
    const cell_style s = style_for_attr(0x7B, 0, 0);
    EXPECT_TRUE(s.reverse);
    EXPECT_TRUE(s.bold);
    EXPECT_FALSE(style_for_attr(0x07, 0, 0).reverse);
}

}  // namespace
}  // namespace vr::test
