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

}  // namespace
}  // namespace vr::test
