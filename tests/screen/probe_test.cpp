#include "screen/pc/term/answers.h"
#include "screen/pc/term/decode.h"
#include "screen/pc/term/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vr::test {
namespace {

constexpr probe_asked utf8_asked{true, 80, U'\u2591', 0, false};
constexpr probe_asked plain_asked{false, 132, U'\u2591', 0, false};
constexpr probe_asked identity_asked{false, 80, U'\u2591', 0, true};
constexpr probe_asked palette_asked{false, 80, U'\u2591', 0xFFFF, false};
constexpr probe_asked some_colours_asked{false, 80, U'\u2591', 1u << 0 | 1u << 4 | 1u << 15, false};

// What the terminal sent, read as the back end reads it: decoded, expecting the batch's
// cursor reports, and the replies gathered. None of it may become a key.
term_found read_answers(const probe_asked& asked, const std::string& bytes) {
    key_decoder d{};
    decoder_init(d, true, 50);
    d.positions_expected = probe_positions_asked(asked);
    std::vector<term_event> events;
    decoder_feed(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, events);
    decoder_timeout(d, 1000, events);
    term_answers got;
    for (const term_event& e : events) {
        EXPECT_EQ(e.kind, term_event::reply);
        probe_gather(got, e);
    }
    return probe_read(asked, got);
}

TEST(probe, TheBatchAsksInOneStringAndEndsWithDeviceAttributes) {
    EXPECT_EQ(probe_queries(utf8_asked),
              "\r\xe2\x96\x91\x1b[6n" "\r\xe2\x96\x91\x1b[2b\x1b[6n"   // the glyph; again, repeated at once
              "\rx\x1b[2b\x1b[6n" "\x1b[Hx\x1b[80b\x1b[6n"   // a letter repeated, then past the row
              "\x1b[?u\x1b[c");
    // Without UTF-8 the glyph is never drawn as such: its width is not asked.
    EXPECT_EQ(probe_queries(plain_asked), "\rx\x1b[2b\x1b[6n\x1b[Hx\x1b[132b\x1b[6n\x1b[?u\x1b[c");
    // The palette after the cursor reports: what a terminal without OSC 4 shows of it
    // moves no cursor that is asked about.
    const std::string q = probe_queries(palette_asked);
    EXPECT_EQ(q.substr(0, q.find("\x1b]")), "\rx\x1b[2b\x1b[6n\x1b[Hx\x1b[80b\x1b[6n");
    EXPECT_EQ(q.substr(q.find("\x1b]")), "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\"
                                        "\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\"
                                        "\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
                                        "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
                                        "\x1b[?u\x1b[c");
    // Only the colours asked for, one a query: alacritty answers none of several in one.
    const std::string some = probe_queries(some_colours_asked);
    EXPECT_EQ(some.substr(some.find("\x1b]")), "\x1b]4;0;?\x1b\\\x1b]4;4;?\x1b\\\x1b]4;15;?\x1b\\\x1b[?u\x1b[c");
    // Who it is, before the keyboard's query and the end.
    const std::string who = probe_queries(identity_asked);
    EXPECT_EQ(who.substr(who.rfind("\x1b[6n") + 4), "\x1b[>q\x1b[>c\x1b[?u\x1b[c");
}

// The version and the secondary device attributes together say who the terminal is; a
// multiplexer in either is one. Garbage, or an answer after the end, says nothing.
TEST(probe, WhoTheTerminalIsComesFromBothAnswers) {
    const std::string reports = "\x1b[1;4R\x1b[2;2R";
    const struct { const char* what; std::string answers; term_kind kind; } cases[] = {
        {"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c", kind_indexed},
        {"kitty: direct, whatever its type says", "\x1bP>|kitty(0.26.5)\x1b\\\x1b[>1;4000;29c", kind_direct},
        {"VTE, which has no version answer", "\x1b[>65;7600;1c", kind_direct},
        {"tmux in front of xterm", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c", kind_multiplexer},
        {"GNU screen", "\x1b[>83;40900;0c", kind_multiplexer},
        {"a terminal that answers neither", "", kind_unknown},
        {"garbage", "\x1bP>|XTerm(" + std::string(80, '9') + ")\x1b\\\x1b[>41;3:9c", kind_unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_answers(identity_asked, reports + c.answers + "\x1b[?62c").kind, c.kind);
    }
    EXPECT_EQ(read_answers(identity_asked, reports + "\x1b[?62c\x1bP>|XTerm(379)\x1b\\").kind, kind_unknown);
}

// Palette answers name their colour; components of 1 to 4 hex digits are scaled to a
// byte; BEL ends an answer as ST does. What is no answer of the form is dropped.
TEST(probe, PaletteAnswersAreColoursByTheirNumber) {
    const term_found f = read_answers(
        palette_asked,
        "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"     // four digits
        "\x1b]4;12;rgb:5c/5c/ff\x07"             // two, and BEL
        "\x1b]4;7;rgb:e/e/e\x1b\\"               // one
        "\x1b]4;3;rgb:fff/800/000\x1b"            // three, and a lone ESC as urxvt ends it
        "\x1b]4;5;rgb:12/34\x1b\\"               // two components: none
        "\x1b]4;16;rgb:00/00/00\x1b\\"           // not one of the sixteen
        "\x1b]4;6;rgb:0g/00/00\x1b\\"            // not hex
        "\x1b]10;rgb:ff/ff/ff\x1b\\"             // another OSC answer
        "\x1b[?62c");
    EXPECT_EQ(f.palette_known, (1u << 1) | (1u << 12) | (1u << 7) | (1u << 3));
    EXPECT_EQ(f.palette[1], 0xCD0000u);
    EXPECT_EQ(f.palette[12], 0x5C5CFFu);
    EXPECT_EQ(f.palette[7], 0xEEEEEEu);
    EXPECT_EQ(f.palette[3], 0xFF8000u);
    EXPECT_TRUE(f.answers_queries);
}

struct found_fields {
    int glyph_width;
    bool rep_glyph, rep_ascii, rep_wraps, keyboard_protocol, answers_queries;
};

// What the terminal answered, as it sends it, and what that says. Every row ends with
// the device attributes answer unless the terminal answers nothing at all.
struct found_case {
    const char* what;
    const probe_asked* asked;
    const char* answers;
    found_fields want;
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
        {"xterm's own answers", &utf8_asked,
         "\x1b[1;2R\x1b[1;4R\x1b[1;4R\x1b[2;2R\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
         {1, true, true, true, false, true}},
        {"nothing at all", &utf8_asked, "", {1, false, false, false, false, false}},
        {"without UTF-8 the first report is the letter's", &plain_asked,
         "\x1b[1;4R\x1b[2;2R\x1b[?62c", {1, false, true, true, false, true}},
        {"without UTF-8, no repeat", &plain_asked,
         "\x1b[1;2R\x1b[1;2R\x1b[?62c", {1, false, false, false, false, true}},
    };
    for (const found_case& c : cases) {
        SCOPED_TRACE(c.what);
        const term_found f = read_answers(*c.asked, c.answers);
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
