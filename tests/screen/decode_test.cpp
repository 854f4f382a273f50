#include "screen/pc/term/decode.h"
#include "tests/screen/events_text.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace vr::test {
namespace {

constexpr int delay_ms = 50;

std::string show(const std::vector<term_event>& events) { return events_text(events.data(), events.size()); }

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

// Reads at the gaps given (ms after the read before), the decoder woken at each deadline
// on the way as the back end wakes it; the last wait runs out at the end.
struct timed_read {
    unsigned gap_ms;
    std::string bytes;
};
std::string decode_timed(const std::vector<timed_read>& reads, bool utf8 = true) {
    key_decoder d{};
    decoder_init(d, utf8, delay_ms);
    std::vector<term_event> out;
    uint64_t t = 0;
    for (const timed_read& r : reads) {
        t += r.gap_ms;
        decoder_timeout(d, std::min(t, decoder_deadline(d)), out);
        decoder_feed(d, reinterpret_cast<const unsigned char*>(r.bytes.data()), r.bytes.size(), t, out);
    }
    decoder_timeout(d, t + 5000, out);
    EXPECT_EQ(d.nheld, 0u) << "bytes still held";
    return show(out);
}

// Feeds each read 10 ms after the one before, well within the wait; an empty read stands
// for a pause in which the wait runs out. The decoder first learns the key strings given.
std::string decode_reads(const std::vector<std::string>& reads, bool utf8 = true,
                         const std::vector<std::pair<const char*, uint16_t>>& keys = {}) {
    key_decoder d{};
    decoder_init(d, utf8, delay_ms);
    for (const auto& [seq, code] : keys) decoder_add(d, seq, code);
    std::vector<term_event> out;
    uint64_t t = 0;
    for (const std::string& r : reads) {
        if (r.empty())
            decoder_timeout(d, t += 1000, out);
        else
            decoder_feed(d, reinterpret_cast<const unsigned char*>(r.data()), r.size(), t += 10, out);
    }
    decoder_timeout(d, t + 1000, out);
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
        {"box line typed", "\xe2\x94\x80", "00C4"},
        {"no code page glyph: dropped", "\xe4\xb8\x80x", "2D78"},
        {"stray continuation byte dropped", "\x80y", "1579"},
        {"focus reports are not keys", "\x1b[I\x1b[Oq", "1071"},
        {"a device report is not a key", "\x1b[?1;2cq", "<a 0 0,0 0> 1071"},
        {"xterm's device attributes, longer than any key", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
         "<a 0 0,0 0>"},
        {"unknown final dropped whole", "\x1b[5;3zq", "1071"},
        {"SGR left click", "\x1b[<0;10;5M\x1b[<0;10;5m", "down0 4,9 up0 4,9"},
        {"SGR right click", "\x1b[<2;1;1M\x1b[<2;1;1m", "down1 0,0 up1 0,0"},
        {"SGR motion, with and without a button", "\x1b[<35;80;25M\x1b[<32;3;4M", "move 24,79 move 3,2"},
        {"SGR middle button ignored", "\x1b[<1;5;5M\x1b[<1;5;5m", ""},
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

// Motion never clicks (a click is Enter), the wheel is Up and Down, and no button the PC
// mouse lacks stands in for one it has.
TEST(decode, MouseButtonsMotionAndWheel) {
    const struct { const char* name; std::string bytes; const char* events; } cases[] = {
        {"SGR motion with no button and no motion bit", "\x1b[<3;5;6M", "move 5,4"},
        {"no button with Shift, Meta, Ctrl, all three, the motion bit, everything",
         "\x1b[<7;1;1M\x1b[<11;2;1M\x1b[<19;3;1M\x1b[<31;4;1M\x1b[<35;5;1M\x1b[<63;6;1M",
         "move 0,0 move 0,1 move 0,2 move 0,3 move 0,4 move 0,5"},
        {"motion between press and release", "\x1b[<0;1;1M\x1b[<3;2;1M\x1b[<0;2;1m",
         "down0 0,0 move 0,1 up0 0,1"},
        {"SGR release of no button: the one down, then nothing",
         "\x1b[<2;1;1M\x1b[<3;1;1m\x1b[<3;1;1m", "down1 0,0 up1 0,0"},
        {"SGR release of no button with none down", "\x1b[<3;4;4m", ""},
        {"modifiers never change the button",
         "\x1b[<18;1;1M\x1b[<22;1;1m\x1b[<8;2;2M\x1b[<28;2;2m\x1b[<19;3;3M",
         "down1 0,0 up1 0,0 down0 1,1 up0 1,1 move 2,2"},
        {"SGR wheel up and down", "\x1b[<64;5;5M\x1b[<65;5;5M", "4800 5000"},
        {"SGR wheel with modifiers", "\x1b[<68;1;1M\x1b[<73;1;1M\x1b[<80;1;1M\x1b[<93;1;1M",
         "4800 5000 4800 5000"},
        {"SGR wheel releases give nothing", "\x1b[<64;1;1M\x1b[<64;1;1m\x1b[<65;1;1m", "4800"},
        {"wheel tilt ignored", "\x1b[<66;1;1M\x1b[<67;1;1M\x1b[<65;1;1M\x1b[<67;1;1m", "5000"},
        {"X10 wheel up and down", "\x1b[M`!!\x1b[Ma!!", "4800 5000"},
        {"X10 wheel with Ctrl and with Shift", "\x1b[Mp!!\x1b[Me!!", "4800 5000"},
        {"SGR extra buttons, pressed, released, moved",
         "\x1b[<128;1;1M\x1b[<128;1;1m\x1b[<129;1;1M\x1b[<129;1;1m"
         "\x1b[<144;1;1M\x1b[<160;2;2M", ""},
        {"X10 extra buttons", "\x1b[M\xa0!!\x1b[M\xa1!!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.events);
    }
}

// A character whose code page 437 code is a control code would act as that key (the note
// as Enter, the left arrow as Esc), so it is not typed at all.
TEST(decode, CharactersWithControlGlyphsAreDropped) {
    const struct { const char* name; std::string bytes; bool utf8; const char* events; } cases[] = {
        {"note, left arrow, inverse bullet in UTF-8", "\xe2\x99\xaa\xe2\x86\x90\xe2\x97\x98x", true,
         "2D78"},
        {"up arrow, pilcrow, house in UTF-8", "\xe2\x86\x91\xc2\xb6\xe2\x8c\x82", true, ""},
        {"pilcrow and section sign in ISO 8859-1", "\xb6\xa7x", false, "2D78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes, c.utf8), c.events);
    }
}

// A paste goes in as typed characters and nothing else, however the reads split it:
// every row is also fed cut in two at every place, and a byte at a time.
TEST(decode, BracketedPasteIsCharactersOnly) {
    const struct { const char* name; std::string bytes; const char* events; } cases[] = {
        {"a line with its newline", "\x1b[200~ab\r\n\x1b[201~", "1E61 3062"},
        {"Tab, DEL and Ctrl-A dropped", "\x1b[200~a\tb\x7f\x01\x1b[201~", "1E61 3062"},
        {"an ESC that begins no marker is dropped alone, a CSI whole", "\x1b[200~\x1bx\x1b[A\x1b[201~",
         "2D78"},
        {"an ESC just before the end marker", "\x1b[200~\x1b\x1b[201~\x1bx", "2D00"},
        {"a marker's start that turns out another CSI", "\x1b[200~\x1b[20x\x1b[201~", ""},
        {"Ctrl-C and Ctrl-\\ as the keyboard protocol sends them act", "\x1b[200~a\x1b[99;5ub\x1b[92;69u\x1b[201~",
         "1E61 2E03 3062 2B1C"},
        {"UTF-8 as typed, control glyphs dropped", "\x1b[200~\xc3\xa9\xe2\x99\xaa\x1b[201~",
         "0082"},
        {"keys after the paste ended", "\x1b[200~x\r\x1b[201~\x1b[A\x1bx\x1b[1;5C\r",
         "2D78 4800 2D00 7400 1C0D"},
        {"a start marker inside a paste changes nothing", "\x1b[200~a\x1b[200~\rb\x1b[201~\r",
         "1E61 3062 1C0D"},
        {"a paste that never ends", "\x1b[200~a\rb\x1b", "1E61 3062"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.events);
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_EQ(decode_reads({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.events);
        }
        std::vector<std::string> bytes;
        for (const char b : c.bytes) bytes.emplace_back(1, b);
        EXPECT_EQ(decode_reads(bytes), c.events) << "a byte at a time";
    }
}

// Inside a paste the Esc wait does not count: what is held waits for its rest, across
// gaps longer than the wait, until the paste's own bound of a second of silence. Then
// the paste is over, what it held is dropped, and keys are keys again.
TEST(decode, PastesAcrossGaps) {
    const struct {
        const char* name;
        std::vector<timed_read> reads;
        bool utf8;
        const char* events;
    } cases[] = {
        {"an end marker split by a gap longer than the Esc wait",
         {{0, "\x1b[200~ab"}, {10, "\x1b[20"}, {200, "1~"}, {10, "\r"}}, true, "1E61 3062 1C0D"},
        {"an end marker that never comes: over after a second",
         {{0, "\x1b[200~a"}, {1200, "\r\x1b[A"}}, true, "1E61 1C0D 4800"},
        {"a start of a marker that is never finished", {{0, "\x1b[200~a\x1b[20"}, {1500, "b\r"}}, true,
         "1E61 3062 1C0D"},
        {"a paste that goes on in pieces, none a second apart",
         {{0, "\x1b[200~a"}, {900, "b\r"}, {900, "\x1b"}, {900, "[201~"}, {10, "\r"}}, true, "1E61 3062 1C0D"},
        {"a UTF-8 character split by a gap", {{0, "\x1b[200~\xc3"}, {200, "\xa9\r\x1b[201~\r"}}, true,
         "0082 1C0D"},
        {"ISO 8859-1 past a gap", {{0, "\x1b[200~\xe9\xb6\r"}, {200, "\x1b[201~\r"}}, false, "0082 1C0D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_timed(c.reads, c.utf8), c.events);
    }
}

// What begins as only a terminal's answer begins is never keys, however slowly it comes
// or whatever gap cuts it: it waits past the Esc wait, up to a second of silence, and is
// then taken as an answer or dropped. An Alt key whose next byte cannot begin an answer
// stays a key.
TEST(decode, AnswersAreNeverKeysHoweverTheyCome) {
    std::vector<timed_read> slow;                 // xterm's attributes, 5 bytes a 100 ms
    const std::string attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    for (std::size_t i = 0; i < attributes.size(); i += 5) slow.push_back({100, attributes.substr(i, 5)});
    const struct { const char* name; std::vector<timed_read> reads; const char* events; } cases[] = {
        {"a palette answer cut by a gap", {{0, "\x1b]4;1;rgb:aa"}, {200, "aa/0000/0000\x1b\\"}}, "<c 1 0,0 AA0000>"},
        {"device attributes cut by a gap", {{0, "\x1b[?62;"}, {300, "c"}}, "<a 0 0,0 0>"},
        {"device attributes five bytes at a time", slow, "<a 0 0,0 0>"},
        {"a version cut by a gap", {{0, "\x1bP>|XTe"}, {300, "rm(379)\x1b\\"}}, "<v 0 0,0 1>"},
        {"the keyboard's flags cut", {{0, "\x1b[?"}, {300, "1u"}}, "<k 0 0,0 1>"},
        {"an answer that stops: dropped after a second, then keys", {{0, "\x1b]4;1;rgb:"}, {1200, "x"}}, "2D78"},
        {"an answer cut by Enter: dropped up to it", {{0, "\x1b]4;1;rgb:aa/\r"}}, "1C0D"},
        {"Alt-] and a letter later", {{0, "\x1b]"}, {300, "a"}}, "1B00 1E61"},
        {"Alt-P and a letter at once", {{0, "\x1bPx"}}, "1900 2D78"},
        {"Alt-[ is still CSI's start, Up", {{0, "\x1b["}, {10, "A"}}, "4800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_timed(c.reads), c.events);
    }
}

// A key string that is the start of a longer one waits for the rest while it may come.
TEST(decode, AKeyStringThatStartsALongerOneWaits) {
    const std::vector<std::pair<const char*, uint16_t>> keys = {
        {"\x1b#", 0x4700}, {"\x1b#1", 0x3B00}};   // a Home and an F1 as some terminal may send them
    const struct { const char* name; std::vector<std::string> reads; const char* events; } cases[] = {
        {"the longer one in two reads", {"\x1b#", "1"}, "3B00"},
        {"the shorter one when the wait runs out", {"\x1b#", "", "1"}, "4700 0231"},
        {"the shorter one when something else follows", {"\x1b#", "x"}, "4700 2D78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_reads(c.reads, true, keys), c.events);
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
        // A report keeps only its kind past what is held: its flags are not read.
        {"a keyboard report past what is held", {"\x1b[?" + digits, "12ux"}, "2D78"},
        {"device attributes past what is held", {"\x1b[?" + digits, ";1cx"}, "<a 0 0,0 0> 2D78"},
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

// A terminal's answer to a query (OSC 4, the palette) is no key, however the reads split
// it and however it ends; Alt-] stays a key.
TEST(decode, StringAnswersAreDroppedWholeAndAltBracketStaysAKey) {
    const struct { const char* name; std::vector<std::string> reads; const char* events; } cases[] = {
        {"ended by ST", {"\x1b]4;1;rgb:cdcd/0000/0000\x1b\\a"}, "<c 1 0,0 CD0000> 1E61"},
        {"ended by BEL", {"\x1b]4;1;rgb:cd/00/00\x07" "a"}, "<c 1 0,0 CD0000> 1E61"},
        {"ended by a lone ESC, then the next", {"\x1b]4;1;rgb:cd/00/00\x1b\x1b]4;2;rgb:0/c/0\x1b" "a"},
         "<c 1 0,0 CD0000> <c 2 0,0 CC00> 1E61"},
        {"split across reads", {"\x1b]4;1;rg", "b:cd/00/00", "\x1b", "\\a"}, "<c 1 0,0 CD0000> 1E61"},
        {"another OSC string", {"\x1b]10;rgb:ff/ff/ff\x1b\\a"}, "1E61"},
        {"a runaway one", {"\x1b]2;" + std::string(200, 'x') + "\x07" "a"}, "1E61"},
        // Past what is held, its middle is gone: it is dropped up to a control byte or the
        // wait's end, read in one piece or in many.
        {"a runaway one cut by Enter", {"\x1b]2;" + std::string(100, 'x') + "\r"}, "1C0D"},
        {"a runaway one cut by Enter, in pieces", {"\x1b]2;" + std::string(100, 'x'), "\r"}, "1C0D"},
        {"a runaway one never ended", {"\x1b]2;" + std::string(100, 'x'), "", "a"}, "1E61"},
        {"Alt-] alone, after the wait", {"\x1b]"}, "1B00"},
        {"Alt-] and a letter typed later", {"\x1b]", "", "a"}, "1B00 1E61"},
        {"Alt-] and Enter at once", {"\x1b]\r"}, "1B00 1C0D"},
        // DCS strings as OSC ones: a version is a reply naming the kind of terminal.
        {"xterm's version", {"\x1bP>|XTerm(379)\x1b\\a"}, "<v 0 0,0 1> 1E61"},
        {"kitty's, split", {"\x1bP>|kit", "ty(0.26.5)\x1b", "\\"}, "<v 0 0,0 2>"},
        {"tmux's", {"\x1bP>|tmux 3.3a\x1b\\"}, "<v 0 0,0 3>"},
        {"one not known", {"\x1bP>|Some Terminal 1.0\x1b\\"}, "<v 0 0,0 0>"},
        {"another DCS string", {"\x1bP1$r0m\x1b\\a"}, "1E61"},
        {"a runaway version", {"\x1bP>|XTerm(" + std::string(100, '9') + ")\x1b\\a"}, "1E61"},
        {"Alt-P alone, after the wait", {"\x1bP"}, "1900"},
        {"Alt-P and a letter typed later", {"\x1bP", "", "a"}, "1900 1E61"},
        // The secondary device attributes: the terminal's type and version.
        {"xterm's type", {"\x1b[>41;379;0c"}, "<s 0 0,0 1>"},
        {"an old xterm's", {"\x1b[>41;120;0c"}, "<s 0 0,0 0>"},
        {"VTE's", {"\x1b[>65;7600;1c"}, "<s 0 0,0 2>"},
        {"GNU screen's", {"\x1b[>83;40900;0c"}, "<s 0 0,0 3>"},
        {"a VT220's", {"\x1b[>1;10;0c"}, "<s 0 0,0 0>"},
        {"garbage in one", {"\x1b[>41;3:9c"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_reads(c.reads), c.events);
    }
}

// A cursor position report is one only while reports are expected: afterwards the same
// bytes are xterm's Shift-F3, and other keys in between stay keys.
TEST(decode, CursorReportsAreRepliesOnlyWhileExpected) {
    key_decoder d{};
    decoder_init(d, true, delay_ms);
    d.positions_expected = 2;
    std::vector<term_event> out;
    const std::string bytes = "\x1b[1;2Ra\x1b[2;10R\x1b[1;2R";
    decoder_feed(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, out);
    decoder_timeout(d, 1000, out);
    EXPECT_EQ(show(out), "<p 0 1,2 0> 1E61 <p 0 2,10 0> 5600");
    EXPECT_EQ(d.positions_expected, 0);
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

// Terminals that speak the keyboard protocol send Esc and the keys it would confuse as
// CSI code ; modifiers u once asked to; each keeps its BIOS code.
TEST(decode, KeyboardProtocolKeys) {
    const struct { const char* name; std::string bytes; const char* events; } cases[] = {
        {"Esc, at once: no wait", "\x1b[27u", "011B"},
        {"Esc with Shift", "\x1b[27;2u", "011B"},
        {"Enter, Ctrl-Enter, Alt-Enter", "\x1b[13u\x1b[13;5u\x1b[13;3u", "1C0D 1C0A 1C00"},
        {"Tab, Shift-Tab, Ctrl-Tab", "\x1b[9u\x1b[9;2u\x1b[9;5u", "0F09 0F00 9400"},
        {"Backspace, Ctrl-, Alt-Backspace", "\x1b[127u\x1b[127;5u\x1b[127;3u", "0E08 0E7F 0E00"},
        {"Ctrl-a and Ctrl-Shift-z", "\x1b[97;5u\x1b[122;6u", "1E01 2C1A"},
        // Ctrl-C, Ctrl-backslash and Ctrl-Z: the codes of their control bytes, with any lock.
        {"Ctrl-c, Ctrl-\\, Ctrl-z", "\x1b[99;5u\x1b[92;5u\x1b[122;5u", "2E03 2B1C 2C1A"},
        {"with Caps Lock and Num Lock", "\x1b[99;69u\x1b[92;133u\x1b[122;197u", "2E03 2B1C 2C1A"},
        {"Ctrl-[ ] ^ _ @", "\x1b[91;5u\x1b[93;5u\x1b[94;5u\x1b[95;5u\x1b[64;5u", "011B 1B1D 071E 0C1F 0300"},
        {"Ctrl with other punctuation gives nothing", "\x1b[46;5u\x1b[49;5u", ""},
        {"Alt-x and Alt-1", "\x1b[120;3u\x1b[49;3u", "2D00 7800"},
        {"Ctrl wins over Alt", "\x1b[97;7u", "1E01"},
        {"Shift-a", "\x1b[97;2u", "1E41"},
        {"Caps Lock and Num Lock bits change nothing", "\x1b[27;65u\x1b[13;129u", "011B 1C0D"},
        {"alternate keys after a colon are not the key", "\x1b[97:65;5u", "1E01"},
        {"the protocol's own keys give nothing", "\x1b[57399u\x1b[57441;2u", ""},
        {"its answer to the query is not a key", "\x1b[?1u", "<k 0 0,0 1>"},
        {"the legacy forms still decode", "\x1b[A\x1b[13~\x1bOP", "4800 3D00 3B00"},
        // Event types, where a terminal sends them: a press and a repeat are the key, a
        // release is none, in every form.
        {"press, repeat and release of b", "\x1b[98;1:1u\x1b[98;1:2u\x1b[98;1:3u", "3062 3062"},
        {"Ctrl-c let go", "\x1b[99;5:3u", ""},
        {"Up and F3 let go", "\x1b[1;1:3A\x1b[13;1:3~", ""},
        {"Up held", "\x1b[1;1:2A\x1b[1;1:2A", "4800 4800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.events);
    }
}

}  // namespace
}  // namespace vr::test
