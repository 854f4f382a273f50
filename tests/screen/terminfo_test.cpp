#include "screen/pc/term/caps.h"
#include "screen/pc/term/frame.h"
#include "screen/pc/term/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// Descriptions as anyone may put in ~/.terminfo or TERMINFO, compiled by tic here.
constexpr const char* crafted = R"(crafted-plain|a sound entry to compare with,
    cup=\E[%i%p1%d;%p2%dH, cuf=\E[%p1%dC, setaf=\E[3%p1%dm, setab=\E[4%p1%dm, colors#8,
    clear=\E[H\E[2J, am,
crafted-strings|string parameters,
    cup=\E[%p1%s;%p2%sH, cuf=\E[%p1%sC, setaf=\E[3%p1%lm, setab=\E[4%{65}%sm, colors#8,
crafted-ninth|a parameter never passed,
    cup=\E[%p9%d;%p2%dH, cuf=\E[%p3%dC, setaf=\E[3%p1%dm, colors#8,
crafted-underflow|a stack that runs dry,
    cup=\E[%d;%d;%dH, cuf=\E[%p1%d%+%dC, setaf=\E[%+%+%+m, colors#8,
crafted-padding|padding beyond reason,
    cup=\E[%i%p1%d;%p2%dH$<99999999>, clear=\E[H\E[2J$<100000*/>, cuf=\E[%p1%dC$<5000>,
crafted-long|a very long string,
    cup=\E[%i%p1%d;%p2%dH)" "%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d"
                                "%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d%p1%d%p2%d" R"(,
crafted-formatted|string conversions with flags, width and precision,
    cup=\E[%i%p1%10s;%p2%dH, cuf=\E[%p1%:-3sC, setaf=\E[3%p1%dm%p1%.5s, setab=\E[4%p1%:-3dm, colors#8,
crafted-acsc|an empty acsc,
    cup=\E[%i%p1%d;%p2%dH, acsc=, smacs=\E(0, rmacs=\E(B, enacs=,
)";

struct compiled {
    fs::path dir;
    compiled() {
        char tmpl[] = "/tmp/veririre-terminfo-XXXXXX";
        dir = mkdtemp(tmpl);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the source before tic reads it.
        std::ofstream(dir / "crafted.src") << crafted;
        const std::string cmd = "tic -x -o " + (dir / "db").string() + " " + (dir / "crafted.src").string() +
                                " >" + (dir / "tic.log").string() + " 2>&1";
        ok = std::system(cmd.c_str()) == 0;
        setenv("TERMINFO", (dir / "db").c_str(), 1);
    }
    ~compiled() {
        // Also covers an ASSERT that leaves the test with an entry still set up. After a normal
        // pass it follows the loop's own ti_release, so releasing twice must do no harm.
        ti_release();
        unsetenv("TERMINFO");
        fs::remove_all(dir);
    }
    bool ok = false;
};

// A capability that wants a string, or a parameter we never pass, is as good as absent;
// the rest of the entry still serves, and a full frame goes out without a crash.
TEST(terminfo, CraftedEntriesNeverCrashAndUnsoundCapsCountAsAbsent) {
    compiled db;
    ASSERT_TRUE(db.ok) << "tic could not compile the entries";
    const struct { const char* term; bool cup, cuf, setaf; } cases[] = {
        {"crafted-plain", true, true, true},
        {"crafted-strings", false, false, false},
        {"crafted-ninth", false, false, true},
        {"crafted-underflow", true, true, true},
        {"crafted-padding", true, true, false},
        {"crafted-long", true, false, false},
        {"crafted-acsc", true, false, false},
        {"crafted-formatted", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        ASSERT_TRUE(ti_setup(c.term, STDERR_FILENO));
        EXPECT_EQ(!ti_parm("cup", 3, 4).empty(), c.cup);
        EXPECT_EQ(!ti_parm("cuf", 5).empty(), c.cuf);
        EXPECT_EQ(!ti_parm("setaf", 1).empty(), c.setaf);
        for (const bool utf8 : {true, false}) {
            frame_caps caps{};
            std::string enacs;
            caps_read(caps, utf8, c.term, false, false, enacs);
            frame_state f{};
            frame_forget(f);
            uint16_t cells[25 * 80];
            for (int i = 0; i < 25 * 80; ++i) cells[i] = static_cast<uint16_t>(0x1E00 | (0xB0 + i % 40));
            std::string out;
            frame_encode(f, caps, frame_place{25, 80, 0, 0, 25}, cells, 5, 5, out);
            EXPECT_EQ(out.find("$<"), std::string::npos);
        }
        ti_release();
    }
}

// What tiparm would read as a string, with whatever flags, width and precision stand
// before the conversion, or as a parameter not passed, makes a string unsound; the
// numeric codes, constants and operators do not.
TEST(terminfo, OnlyStringsOfNumbersAreFormatted) {
    const struct { const char* s; bool sound; const char* with_7_and_3; } cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", true, "\x1b[8;4H"},
        {"\x1b[%p1%:-3dX", true, "\x1b[7  X"},
        {"%p1%#x|%p1% d|%p1%03d|%p1%5.2d", true, "0x7| 7|007|   07"},
        {"%p1%p2%-%d|%p1%p2%+%d", true, "4|10"},       // without the colon, operators
        {"%{115}%c%'s'%c", true, "ss"},                 // constants, a quoted s among them
        {"100%%s", true, "100%s"},                      // a % as text
        {"%p1%?%p2%t%d%;", true, "7"},
        {"%p1%s", false, ""}, {"%p1%10s", false, ""},   {"%p1%.5s", false, ""},
        {"%p1%:-3s", false, ""}, {"%p1%:+#10.2s", false, ""}, {"%p1% s", false, ""},
        {"%p1%l%d", false, ""}, {"%p3%d", false, ""},   {"%p0%d", false, ""},
        {"%p1%5y", false, ""},                          // a conversion nobody knows
        {"%'s", false, ""}, {"%{12", false, ""},        // constants cut off
        {"%{1%p1%.5s}", false, ""},                     // one that holds more than digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(ti_takes_numbers(c.s, 2), c.sound);
        EXPECT_EQ(ti_format(c.s, 7, 3), c.with_7_and_3);
    }
}

}  // namespace
}  // namespace vr::test
