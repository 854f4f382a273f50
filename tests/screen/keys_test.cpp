#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vr::test {
namespace {

// A virtual PC with a mouse found and both uses switched on.
struct mouse_pc : vpc_fixture {
    mouse_pc() {
        msinit();
        mssupport(3);
        vpc_now({vmove(12, 40)});   // the real pointer rests on the centre
    }
};

TEST(getxch, WithoutMouseGivesTheKeyboardsCodes) {
    vpc_fixture pc;
    vpc_script({vpress(0, 12, 40), vrelease(0, 12, 40)});   // no mouse use: ignored
    vpc_script({vkey(key_enter)});
    vpc_script({vkey(key_up)});
    EXPECT_EQ(getxch(), key_enter);
    EXPECT_EQ(getxch(), key_up);
    EXPECT_EQ(vpc().starved, 0);
}

TEST(getxch, ClicksWhileWaitingAreEnterAndEsc) {
    mouse_pc pc;
    vpc_script({vpress(0, 5, 5), vrelease(0, 5, 5)});
    EXPECT_EQ(getxch(), key_enter);
    vpc_script({vpress(1, 12, 40), vrelease(1, 12, 40)});
    EXPECT_EQ(getxch(), key_esc);
    EXPECT_EQ(vpc().starved, 0);
}

TEST(getxch, LeftReleaseBeatsRightAndTheRightOneIsForgotten) {
    mouse_pc pc;
    vpc_script({vpress(0, 12, 40), vpress(1, 12, 40), vrelease(1, 12, 40), vrelease(0, 12, 40)});
    EXPECT_EQ(getxch(), key_enter);
    vpc_script({vkey(bios_code_for_ascii('x'))});
    EXPECT_EQ(getxch(), 0x2D78);            // not the right button's Esc
}

TEST(getxch, ClicksMadeBeforeTheCallAreForgotten) {
    mouse_pc pc;
    vpc_now({vpress(0, 12, 40), vrelease(0, 12, 40), vpress(1, 12, 40), vrelease(1, 12, 40)});
    vpc_script({vkey(bios_code_for_ascii('a'))});
    EXPECT_EQ(getxch(), 0x1E61);
}

TEST(getxch, AWaitingKeyBeatsTheMouse) {
    mouse_pc pc;
    vpc_now({vmove(2, 40), vpress(0, 2, 40), vrelease(0, 2, 40), vkey(bios_code_for_ascii('k'))});
    EXPECT_EQ(getxch(), 0x256B);
    // The pointer is off centre now; the next call centres it again before it looks.
    vpc_script({vkey(key_tab)});
    EXPECT_EQ(getxch(), key_tab);
}

TEST(getxch, LeavingTheCentreZoneGivesArrowsRowsFirst) {
    const struct { int drow, dcol; uint16_t key; } cases[] = {
        {-1, 0, 0}, {-2, 0, key_up},   {1, 0, 0},  {2, 0, key_down}, {0, 3, 0},
        {0, 4, key_right}, {0, -3, 0}, {0, -4, key_left}, {-2, -4, key_up}, {3, 9, key_down},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drow << "," << c.dcol);
        mouse_pc pc;
        vpc_script({vmove(12 + c.drow, 40 + c.dcol)});
        vpc_script({vkey(key_enter)});      // ends the wait when the move gives nothing
        EXPECT_EQ(getxch(), c.key ? c.key : key_enter);
        EXPECT_EQ(vpc().starved, 0);
    }
}

TEST(getxch, MovesCountFromWhereTheRealPointerIs) {
    mouse_pc pc;
    vpc_now({vmove(3, 70)});                // far from the centre on the real screen
    vpc_script({vmove(1, 70)});             // two rows up from there
    EXPECT_EQ(getxch(), key_up);
}

TEST(getxch, SleepsBetweenPassesInsteadOfSpinning) {
    mouse_pc pc;
    vpc_script({vkey(key_esc)}, 5000);      // five seconds of nothing first
    EXPECT_EQ(getxch(), key_esc);
    EXPECT_LT(vpc().presents, 10);          // a handful of waits, not a busy loop
}

// A key, or a click or move with the mouse as keys, within the wait ends it, within a
// tick of its coming; with none the wait ends after its ticks with 0.
TEST(getxchwithin, TheKeyThatComesInTimeOrNone) {
    const struct {
        const char* what;
        bool mouse;
        std::vector<vpc_event> events;
        unsigned after_ms;
        uint16_t key;
        uint64_t min_ms, max_ms;       // the clock's move
    } cases[] = {
        {"a key at 0.5 s", false, {vkey(key_tab)}, 500, key_tab, 500, 555},
        {"a key at once", false, {vkey(key_tab)}, 0, key_tab, 0, 55},
        {"none", false, {}, 0, 0, 1922, 1978},                               // 35 to 36 ticks
        {"a key too late", false, {vkey(key_tab)}, 2100, 0, 1922, 1978},
        {"a click", true, {vpress(0, 12, 40), vrelease(0, 12, 40)}, 300, key_enter, 300, 355},
        {"a right click", true, {vpress(1, 12, 40), vrelease(1, 12, 40)}, 300, key_esc, 300, 355},
        {"a move away", true, {vmove(5, 40)}, 300, key_up, 300, 355},
        {"a click without the mouse as keys", false, {vpress(0, 12, 40), vrelease(0, 12, 40)}, 300, 0, 1922, 1978},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vpc_fixture pc;
        if (c.mouse) {
            msinit();
            mssupport(3);
            vpc_now({vmove(12, 40)});
        }
        if (!c.events.empty()) vpc_script(c.events, c.after_ms);
        const uint64_t t0 = vpc().clock_ms;
        EXPECT_EQ(getxch_within(36), c.key);
        EXPECT_GE(vpc().clock_ms - t0, c.min_ms);
        EXPECT_LE(vpc().clock_ms - t0, c.max_ms);
        EXPECT_EQ(vpc().starved, 0);
    }
}

TEST(getxchwithin, AWaitOverMidnightStillEnds) {
    vpc_fixture pc;
    vpc().clock_ms = 24ull * 3600 * 1000 - 100;   // two ticks before midnight
    EXPECT_EQ(getxch_within(5), 0);
    EXPECT_LT(timer(), 5u);
    EXPECT_GE(timer(), 2u);
}

TEST(capsoff, ClearsOnlyTheCapsLockFlag) {
    vpc_fixture pc;
    pc_kbflags() = 0x43;
    capsoff();
    EXPECT_EQ(pc_kbflags(), 0x03);
}

TEST(capsoff, SwitchesTheKeyboardsOwnCapsLockOff) {
    vpc_fixture pc;
    vpc().caps_lock = true;
    capsoff();
    EXPECT_FALSE(vpc().caps_lock);
}

TEST(timer, CountsTicksSinceMidnight) {
    vpc_fixture pc;
    vpc().clock_ms = 0;
    EXPECT_EQ(timer(), 0u);
    vpc().clock_ms = 3600 * 1000;            // one hour: 65543 ticks
    EXPECT_EQ(timer(), 65543u);
    vpc().clock_ms = 24ull * 3600 * 1000;    // midnight again
    EXPECT_EQ(timer(), 0u);
}

TEST(delay, ZeroReturnsAtOnceEighteenTakesAboutASecond) {
    vpc_fixture pc;
    const uint64_t t0 = vpc().clock_ms;
    delay_(0);
    EXPECT_EQ(vpc().clock_ms, t0);
    const uint32_t start = timer();
    delay_(18);
    EXPECT_EQ(timer() - start, 18u);
    EXPECT_GE(vpc().clock_ms - t0, 934u);    // 17 whole ticks at least
    EXPECT_LE(vpc().clock_ms - t0, 989u);
}

TEST(delay, AWaitOverMidnightStillEnds) {
    vpc_fixture pc;
    vpc().clock_ms = 24ull * 3600 * 1000 - 100;   // two ticks before midnight
    delay_(5);
    EXPECT_LT(timer(), 5u);
    EXPECT_GE(timer(), 2u);
}

TEST(delay, KeysArrivingMeanwhileAreKept) {
    vpc_fixture pc;
    vpc_script({vkey(key_down)}, 100);
    delay_(18);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(bioskey(0), key_down);
}

}  // namespace
}  // namespace vr::test
