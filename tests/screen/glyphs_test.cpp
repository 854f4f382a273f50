#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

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

}  // namespace
}  // namespace vr::test
