#include "screen/pc/cp437.h"
#include "screen/pc/term/glyphs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

namespace vr::test {
namespace {

TEST(cp437, EveryGlyphTakesOneCell) {
    // wcwidth judges by LC_CTYPE: in the plain "C" locale it can give -1 for characters beyond
    // ASCII. Without a UTF-8 locale the widths below would mean nothing, so the test stops here.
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
        // Codes 0 and 0x20 are left out as blanks. 0xFF is still checked, so it needs a character
        // of its own.
        if (c == 0x20) continue;
        EXPECT_TRUE(seen.insert(cp437_unicode[static_cast<std::size_t>(c)]).second) << c;
        // The way back works only while no two codes share a character; with a duplicate, one of
        // them would return as the other.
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
    // Single and double lines share a letter: 0xC4 and 0xCD both give q. A code with no
    // line-drawing letter gives 0, as 'A' does.
    const struct { int code; char acs; } cases[] = {
        {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xBF, 'k'},
        {0xBB, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xC3, 't'}, {0xB4, 'u'},
        {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xB0, 'a'}, {0xDB, '0'}, {0x18, '-'},
        {0x19, '.'}, {'A', 0},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_acs(static_cast<uint8_t>(c.code)), c.acs) << c.code;
}

TEST(glyphs, BrightColoursAreColoursWhereTheTerminalHasThem) {
    // The ansi rows show the hints at work: 8 colours alone is not enough, but either vte or
    // colorterm makes it sixteen. For linux neither hint counts.
    const struct { const char* term; int colors; bool vte, colorterm, sixteen; } cases[] = {
        {"xterm", 8, false, false, true},            // xterm's own default: 8 in terminfo
        {"xterm-color", 8, false, false, true},
        {"xterm-256color", 256, false, false, true},
        {"xterm-mono", 0, false, false, false},      // no colours at all
        {"rxvt", 8, false, false, true},
        {"rxvt-unicode", 88, false, false, true},
        {"screen", 8, false, false, true},
        {"screen.linux", 8, false, false, true},
        {"tmux", 8, false, false, true},
        {"ansi", 8, true, false, true},              // a VTE terminal under another name
        {"ansi", 8, false, true, true},              // COLORTERM set
        {"ansi", 8, false, false, false},
        {"mlterm", 8, false, false, true},           // its entry says 8; it has 16
        {"vt220", 0, false, false, false},
        {"linux", 8, false, false, false},           // the console: bold is its bright
        {"linux", 8, true, true, false},             // whatever it was handed down
        {"linux-16color", 16, false, false, true},   // its description says 16
        {"vt100", 16, false, false, true},
        {nullptr, 8, false, false, false},
        {nullptr, 8, true, false, true},             // VTE_VERSION or MLTERM set
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.term ? k.term : "(no TERM)") << " colors " << k.colors
                                        << " vte " << k.vte << " colorterm " << k.colorterm);
        EXPECT_EQ(sixteen_colours(k.term, k.colors, k.vte, k.colorterm), k.sixteen);
    }
}

}  // namespace
}  // namespace vr::test
