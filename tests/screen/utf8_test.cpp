/*
 * Checks the UTF-8 decoder and the escaping of text for display with two tables of input and
 * expected result. The decoder cases fix the kind, code point and length reported for the start of
 * a byte string; the display cases fix which text passes through and which is spelled out in
 * escapes. The two differ in strictness: an overlong form decodes to its value, yet is shown as
 * its raw bytes.
 */
#include "screen/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vr::test {
namespace {

constexpr unsigned char e_acute[] = {0xC3, 0xA9};
static_assert(utf8_decode(e_acute, 2).code == U'\u00E9');   // usable in constant tables

TEST(utf8_decode, TellsCompleteIncompleteAndInvalid) {
    const struct {
        const char* name;
        std::string bytes;
        utf8_seq::kind_t kind;
        char32_t code;
        // Bytes used up: 0 for incomplete input, and for invalid input just the broken part, as in
        // E2 94 78, where 2 leaves the x to be decoded next.
        std::size_t len;
    } cases[] = {
        {"ASCII", "A", utf8_seq::complete, U'A', 1},
        {"two bytes", "\xc3\xa9", utf8_seq::complete, U'\u00E9', 2},
        {"three bytes", "\xe2\x94\x80", utf8_seq::complete, U'\u2500', 3},
        {"four bytes", "\xf0\x9f\x98\x80", utf8_seq::complete, U'\U0001F600', 4},
        {"only the first sequence", "\xc3\xa9x", utf8_seq::complete, U'\u00E9', 2},
        {"an overlong form taken at face value", "\xc1\x81", utf8_seq::complete, U'A', 2},
        {"nothing yet", "", utf8_seq::incomplete, 0, 0},
        {"a lead alone", "\xf0", utf8_seq::incomplete, 0, 0},
        {"cut before the last byte", "\xe2\x94", utf8_seq::incomplete, 0, 0},
        {"a stray continuation", "\x80\x80", utf8_seq::invalid, 0, 1},
        {"F8h and up start nothing", "\xf8\x80\x80\x80\x80", utf8_seq::invalid, 0, 1},
        {"broken by ASCII: the byte is kept", "\xe2\x94x", utf8_seq::invalid, 0, 2},
        {"broken by a new lead: the lead is kept", "\xc3\xc3\xa9", utf8_seq::invalid, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const utf8_seq s =
            utf8_decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(static_cast<uint32_t>(s.code), static_cast<uint32_t>(c.code));
        EXPECT_EQ(s.len, c.len);
    }
}

// What may steer a terminal is shown, not sent; printable text stays as it is.
TEST(utf8_visible, ControlsAndBrokenBytesAreShownEscaped) {
    const struct { const char* name; std::string in, out; } cases[] = {
        {"plain and printable UTF-8", "/home/sysop/Fr\xc3\xa9" "d \xe2\x96\x91", "/home/sysop/Fr\xc3\xa9" "d \xe2\x96\x91"},
        {"a title, the alternate screen and hidden text",
         "x\x1b]0;TITLE\x07\x1b[?1049h\x1b[8m", "x\\033]0;TITLE\\007\\033[?1049h\\033[8m"},
        {"newline, tab, DEL", "a\nb\tc\x7f", "a\\012b\\011c\\177"},
        {"a C1 CSI as a byte, and as UTF-8", "\x9b" "31m \xc2\x9b" "31m", "\\x9b31m \\u009b31m"},
        {"an overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
        {"a surrogate, and past the last code point", "\xed\xa0\x80 \xf4\x90\x80\x80",
         "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
        {"cut short at the end", "ok\xe2\x96", "ok\\xe2\\x96"},
        {"a NUL inside", std::string("a\0b", 3), "a\\000b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_visible(c.in), c.out);
    }
}

}  // namespace
}  // namespace vr::test
