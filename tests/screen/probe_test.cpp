#include "screen/pc/term/answers.h"
#include "screen/pc/term/probe.h"

#include <gtest/gtest.h>

#include <string>

namespace vr::test {
namespace {

constexpr probe_asked utf8_asked{true, 80, U'\u2591'};
constexpr probe_asked plain_asked{false, 132, U'\u2591'};

TEST(probe, TheBatchAsksInOneStringAndEndsWithDeviceAttributes) {
    EXPECT_EQ(probe_queries(utf8_asked),
              "\r\xe2\x96\x91\x1b[6n" "\x1b[2b\x1b[6n"            // the glyph, then repeated
              "\rx\x1b[2b\x1b[6n" "\x1b[1;1Hx\x1b[80b\x1b[6n"   // a letter repeated, then past the row
              "\x1b[?u\x1b[c");
    // Without UTF-8 the glyph is never drawn as such: its width is not asked.
    EXPECT_EQ(probe_queries(plain_asked), "\rx\x1b[2b\x1b[6n\x1b[1;1Hx\x1b[132b\x1b[6n\x1b[?u\x1b[c");
}

// What the terminal answered, as it sends it, and what that says. Every row ends with
// the device attributes answer unless the terminal answers nothing at all.
struct found_case {
    const char* what;
    const probe_asked* asked;
    const char* answers;
    term_found want;   // glyph_width, rep_glyph, rep_ascii, rep_wraps, keyboard, answers
};

TEST(probe, EachAnswerSetsWhatItsQueryAsked) {
    const found_case cases[] = {
        {"repeats everything, wraps", &utf8_asked,
         "\x1b[1;2R\x1b[1;4R\x1b[1;4R\x1b[2;2R\x1b[?62;22c", {1, true, true, true, false, true}},
        {"the glyph two cells wide, and its repeat", &utf8_asked,
         "\x1b[1;3R\x1b[1;7R\x1b[1;4R\x1b[2;2R\x1b[?62c", {2, true, true, true, false, true}},
        {"the glyph wide, the repeat one glyph short", &utf8_asked,
         "\x1b[1;3R\x1b[1;5R\x1b[1;4R\x1b[2;2R\x1b[?62c", {2, false, true, true, false, true}},
        {"no repeat: the cursor stays after the first", &utf8_asked,
         "\x1b[1;2R\x1b[1;2R\x1b[1;2R\x1b[1;2R\x1b[?1;2c", {1, false, false, false, false, true}},
        {"a repeat that stops at the last column", &utf8_asked,
         "\x1b[1;2R\x1b[1;4R\x1b[1;4R\x1b[1;80R\x1b[?62c", {1, true, true, false, false, true}},
        {"repeats the letter, not the glyph", &utf8_asked,
         "\x1b[1;2R\x1b[1;2R\x1b[1;4R\x1b[2;2R\x1b[?62c", {1, false, true, true, false, true}},
        {"the glyph not drawn at all", &utf8_asked,
         "\x1b[1;1R\x1b[1;1R\x1b[1;4R\x1b[2;2R\x1b[?62c", {0, false, true, true, false, true}},
        {"a wrap seen without a working repeat", &utf8_asked,
         "\x1b[1;2R\x1b[1;4R\x1b[1;2R\x1b[2;2R\x1b[?62c", {1, true, false, false, false, true}},
        {"the keyboard protocol", &utf8_asked,
         "\x1b[1;2R\x1b[1;4R\x1b[1;4R\x1b[2;2R\x1b[?0u\x1b[?62c", {1, true, true, true, true, true}},
        {"only the first report came", &utf8_asked, "\x1b[1;2R\x1b[?62c", {1, false, false, false, false, true}},
        {"device attributes alone", &utf8_asked, "\x1b[?6c", {1, false, false, false, false, true}},
        {"nothing at all", &utf8_asked, "", {1, false, false, false, false, false}},
        {"without UTF-8 the first report is the letter's", &plain_asked,
         "\x1b[1;4R\x1b[2;2R\x1b[?62c", {1, false, true, true, false, true}},
        {"without UTF-8, no repeat", &plain_asked,
         "\x1b[1;2R\x1b[1;2R\x1b[?62c", {1, false, false, false, false, true}},
    };
    for (const found_case& c : cases) {
        SCOPED_TRACE(c.what);
        term_answers got;
        std::string rest;
        const std::string bytes = c.answers;
        scan_answers(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), got, rest);
        EXPECT_EQ(rest, "");
        const term_found f = probe_read(*c.asked, got);
        EXPECT_EQ(f.glyph_width, c.want.glyph_width);
        EXPECT_EQ(f.rep_glyph, c.want.rep_glyph);
        EXPECT_EQ(f.rep_ascii, c.want.rep_ascii);
        EXPECT_EQ(f.rep_wraps, c.want.rep_wraps);
        EXPECT_EQ(f.keyboard_protocol, c.want.keyboard_protocol);
        EXPECT_EQ(f.answers_queries, c.want.answers_queries);
    }
}

}  // namespace
}  // namespace vr::test
