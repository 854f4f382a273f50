/*
 * Runs the window input functions against a scripted keyboard and checks what they return, what
 * they echo, where the cursor ends and which code is left in _winfo.errno_. The keys are queued
 * before the call, which then takes them in that order, so a test must script enough of them for
 * the call to finish. Where it matters, vpc_pending shows that passed-over keys were read too. The
 * inside is three rows of ten, small enough for a short line to reach the wrap and the scroll.
 */
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "window_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace vr::test {
namespace {

// A window with an inside of three rows of ten at screen rows 6-8, columns 11-20.
struct input_pc : window_pc {
    input_pc() { wopen(5, 10, 9, 21, 1, 0x1F, 0x1E); }
    ~input_pc() { EXPECT_EQ(vpc().starved, 0); }
};

// Takes whole key codes and queues them in order, so calls can be mixed with vpc_type, which takes
// characters.
void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) vpc_script({vkey(k)});
}

uint16_t key(char c) { return bios_code_for_ascii(static_cast<unsigned char>(c)); }

constexpr const char* blank = "          ";

TEST(wgetc, EchoesPrintableCharactersOnly) {
    // In the raw codes the low byte is the result: 537Fh gives 7Fh and 0300h gives 0, neither of
    // them echoed.
    const struct { uint16_t code; int ch; bool shown; } cases[] = {
        {key('a'), 'a', true},    {key(' '), ' ', true},  {key('~'), '~', true},
        {key_up, 0, false},       {key_enter, 13, false}, {key_backspace, 8, false},
        {key_tab, 9, false},      {key_esc, 27, false},   {0x537F, 0x7F, false},
        {0x00E1, 0xE1, false},    {0x0300, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.code);
        input_pc pc;
        // Dots rather than blanks, so that the echo of a space shows as a change too.
        prints(6, 11, 0x07, "..........");
        const auto before = pc.cells();
        keys({k.code});
        EXPECT_EQ(wgetc(), k.ch);
        EXPECT_EQ(_winfo.errno_, 0);
        if (k.shown) {
            EXPECT_EQ(pc.cell(6, 11), 0x1E00 | k.ch);
            EXPECT_EQ(pc.wcursor(), "0,1");
            EXPECT_EQ(pc.changed_outside(before, 6, 11, 6, 11), "");
        } else {
            EXPECT_EQ(pc.cells(), before);
            EXPECT_EQ(pc.wcursor(), "0,0");
        }
    }
}

TEST(wgets, BackspaceTakesBackTheLastCharacter) {
    input_pc pc;
    keys({key('a'), key('b'), key_backspace, key('c'), key_enter});
    char line[41];
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_STREQ(line, "ac");
    EXPECT_EQ(pc.in_text(0), "ac        ");
    EXPECT_EQ(pc.wcursor(), "1,0");
}

TEST(wgets, BackspaceAtTheStartChangesNothing) {
    input_pc pc;
    const auto before = pc.cells();
    keys({key_backspace, key('x'), key_enter});
    char line[41];
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_STREQ(line, "x");
    EXPECT_EQ(pc.in_text(0), "x         ");
    EXPECT_EQ(pc.changed_outside(before, 6, 11, 6, 11), "");
}

TEST(wgets, BackspaceGoesBackOverARowStart) {
    input_pc pc;
    vpc_type("0123456789");   // the tenth character wraps the cursor to the next row
    // The cursor is at 1,0 and has to return to 0,9, where Z then replaces the 9. Z wraps the
    // cursor once more, so Enter leaves it on row 2, not 1.
    keys({key_backspace});
    vpc_type("Z\r");
    char line[41];
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_STREQ(line, "012345678Z");
    EXPECT_EQ(pc.in_text(0), "012345678Z");
    EXPECT_EQ(pc.in_text(1), blank);
    EXPECT_EQ(pc.wcursor(), "2,0");
}

TEST(wgets, IgnoresEscTabArrowsAndOtherCodes) {
    input_pc pc;
    keys({key_esc, key('k'), key_tab, key_up, key_left, 0x00E1, 0x537F, key('o'), key_enter});
    char line[41];
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_STREQ(line, "ko");
    EXPECT_EQ(pc.in_text(0), "ko        ");
}

TEST(wgets, EnterOnAnEmptyLineGivesAnEmptyString) {
    input_pc pc;
    const auto before = pc.cells();
    keys({key_enter});
    // Starts filled, so an Enter that failed to write the closing zero would show.
    char line[41] = "old";
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(pc.cells(), before);
    EXPECT_EQ(pc.wcursor(), "1,0");
}

TEST(wgets, EnterOnTheLastRowScrolls) {
    input_pc pc;
    // The second newline puts the cursor on the last row, so Enter has to scroll and the first row
    // is lost.
    wputs("top\nmiddle\n");
    vpc_type("hi\r");
    char line[41];
    EXPECT_EQ(wgets(line, sizeof line), 0);
    EXPECT_STREQ(line, "hi");
    EXPECT_EQ(pc.in_text(0), "middle    ");
    EXPECT_EQ(pc.in_text(1), "hi        ");
    EXPECT_EQ(pc.in_text(2), blank);
    EXPECT_EQ(pc.wcursor(), "2,0");
}

TEST(wgets, FullBufferRefusesFurtherKeysSilently) {
    input_pc pc;
    char line[8];
    std::memset(line, '#', sizeof line);
    // The letters abc fill the line and d, e and f are refused; the backspace takes back c, x
    // fills the place and y is refused: abx.
    vpc_type("abcdef");
    keys({key_backspace});
    vpc_type("xy\r");
    EXPECT_EQ(wgets(line, 4), 0);   // room for three characters and the zero
    EXPECT_STREQ(line, "abx");
    // The filler from line[4] on shows that nothing was written past the given size.
    EXPECT_EQ(std::string(line + 4, 4), "####");
    EXPECT_EQ(pc.in_text(0), "abx       ");
    EXPECT_EQ(pc.wcursor(), "1,0");
    EXPECT_EQ(vpc().bells, 0);

    char one[2] = {'#', '#'};
    vpc_type("q\r");
    EXPECT_EQ(wgets(one, 1), 0);    // room for the zero only
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], '#');
    EXPECT_EQ(pc.in_text(1), blank);
}

TEST(wgetchf, TakesOnlyTheAllowedCharactersUpperCased) {
    // Case does not matter to the match: "ab" takes B. The result is upper case whatever was
    // pressed, and Esc gives 0 with code 1.
    const struct { const char* allowed; int dflt; std::vector<uint16_t> presses; int result, err;
                   const char* shown; } cases[] = {
        {"YyNn", 'Y', {key('y')}, 'Y', 0, "Y"},
        {"YyNn", 'Y', {key_enter}, 'Y', 0, "Y"},
        {"YyNn", 'y', {key_enter}, 'Y', 0, "Y"},             // the default upper-cased too
        {"YyNn", 'Y', {key('x'), key_up, key('N')}, 'N', 0, "N"},
        {"YyNn", 'Y', {key('q'), key_esc}, 0, 1, ""},
        {"yn", 0, {key_enter, key('Y')}, 'Y', 0, "Y"},       // no default: Enter is ignored
        {"ab", 0, {key('c'), key('B')}, 'B', 0, "B"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.allowed << " " << k.dflt << " " << k.shown);
        input_pc pc;
        for (uint16_t code : k.presses) vpc_script({vkey(code)});
        EXPECT_EQ(wgetchf(k.allowed, k.dflt), k.result);
        EXPECT_EQ(_winfo.errno_, k.err);
        EXPECT_EQ(vpc_pending(), 0u);
        EXPECT_EQ(pc.in_text(0), (std::string(k.shown) + blank).substr(0, 10));
        EXPECT_EQ(pc.wcursor(), "0," + std::to_string(std::strlen(k.shown)));
    }
}

TEST(wgetchf, EscWithoutTheSettingIsAnOrdinaryKey) {
    input_pc pc;
    // With the setting off Esc is passed over as a key that is not allowed, and the n that follows
    // answers with code 0.
    _winfo.esc = 0;
    keys({key_esc, key('n')});
    EXPECT_EQ(wgetchf("YyNn", 'Y'), 'N');
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(vpc_pending(), 0u);
}

// The cursor starts at column 6 and the answer ends at 9, with a blank after No to cover the c.
// Esc blanks columns 5 to 7, so the c at column 8 stays.
TEST(wgetyn, AnswersAndWhatEachShows) {
    // "Send? abc" with the cursor on the a.
    const struct { int dflt; uint16_t key; int result; const char* shown; int col; } cases[] = {
        {1, key_enter, 'Y', "Send? Yes", 9},
        {1, key('y'), 'Y', "Send? Yes", 9},
        {1, key('n'), 'N', "Send? No ", 9},
        {0, key_enter, 'N', "Send? No ", 9},
        {0, key('Y'), 'Y', "Send? Yes", 9},
        {1, key_esc, 0, "Send?   c", 8},   // three blanks from the cell before the cursor
        {0, key_esc, 0, "Send?   c", 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dflt << " " << std::hex << k.key);
        input_pc pc;
        wputs("Send? abc");
        wgotoxy(0, 6);
        const auto before = pc.cells();
        keys({key('x'), k.key});   // x is no answer: it is passed over
        EXPECT_EQ(wgetyn(k.dflt), k.result);
        EXPECT_EQ(_winfo.errno_, 0);   // also after Esc
        EXPECT_EQ(pc.in_text(0), std::string(k.shown) + " ");
        EXPECT_EQ(pc.wcursor(), "0," + std::to_string(k.col));
        EXPECT_EQ(pc.changed_outside(before, 6, 11, 6, 20), "");
    }
}

}  // namespace
}  // namespace vr::test
