#include "screen/pc/term/decode.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace vr::test {
namespace {

constexpr int delay_ms = 50;

// Events as text: keys as 4 hex digits, mouse as "move r,c", "down0 r,c", "up1 r,c".
std::string show(const std::vector<term_event>& events) {
    std::string s;
    char b[32];
    for (const term_event& e : events) {
        if (!s.empty()) s += ' ';
        if (e.kind == term_event::key)
            std::snprintf(b, sizeof b, "%04X", e.code);
        else if (e.kind == term_event::mouse_move)
            std::snprintf(b, sizeof b, "move %d,%d", e.row, e.col);
        else
            std::snprintf(b, sizeof b, "%s%d %d,%d", e.down ? "down" : "up", e.button, e.row, e.col);
        s += b;
    }
    return s;
}

// Feeds bytes in one read at t=0, then lets the wait run out.
std::string decode(const std::string& bytes, bool utf8 = true) {
    key_decoder d{};
    decoder_init(d, utf8, delay_ms);
    std::vector<term_event> out;
    decoder_feed(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, out);
    decoder_timeout(d, 1000, out);
    EXPECT_EQ(d.nheld, 0u) << "bytes still held";
    return show(out);
}

TEST(decode, KeysAndMouseReports) {
    const struct { const char* name; std::string bytes; const char* events; } cases[] = {
        {"Enter is CR", "\r", "1C0D"},
        {"LF is Ctrl-Enter, not Enter", "\n", "1C0A"},
        {"Backspace as DEL", "\x7f", "0E08"},
        {"Backspace as BS", "\x08", "0E08"},
        {"Tab", "\t", "0F09"},
        {"Shift-Tab", "\x1b[Z", "0F00"},
        {"letters and digits", "aZ1 ", "1E61 2C5A 0231 3920"},
        {"punctuation", "-=[];'`\\,./", "0C2D 0D3D 1A5B 1B5D 273B 2827 2960 2B5C 332C 342E 352F"},
        {"Ctrl-A and Ctrl-Z", "\x01\x1a", "1E01 2C1A"},
        {"a lone Esc", "\x1b", "011B"},
        {"Esc Esc", "\x1b\x1b", "011B 011B"},
        {"Alt-x, Alt-1", "\x1bx\x1b" "1", "2D00 7800"},
        {"arrows, normal and application", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD",
         "4800 5000 4D00 4B00 4800 5000 4D00 4B00"},
        {"Home in every form", "\x1b[1~\x1b[7~\x1b[H\x1bOH", "4700 4700 4700 4700"},
        {"End in every form", "\x1b[4~\x1b[8~\x1b[F\x1bOF", "4F00 4F00 4F00 4F00"},
        {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "4900 5100 5200 5300"},
        {"F1-F4 by SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "3B00 3C00 3D00 3E00"},
        {"F1-F5 old style", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "3B00 3C00 3D00 3E00 3F00"},
        {"F1-F5 Linux console", "\x1b[[A\x1b[[E", "3B00 3F00"},
        {"F6-F12", "\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "4000 4400 8500 8600"},
        {"Ctrl-Right, Alt-Up, Shift-Left", "\x1b[1;5C\x1b[1;3A\x1b[1;2D", "7400 9800 4B00"},
        {"Shift-F1, Ctrl-F5", "\x1b[1;2P\x1b[15;5~", "5400 6200"},
        {"keypad in application mode", "\x1bOM\x1bOp\x1bOy\x1bOk", "1C0D 0B30 0A39 0D2B"},
        {"e acute typed in UTF-8", "\xc3\xa9", "0082"},
        {"box line and arrow typed", "\xe2\x94\x80\xe2\x86\x91", "00C4 0018"},
        {"no code page glyph: dropped", "\xe4\xb8\x80x", "2D78"},
        {"stray continuation byte dropped", "\x80y", "1579"},
        {"focus reports are not keys", "\x1b[I\x1b[Oq", "1071"},
        {"a device report is not a key", "\x1b[?1;2cq", "1071"},
        {"unknown final dropped whole", "\x1b[5;3zq", "1071"},
        {"SGR left click", "\x1b[<0;10;5M\x1b[<0;10;5m", "down0 4,9 up0 4,9"},
        {"SGR right click", "\x1b[<2;1;1M\x1b[<2;1;1m", "down1 0,0 up1 0,0"},
        {"SGR motion, with and without a button", "\x1b[<35;80;25M\x1b[<32;3;4M", "move 24,79 move 3,2"},
        {"SGR wheel and middle button ignored", "\x1b[<64;5;5M\x1b[<1;5;5M\x1b[<1;5;5m", ""},
        {"SGR with modifiers still clicks", "\x1b[<16;2;2M", "down0 1,1"},
        {"X10 click and bare release", "\x1b[M !!\x1b[M#!!", "down0 0,0 up0 0,0"},
        {"X10 right press then bare release", std::string("\x1b[M\"*+\x1b[M#*+"), "down1 10,9 up1 10,9"},
        {"paste of 20 characters in one read", "abcdefghijklmnopqrst",
         "1E61 3062 2E63 2064 1265 2166 2267 2368 1769 246A 256B 266C 326D 316E 186F 1970 1071 1372 1F73 1474"},
        {"NUL is Ctrl-@", std::string(1, '\0'), "0300"},
        {"Alt-Backspace", "\x1b\x7f", "0E00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.events);
    }
}

TEST(decode, Latin1LocaleTakesBytesAsCodePoints) {
    EXPECT_EQ(decode("\xe9", false), "0082");
}

TEST(decode, ASequenceSplitAcrossReadsIsOneKey) {
    key_decoder d{};
    decoder_init(d, true, delay_ms);
    std::vector<term_event> out;
    const unsigned char a[] = {0x1b, '['}, b[] = {'1', ';', '5'}, c[] = {'C'};
    decoder_feed(d, a, 2, 0, out);
    EXPECT_EQ(decoder_deadline(d), 50u);
    decoder_timeout(d, 49, out);          // not yet: more may come
    decoder_feed(d, b, 3, 30, out);
    decoder_feed(d, c, 1, 60, out);
    EXPECT_EQ(show(out), "7400");
    EXPECT_EQ(decoder_deadline(d), ~uint64_t{0});
}

TEST(decode, EscIsGivenUpAfterTheDelay) {
    key_decoder d{};
    decoder_init(d, true, delay_ms);
    std::vector<term_event> out;
    const unsigned char e[] = {0x1b};
    decoder_feed(d, e, 1, 100, out);
    decoder_timeout(d, 149, out);
    EXPECT_EQ(show(out), "");
    decoder_timeout(d, 150, out);
    EXPECT_EQ(show(out), "011B");
}

TEST(decode, CutSequencesNeverStickOrTurnIntoText) {
    const struct { const char* name; std::string bytes; const char* events; } cases[] = {
        {"ESC [ alone is Alt-[", "\x1b[", "1A00"},
        {"ESC O alone is Alt-O", "\x1bO", "1800"},
        {"a cut mouse report", "\x1b[<0;12;", ""},
        {"a cut CSI key", "\x1b[1;5", ""},
        {"a cut UTF-8 character", "\xc3", ""},
        {"a runaway CSI", "\x1b[" + std::string(40, '1') + "Ax", "2D78"},
        {"a CSI broken by a new ESC", "\x1b[1\x1b[B", "5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.events);
    }
}

// A runaway sequence that comes in several reads, each within the wait, is dropped whole
// as it is from one read: nothing of it turns into typed text.
TEST(decode, RunawaySequencesSplitAcrossReadsAreStillDroppedWhole) {
    const std::string digits(70, '3');
    const struct { const char* name; std::vector<std::string> reads; const char* events; } cases[] = {
        {"parameters past the first read", {"\x1b[6" + digits.substr(0, 31), digits + "Ox"}, "2D78"},
        {"past what is held", {"\x1b[" + digits, digits, "Ax"}, "2D78"},
        {"a mouse report", {"\x1b[<0;" + digits, ";1;1Mx"}, "2D78"},
        {"intermediates past what is held", {"\x1b[" + digits + "  ", "3x"}, "0433 2D78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        key_decoder d{};
        decoder_init(d, true, delay_ms);
        std::vector<term_event> out;
        uint64_t t = 0;
        for (const std::string& r : c.reads)
            decoder_feed(d, reinterpret_cast<const unsigned char*>(r.data()), r.size(), t += 10, out);
        decoder_timeout(d, t + delay_ms, out);
        EXPECT_EQ(show(out), c.events);
        EXPECT_EQ(show(out), decode(std::accumulate(c.reads.begin(), c.reads.end(), std::string())));
    }
}

TEST(decode, TheTerminalsOwnKeyStringsAreLearnt) {
    key_decoder d{};
    decoder_init(d, true, delay_ms);
    decoder_add(d, "\x1b[99q", 0x4700);   // an odd Home, as some terminal may send it
    std::vector<term_event> out;
    const std::string s = "\x1b[99q";
    decoder_feed(d, reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0, out);
    EXPECT_EQ(show(out), "4700");
}

}  // namespace
}  // namespace vr::test
