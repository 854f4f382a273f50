#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "window_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vr::test {
namespace {

constexpr int battr = 0x1E, wattr = 0x1B, barattr = 0x71;

using rect = screen_rect;

// The list as it stood at one wait for input.
struct view {
    std::vector<std::string> rows;   // the inside rows as glyphs
    std::string shown;               // the words of the inside, rows separated by "|"
    std::string bar;                 // "row,col text": the cells in the bar attribute
    bool plain = true;               // every other inside cell is in the window attribute
    std::string cursor;              // the window's cursor, inside-relative
    std::vector<uint16_t> screen;
    int shows = 0;                   // the pointer's show count
    uint32_t ticks = 0;
};

// A fresh machine over the patterned background, optionally with the mouse switched on
// as the program does it. Every wait for input is recorded; a test that leaves a wait
// unanswered or an answer unused fails.
struct pick_pc : window_pc {
    std::vector<view> seen;

    explicit pick_pc(bool mouse = false) {
        if (mouse) {
            msinit();
            mssupport(3);
        }
        vpc().on_wait = [this] { seen.push_back(look()); };
    }
    ~pick_pc() {
        EXPECT_EQ(vpc().starved, 0);
        EXPECT_EQ(vpc_pending(), 0u);
        vpc().on_wait = nullptr;
    }

    static view look() {
        view v;
        v.screen = cells();
        v.shows = pc_mouse().show_count;
        v.ticks = timer();
        if (_winfo.total == 0) return v;
        v.cursor = wcursor();
        const int height = win().erow - win().border - top() + 1;
        int bar_row = -1, bar_col = -1;
        std::string bar_text;
        for (int r = 0; r < height; ++r) {
            const std::string text = in_text(r);
            v.rows.push_back(text);
            std::string words;
            std::size_t i = 0;
            while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
                const std::size_t end = text.find(' ', i);
                if (!words.empty()) words += ' ';
                words += text.substr(i, end - i);
                i = end;
            }
            v.shown += (r > 0 ? "|" : "") + words;
            for (int c = left(); c <= right(); ++c) {
                const int a = attr(top() + r, c);
                if (a == barattr) {
                    if (bar_row < 0) {
                        bar_row = r;
                        bar_col = c - left();
                    }
                    bar_text += row_text(top() + r, c, c);
                } else if (a != wattr) {
                    v.plain = false;
                }
            }
        }
        if (bar_row >= 0) {
            v.bar = std::to_string(bar_row) + "," + std::to_string(bar_col) + " " + bar_text;
        }
        return v;
    }

    // Runs the list over r; whatever the outcome, its window is gone again and the screen
    // is exactly as before.
    int pick(rect r, const std::vector<std::string>& strings, int start = 0,
             void (*open)() = nullptr, int btype = 0) {
        std::vector<const char*> table;
        for (const std::string& s : strings) table.push_back(s.c_str());
        table.push_back(nullptr);
        const auto before = cells();
        const int total = _winfo.total;
        const int result = wpickstr(r.srow, r.scol, r.erow, r.ecol, btype, battr, wattr, barattr,
                                    table.data(), start, open);
        EXPECT_EQ(differs_outside(before, cells()), "") << "the screen was not put back";
        EXPECT_EQ(_winfo.total, total);
        return result;
    }
};

uint16_t at(const view& v, int row, int col) {
    return v.screen[static_cast<std::size_t>(row * pc_cols + col)];
}
uint16_t key(char c) { return bios_code_for_ascii(static_cast<unsigned char>(c)); }

std::vector<std::string> numbered(const char* prefix, int n, int digits) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) {
        std::string num = std::to_string(i);
        v.push_back(prefix + std::string(static_cast<std::size_t>(digits) - num.size(), '0') + num);
    }
    return v;
}

const std::vector<std::string> to_whom = {"Security level", "Specific user", "New users",
                                          "All users",      "User number",   "Caller online",
                                          "File list"};
const std::vector<std::string> access = {"Public", "Private"};
const std::vector<std::string> ten = numbered("s", 10, 1);      // s0 .. s9
const std::vector<std::string> twenty = numbered("s", 20, 2);   // s00 .. s19

// The dialog's pick window: an inside of 14 columns by 7 rows at rows 7-13, columns 54-67.
constexpr rect dialog{6, 53, 14, 68};
// Two inside rows of 14 at rows 7-8: room for "Public" and "Private", or for six of ten
// strings in three columns.
constexpr rect two_rows{6, 53, 9, 68};
// Twenty strings in one column of seven rows, as wide as the strings: columns 53-57.
constexpr rect narrow{6, 53, 14, -1};

// ---- layout ---------------------------------------------------------------------------

TEST(wpickstr, LayoutOfItemsGapsAndMargin) {
    // The fill character is a dot here, so that the columns the items leave alone
    // (gaps, margin and the rest at the right) show apart from the blanks that pad an
    // item or stand for a slot after the last string.
    const struct {
        const char* name;
        std::vector<std::string> strings;
        rect r;
        int btype;
        bool mouse;
        int ecol;                    // the window's right column as drawn
        bool arrows;
        std::vector<std::string> rows;
        const char* bar;
    } cases[] = {
        {"seven, the longest as wide as the inside", to_whom, dialog, 0, true, 68, true,
         {"Security level", "Specific user ", "New users     ", "All users     ",
          "User number   ", "Caller online ", "File list     "},
         "0,0 Security level"},
        {"Public and Private", access, two_rows, 0, true, 68, true,
         {"...Public ....", "...Private...."}, "0,3 Public "},
        {"no arrows without mouse support", access, two_rows, 0, false, 68, false,
         {"...Public ....", "...Private...."}, "0,3 Public "},
        {"three columns", {"aa", "bb", "cc"}, {6, 53, 8, 68}, 0, true, 68, false,   // one row
         {"..aa..bb..cc.."}, "0,2 aa"},
        {"four columns, a row with blank slots", {"a", "b", "c", "d", "e"}, two_rows, 0, false, 68,
         false, {"..a..b..c..d..", "..e.. .. .. .."}, "0,2 a"},
        {"a margin", {"aa", "b", "cc", "dd", "ee"}, {6, 53, 9, 70}, 0, false, 70, false,
         {"...aa..b ..cc...", "...dd..ee..  ..."}, "0,3 aa"},
        {"ecol -1 with a border", {"Alpha", "Be"}, {6, 53, 9, -1}, 0, false, 59, false,
         {"Alpha", "Be   "}, "0,0 Alpha"},
        {"ecol -1 without a border", {"Alpha", "Be"}, {6, 53, 9, -1}, 5, true, 57, false,
         {"Alpha", "Be   ", "     ", "     "}, "0,0 Alpha"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(k.mouse);
        _winfo.fillch = '.';
        const auto before = pc.cells();
        vpc_script({vkey(key_esc)});
        EXPECT_EQ(pc.pick(k.r, k.strings, 0, nullptr, k.btype), -1);
        ASSERT_EQ(pc.seen.size(), 1u);
        const view& v = pc.seen[0];
        EXPECT_EQ(v.rows, k.rows);
        EXPECT_EQ(v.bar, k.bar);
        EXPECT_TRUE(v.plain);
        const rect drawn{k.r.srow, k.r.scol, k.r.erow, k.ecol};
        EXPECT_EQ(differs_outside(before, v.screen, drawn), "");
        if (k.btype != 5) {
            for (int row = k.r.srow + 1; row < k.r.erow; ++row) {
                SCOPED_TRACE(row);
                const int ch = k.arrows && row == k.r.srow + 1   ? 0x18
                               : k.arrows && row == k.r.erow - 1 ? 0x19
                                                                 : 0xB3;
                EXPECT_EQ(at(v, row, k.ecol), battr << 8 | ch);
            }
        }
    }
}

TEST(wpickstr, BarCarriesTheWindowCursorToItsFirstCell) {
    pick_pc pc;
    vpc_script({vkey(key_down)});
    vpc_script({vkey(key_enter)});
    EXPECT_EQ(pc.pick(two_rows, access), 1);
    ASSERT_EQ(pc.seen.size(), 2u);
    EXPECT_EQ(pc.seen[0].cursor, "0,3");
    EXPECT_EQ(pc.seen[1].cursor, "1,3");
    EXPECT_EQ(pc.seen[1].bar, "1,3 Private");
}

// ---- refusals -------------------------------------------------------------------------

int open_calls = 0;
int shows_in_open = 0;
void count_open() {
    ++open_calls;
    shows_in_open = pc_mouse().show_count;
}

TEST(wpickstr, RefusesWithoutOpeningAWindow) {
    const struct {
        const char* name;
        std::vector<std::string> strings;
        rect r;
        int err;
    } cases[] = {
        {"a string one wider than the inside", {"Public", "fifteen columns"}, dialog, 8},
        {"a table without strings", {}, dialog, 8},
        {"no inside rows", access, {6, 53, 7, 68}, 5},
        {"no inside columns", access, {6, 53, 14, 54}, 8},
        {"no inside columns, the strings empty", {"", ""}, {6, 53, 14, 54}, 8},
        {"neither inside rows nor columns", access, {6, 53, 7, 54}, 8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        open_calls = 0;
        EXPECT_EQ(pc.pick(k.r, k.strings, 0, count_open), -1);
        EXPECT_EQ(_winfo.errno_, k.err);
        EXPECT_EQ(_winfo.handle, 0);   // no window, not even for a moment
        EXPECT_EQ(open_calls, 0);
        EXPECT_TRUE(pc.seen.empty());
        // The pointer was not touched: still hidden, its text cursor never defined.
        EXPECT_EQ(pc_mouse().show_count, -1);
        EXPECT_EQ(pc_mouse().cursor_mask, 0);
    }
}

TEST(wpickstr, FailedOpenShowsThePointerAgain) {
    const struct {
        const char* name;
        rect r;
        int btype;
        bool no_memory;
        int err;
    } cases[] = {
        {"border type 6", two_rows, 6, false, 9},
        {"border type -1", two_rows, -1, false, 9},
        {"no memory", two_rows, 0, true, 2},
        {"off the screen", {22, 53, 25, 68}, 0, false, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        open_calls = 0;
        if (k.no_memory) windows_fail_alloc(0);
        EXPECT_EQ(pc.pick(k.r, access, 0, count_open, k.btype), -1);
        EXPECT_EQ(_winfo.errno_, k.err);
        EXPECT_EQ(open_calls, 0);
        EXPECT_TRUE(pc.seen.empty());
        EXPECT_EQ(pc_mouse().show_count, -1);
        // A later list still shows the pointer while it waits.
        vpc_script({vkey(key_enter)});
        EXPECT_EQ(pc.pick(two_rows, access), 0);
        ASSERT_EQ(pc.seen.size(), 1u);
        EXPECT_EQ(pc.seen[0].shows, 0);
        EXPECT_EQ(pc_mouse().show_count, -1);
    }
}

// ---- keys -----------------------------------------------------------------------------

struct step {
    uint16_t key;        // 0 for the list as it opens
    std::string shown, bar;
};

struct keys_case {
    const char* name;
    std::vector<std::string> strings;
    rect r;
    int start;
    std::vector<step> steps;
    int result;          // of the Enter that follows the steps
};

// Each case with the keyboard alone and with the mouse switched on (keys then pass the
// mouse poll first, and every drawing step hides and shows the pointer).
void run_keys(const keys_case& k) {
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(testing::Message() << k.name << (mouse ? ", with the mouse" : ""));
        pick_pc pc(mouse);
        for (std::size_t i = 1; i < k.steps.size(); ++i) vpc_script({vkey(k.steps[i].key)});
        vpc_script({vkey(key_enter)});
        EXPECT_EQ(pc.pick(k.r, k.strings, k.start), k.result);
        EXPECT_EQ(_winfo.errno_, 0);
        ASSERT_EQ(pc.seen.size(), k.steps.size());
        for (std::size_t i = 0; i < k.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "after key " << i << " (" << std::hex
                                            << k.steps[i].key << ")");
            EXPECT_EQ(pc.seen[i].shown, k.steps[i].shown);
            EXPECT_EQ(pc.seen[i].bar, k.steps[i].bar);
            EXPECT_TRUE(pc.seen[i].plain);
            EXPECT_EQ(pc.seen[i].shows, mouse ? 0 : -1);
        }
    }
}

const std::string top10 = "s0 s1 s2|s3 s4 s5", mid10 = "s3 s4 s5|s6 s7 s8", end10 = "s6 s7 s8|s9";
const std::string top20 = "s00|s01|s02|s03|s04|s05|s06", end20 = "s13|s14|s15|s16|s17|s18|s19";

TEST(wpickstr, StartChoosesThePageAndTheBar) {
    const std::vector<std::string> three = {"s0", "s1", "s2"};
    const keys_case cases[] = {
        {"start 10 of twenty", twenty, narrow, 10,
         {{0, "s10|s11|s12|s13|s14|s15|s16", "0,0 s10"}}, 10},
        {"start 18 of twenty: the last page", twenty, narrow, 18, {{0, end20, "5,0 s18"}}, 18},
        {"start 19 of twenty", twenty, narrow, 19, {{0, end20, "6,0 s19"}}, 19},
        {"start 5 of ten", ten, two_rows, 5, {{0, top10, "1,10 s5"}}, 5},
        {"start 7 of ten", ten, two_rows, 7, {{0, end10, "0,6 s7"}}, 7},
        {"start 5 of three", three, {6, 53, 10, -1}, 5, {{0, "s0|s1|s2", "0,0 s0"}}, 0},
        {"start 3 of three", three, {6, 53, 10, -1}, 3, {{0, "s0|s1|s2", "0,0 s0"}}, 0},
        {"start -1", ten, two_rows, -1, {{0, top10, "0,2 s0"}}, 0},
    };
    for (const auto& k : cases) run_keys(k);
}

TEST(wpickstr, MoreStringsThanA16BitCountHolds) {
    const std::vector<std::string> many = numbered("s", 40000, 5);   // s00000 .. s39999
    const std::string first = "s00000|s00001|s00002|s00003|s00004|s00005|s00006";
    const std::string last = "s39993|s39994|s39995|s39996|s39997|s39998|s39999";
    const keys_case cases[] = {
        {"End, then back", many, narrow, 0,
         {{0, first, "0,0 s00000"},
          {key_end, last, "6,0 s39999"},
          {key_up, last, "5,0 s39998"},
          {key_pgup, "s39986|s39987|s39988|s39989|s39990|s39991|s39992", "5,0 s39991"},
          {key_home, first, "0,0 s00000"},
          {key_end, last, "6,0 s39999"}},
         39999},
        {"starting beyond 32,767", many, narrow, 35000,
         {{0, "s35000|s35001|s35002|s35003|s35004|s35005|s35006", "0,0 s35000"}}, 35000},
    };
    for (const auto& k : cases) run_keys(k);
}

TEST(wpickstr, NothingWraps) {
    const std::string all = "Security level|Specific user|New users|All users|User number|"
                            "Caller online|File list";
    run_keys({"seven strings in seven rows", to_whom, dialog, 0,
              {{0, all, "0,0 Security level"},
               {key_up, all, "0,0 Security level"},
               {key_left, all, "0,0 Security level"},
               {key_end, all, "6,0 File list     "},
               {key_down, all, "6,0 File list     "},
               {key_right, all, "6,0 File list     "},
               {key_pgdn, all, "6,0 File list     "}},
              6});
}

TEST(wpickstr, PagingKeepsTheBarsPlaceOnThePage) {
    const keys_case cases[] = {
        {"ten strings in pages of six", ten, two_rows, 5,
         {{0, top10, "1,10 s5"},
          {key_pgdn, end10, "0,10 s8"},   // the last page is full: it begins at s6
          {key_pgdn, end10, "0,10 s8"},
          {key_pgup, top10, "0,10 s2"},
          {key_pgup, top10, "0,10 s2"}},
         2},
        {"twenty strings in pages of seven", twenty, narrow, 2,
         {{0, top20, "2,0 s02"},
          {key_pgdn, "s07|s08|s09|s10|s11|s12|s13", "2,0 s09"},
          {key_pgdn, end20, "2,0 s15"},
          {key_pgup, "s06|s07|s08|s09|s10|s11|s12", "2,0 s08"},
          {key_pgup, top20, "2,0 s02"}},
         2},
        // A whole page on would pass the last string; the last page ends on it and the
        // bar, keeping its place, lands exactly on it.
        {"PgDn onto the last string, three columns", ten, two_rows, 3,
         {{0, top10, "1,2 s3"},
          {key_pgdn, end10, "1,2 s9"},
          {key_pgdn, end10, "1,2 s9"}},
         9},
        {"PgDn onto the last string, one column", twenty, narrow, 6,
         {{0, top20, "6,0 s06"},
          {key_pgdn, "s07|s08|s09|s10|s11|s12|s13", "6,0 s13"},
          {key_pgdn, end20, "6,0 s19"},
          {key_pgdn, end20, "6,0 s19"}},
         19},
    };
    for (const auto& k : cases) run_keys(k);
}

TEST(wpickstr, HomeAndEndMoveOnlyTheBarWhenTheirStringIsShown) {
    run_keys({"twenty strings", twenty, narrow, 15,
              {{0, end20, "2,0 s15"},
               {key_end, end20, "6,0 s19"},
               {key_end, end20, "6,0 s19"},
               {key_home, top20, "0,0 s00"},
               {key_down, top20, "1,0 s01"},
               {key_down, top20, "2,0 s02"},
               {key_home, top20, "0,0 s00"},
               {key_end, end20, "6,0 s19"}},
              19});
}

TEST(wpickstr, ArrowsScrollOneRowAtThePageEdges) {
    const keys_case cases[] = {
        {"Left on a page's first string takes the last of the row above", ten, two_rows, 6,
         {{0, end10, "0,2 s6"}, {key_left, mid10, "0,10 s5"}, {key_left, mid10, "0,6 s4"}}, 4},
        {"Right on a page's last string takes the first of the row below", ten, two_rows, 5,
         {{0, top10, "1,10 s5"}, {key_right, mid10, "1,2 s6"}}, 6},
        {"Up on the top row scrolls, the bar keeping its place", ten, two_rows, 7,
         {{0, end10, "0,6 s7"},
          {key_up, mid10, "0,6 s4"},
          {key_up, top10, "0,6 s1"},
          {key_up, top10, "0,6 s1"}},
         1},
        {"Down into a shorter last row shows it and leaves the bar", ten, two_rows, 4,
         {{0, top10, "1,6 s4"},
          {key_down, mid10, "1,6 s7"},
          {key_down, end10, "0,6 s7"},
          {key_down, end10, "0,6 s7"}},
         7},
        {"Down and Up in one column", twenty, narrow, 6,
         {{0, top20, "6,0 s06"},
          {key_down, "s01|s02|s03|s04|s05|s06|s07", "6,0 s07"},
          {key_up, "s01|s02|s03|s04|s05|s06|s07", "5,0 s06"},
          {key_right, "s01|s02|s03|s04|s05|s06|s07", "6,0 s07"},
          {key_right, "s02|s03|s04|s05|s06|s07|s08", "6,0 s08"}},
         8},
    };
    for (const auto& k : cases) run_keys(k);
}

TEST(wpickstr, FirstCharacterSearch) {
    const std::vector<std::string> fruit = {"apple", "banana", "cherry", "avocado", "blueberry"};
    const std::string fruits = "apple|banana|cherry|avocado|blueberry";
    const std::vector<std::string> letters = {"a0", "b1", "c2", "d3", "e4",
                                              "f5", "g6", "h7", "i8", "j9"};
    const keys_case cases[] = {
        {"Public and Private", access, two_rows, 0,
         {{0, "Public|Private", "0,3 Public "},
          {key('p'), "Public|Private", "1,3 Private"},
          {key('P'), "Public|Private", "0,3 Public "},
          {key('x'), "Public|Private", "0,3 Public "}},
         0},
        {"a single string is never its own match", {"pear"}, two_rows, 0,
         {{0, "pear|", "0,2 pear"}, {key('p'), "pear|", "0,2 pear"}}, 0},
        {"after the current string, then round from the first", fruit, {6, 53, 12, 68}, 0,
         {{0, fruits, "0,2 apple    "},
          {key('b'), fruits, "1,2 banana   "},
          {key('B'), fruits, "4,2 blueberry"},
          {key('b'), fruits, "1,2 banana   "},
          {key('a'), fruits, "3,2 avocado  "},
          {key('a'), fruits, "0,2 apple    "}},
         0},
        {"a string on another page", letters, two_rows, 0,
         {{0, "a0 b1 c2|d3 e4 f5", "0,2 a0"},
          {key('h'), "g6 h7 i8|j9", "0,6 h7"},
          {key('e'), "d3 e4 f5|g6 h7 i8", "0,6 e4"},
          {key('a'), "a0 b1 c2|d3 e4 f5", "0,2 a0"}},
         0},
        {"characters from 128 compare as they are", {"x", "\x90t", "\x82t"}, two_rows, 0,
         {{0, "x Ét ét|", "0,2 x "},
          {0x0082, "x Ét ét|", "0,10 ét"},
          {0x0090, "x Ét ét|", "0,6 Ét"}},
         1},
    };
    for (const auto& k : cases) run_keys(k);
}

TEST(wpickstr, KeysWithoutACharacterDoNothing) {
    // F1, F10, F12, Insert, Delete, Shift-Tab, Alt-X, Ctrl-Home, Ctrl-PgDn.
    std::vector<step> steps = {{0, top10, "1,6 s4"}};
    for (const uint16_t code :
         {0x3B00, 0x4400, 0x8600, 0x5200, 0x5300, 0x0F00, 0x2D00, 0x7700, 0x7600}) {
        steps.push_back({code, top10, "1,6 s4"});
    }
    run_keys({"ten strings", ten, two_rows, 4, steps, 4});
}

// ---- leaving --------------------------------------------------------------------------

TEST(wpickstr, EscAndARightClickCancel) {
    const struct {
        const char* name;
        bool mouse;
        std::vector<vpc_event> events;
    } cases[] = {
        {"Esc", false, {vkey(key_esc)}},
        {"Esc with the mouse", true, {vkey(key_esc)}},
        {"a right click on a string", true, {vpress(1, 8, 57), vrelease(1, 8, 57)}},
        {"a right click beside the window", true, {vpress(1, 20, 5), vrelease(1, 20, 5)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(k.mouse);
        vpc_script({vkey(key_down)});
        if (k.events.size() == 1) {
            vpc_script({k.events[0]});
        } else {
            vpc_script({k.events[0], k.events[1]});
        }
        EXPECT_EQ(pc.pick(two_rows, access), -1);
        EXPECT_EQ(_winfo.errno_, 1);
        EXPECT_EQ(pc.seen.size(), 2u);
    }
}

TEST(wpickstr, LeftClickPicksTheStringUnderIt) {
    // The margin layout, inside columns 54-69, on its last page (strings 3 to 7): items
    // at screen columns 57, 61 and 65 of rows 7 and 8, the slot after "h" blank, the
    // arrows at (7, 70) and (8, 70). "d" and "h" are one character of two. Each click
    // holds the button a while; the bar starts on "h" (7), which Enter returns after a
    // click that picks nothing.
    const std::vector<std::string> strings = {"aa", "bb", "cc", "d", "ee", "ff", "gg", "h"};
    const struct {
        const char* name;
        int row, col;
        bool picks;
        int result;
    } cases[] = {
        {"first cell", 7, 57, true, 3},          {"a blank tail", 7, 58, true, 3},
        {"second column", 7, 61, true, 4},       {"its last cell", 7, 62, true, 4},
        {"third column", 7, 66, true, 5},        {"second row", 8, 57, true, 6},
        {"the bar's own tail", 8, 62, true, 7},
        {"the margin", 7, 54, false, 7},         {"before the first item", 7, 56, false, 7},
        {"a gap", 7, 59, false, 7},              {"another gap", 7, 64, false, 7},
        {"right of the last column", 7, 67, false, 7},
        {"the last inside column", 8, 69, false, 7},
        {"a blank slot", 8, 65, false, 7},       {"the blank slot's end", 8, 66, false, 7},
        {"the top border", 6, 57, false, 7},     {"the bottom border", 9, 61, false, 7},
        {"the left border beside the up arrow", 7, 53, false, 7},
        {"a corner", 9, 70, false, 7},           {"the top right corner", 6, 70, false, 7},
        {"beside the window", 7, 72, false, 7},
        {"the down arrow, nothing below", 8, 70, false, 7},
        {"the up arrow scrolls instead", 7, 70, false, 4},   // a row up, the current string too
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        vpc_script({vpress(0, k.row, k.col)});
        vpc_script({vrelease(0, k.row, k.col)}, 200);
        if (!k.picks) vpc_script({vkey(key_enter)}, 1000);
        EXPECT_EQ(pc.pick({6, 53, 9, 70}, strings, 7), k.result);
        EXPECT_EQ(_winfo.errno_, 0);
        ASSERT_FALSE(pc.seen.empty());
        EXPECT_EQ(pc.seen[0].shown, "d ee ff|gg h");
        if (!k.picks && k.result == 7) {
            EXPECT_EQ(pc.seen.back().screen, pc.seen[0].screen);
        }
    }
}

TEST(wpickstr, OnlyAReleaseOverAStringPicksIt) {
    // Clicks from before the call and a click in a gap are forgotten; passing over a
    // string, or pressing on one, is no click yet.
    pick_pc pc(true);
    vpc_now({vpress(0, 7, 57), vrelease(0, 7, 57)});      // on "Public", before the call
    vpc_script({vpress(0, 7, 55), vrelease(0, 7, 55)});   // the gap before "Public"
    vpc_script({vmove(7, 58)});                           // over "Public"
    vpc_script({vpress(0, 8, 57)});                       // down on "Private"
    vpc_script({vmove(8, 60), vrelease(0, 8, 60)});
    EXPECT_EQ(pc.pick(two_rows, access), 1);
    EXPECT_EQ(pc.seen.size(), 4u);
}

// ---- scroll arrows --------------------------------------------------------------------

TEST(wpickstr, HoldingTheDownArrowScrollsToTheEndAndHidesTheBar) {
    // Strings with different first letters: "a00" to "t19", "a0" to "j9".
    std::vector<std::string> letters20 = twenty, letters10 = ten;
    for (std::size_t i = 0; i < 20; ++i) letters20[i][0] = static_cast<char>('a' + i);
    for (std::size_t i = 0; i < 10; ++i) letters10[i][0] = static_cast<char>('a' + i);
    const struct {
        const char* name;
        std::vector<std::string> strings;
        rect r;
        int arrow_row, arrow_col, start;
        std::string end;      // the last page
        uint16_t type;        // the current string's first letter: it stays the current one
        std::string bar;      // after Right
        int result;
    } cases[] = {
        {"one column", letters20, narrow, 13, 57, 0, "n13|o14|p15|q16|r17|s18|t19", key('n'),
         "1,0 o14", 14},
        {"three columns, a shorter last row", letters10, two_rows, 8, 68, 5, "g6 h7 i8|j9",
         key('i'), "1,2 j9", 9},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        vpc_script({vpress(0, k.arrow_row, k.arrow_col)});
        vpc_script({vrelease(0, k.arrow_row, k.arrow_col)}, 2000);   // some 36 ticks
        vpc_script({vkey(k.type)}, 1000);
        vpc_script({vkey(key_right)});
        vpc_script({vkey(key_enter)});
        EXPECT_EQ(pc.pick(k.r, k.strings, k.start), k.result);
        ASSERT_EQ(pc.seen.size(), 4u);
        for (std::size_t i = 1; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pc.seen[i].shown, k.end);
            EXPECT_TRUE(pc.seen[i].plain);
            EXPECT_EQ(at(pc.seen[i], k.r.srow + 1, k.arrow_col), battr << 8 | 0x18);   // arrows stay
            EXPECT_EQ(at(pc.seen[i], k.arrow_row, k.arrow_col), battr << 8 | 0x19);
        }
        EXPECT_EQ(pc.seen[1].bar, "");   // no string shows the bar after the mouse,
        EXPECT_EQ(pc.seen[2].bar, "");   // nor after typing the current string's letter
        EXPECT_EQ(pc.seen[3].bar, k.bar);
    }
}

TEST(wpickstr, BothButtonsOnAnArrowScrollNothing) {
    pick_pc pc(true);
    vpc_script({vpress(0, 13, 57), vpress(1, 13, 57)});
    vpc_script({vrelease(1, 13, 57), vrelease(0, 13, 57)}, 300);
    EXPECT_EQ(pc.pick(narrow, twenty), -1);   // the right button's release cancels
    EXPECT_EQ(_winfo.errno_, 1);
    ASSERT_EQ(pc.seen.size(), 2u);
    EXPECT_EQ(pc.seen[1].shown, top20);
    EXPECT_EQ(pc.seen[1].bar, "0,0 s00");
}

TEST(wpickstr, HoldingAnArrowScrollsOneRowPerTick) {
    // The bar starts on the row that each scroll brings in, and is not drawn there.
    const struct {
        const char* name;
        int row;          // of the arrow, in column 57
        int start;
        int dir;          // rows the page moves per tick
    } cases[] = {
        {"down", 13, 6, 1},
        {"up", 7, 13, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        vpc_script({vpress(0, k.row, 57)});
        vpc_script({vrelease(0, k.row, 57)}, 300);   // six or seven ticks
        vpc_script({vkey(key_enter)}, 1000);
        const int result = pc.pick(narrow, twenty, k.start);
        ASSERT_EQ(pc.seen.size(), 2u);
        const int ticks = static_cast<int>(pc.seen[1].ticks - pc.seen[0].ticks);
        EXPECT_GE(ticks, 5);
        EXPECT_LE(ticks, 8);
        const int first = k.dir > 0 ? ticks : 13 - ticks;
        std::string shown;
        for (int i = first; i < first + 7; ++i) {
            shown += (i > first ? "|" : "") + twenty[static_cast<std::size_t>(i)];
        }
        EXPECT_EQ(pc.seen[1].shown, shown);
        EXPECT_EQ(pc.seen[1].bar, "");
        EXPECT_EQ(result, k.start + k.dir * ticks);   // the current string moved with the page
        EXPECT_LT(vpc().presents, 4 * ticks + 12);    // a tick wait per row, no spinning
    }
}

TEST(wpickstr, EachClickOnAnArrowScrollsOneRow) {
    // A click's press and release reach the list together: the button is up again before
    // the list looks at it, and the click still scrolls one row. The current string moves
    // with the page, as when the button is held.
    constexpr int in_one_report = -1;
    const struct {
        const char* name;
        int row;          // of the arrow, in column 57
        int start;
        int clicks;
        int gap_ms;       // between the clicks, or in_one_report
        int moved;        // rows the page moves, up negative
    } cases[] = {
        {"a click on the down arrow", 13, 0, 1, 0, 1},
        {"two clicks, the second within the first's tick", 13, 0, 2, 0, 2},
        {"two clicks apart", 13, 0, 2, 500, 2},
        {"a double click in one report", 13, 0, 2, in_one_report, 2},
        {"a click on the up arrow", 7, 13, 1, 0, -1},
        {"two clicks on the up arrow", 7, 13, 2, 500, -2},
        {"a click with nothing below", 13, 19, 1, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        pick_pc pc(true);
        if (k.gap_ms == in_one_report) {
            vpc_script({vpress(0, k.row, 57), vrelease(0, k.row, 57), vpress(0, k.row, 57),
                        vrelease(0, k.row, 57)});
        } else {
            for (int i = 0; i < k.clicks; ++i)
                vpc_script({vpress(0, k.row, 57), vrelease(0, k.row, 57)},
                           i == 0 ? 0 : static_cast<unsigned>(k.gap_ms));
        }
        vpc_script({vkey(key_enter)}, 1000);
        const int result = pc.pick(narrow, twenty, k.start);
        ASSERT_GE(pc.seen.size(), 2u);
        const int top = (k.start == 0 ? 0 : 13) + k.moved;
        std::string shown;
        for (int i = top; i < top + 7; ++i) shown += (i > top ? "|" : "") + twenty[static_cast<std::size_t>(i)];
        EXPECT_EQ(pc.seen.back().shown, shown);
        EXPECT_EQ(pc.seen.back().bar, k.moved == 0 ? "6,0 s19" : "");
        EXPECT_EQ(result, k.start + k.moved);
        EXPECT_GE(pc.seen.back().ticks - pc.seen[0].ticks, static_cast<uint32_t>(std::abs(k.moved)))
            << "a tick per row";
    }
}

TEST(wpickstr, WaitingSleepsUntilInputArrives) {
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with the mouse" : "keyboard alone");
        pick_pc pc(mouse);
        const uint64_t t0 = vpc().clock_ms;
        vpc_script({vkey(key_down)}, 5000);
        vpc_script({vkey(key_enter)}, 4000);
        EXPECT_EQ(pc.pick(two_rows, access), 1);
        EXPECT_GE(vpc().clock_ms - t0, 9000u);
        EXPECT_EQ(pc.seen.size(), 2u);
        EXPECT_LT(vpc().presents, 12);
    }
}

// ---- pointer and callback -------------------------------------------------------------

TEST(wpickstr, PointerShowsOnlyWhileTheListWaits) {
    pick_pc pc(true);
    open_calls = 0;
    ASSERT_EQ(pc_mouse().show_count, -1);
    vpc_script({vkey(key_pgdn)});
    vpc_script({vkey(key_down)});
    vpc_script({vkey(key_enter)});
    EXPECT_EQ(pc.pick(two_rows, ten, 0, count_open), 9);   // PgDn to s6, Down to s9
    EXPECT_EQ(open_calls, 1);
    EXPECT_EQ(shows_in_open, -1);   // hidden before the window opened, shown once since
    ASSERT_EQ(pc.seen.size(), 3u);
    for (const view& v : pc.seen) {
        EXPECT_EQ(v.shows, 0);
    }
    EXPECT_EQ(pc_mouse().show_count, -1);
    EXPECT_EQ(pc_mouse().cursor_type, 0);
    EXPECT_EQ(pc_mouse().screen_mask, 0xFFFF);
    EXPECT_EQ(pc_mouse().cursor_mask, 0x7700);
}

TEST(wpickstr, PointerIsLeftAloneWithoutPickListSupport) {
    pick_pc pc;
    msinit();
    mssupport(1);   // the mouse gives keys only
    vpc_script({vkey(key_enter)});
    EXPECT_EQ(pc.pick(two_rows, access), 0);
    ASSERT_EQ(pc.seen.size(), 1u);
    EXPECT_EQ(pc.seen[0].shows, -1);
    EXPECT_EQ(at(pc.seen[0], 7, 68), battr << 8 | 0xB3);   // and no arrows
    EXPECT_EQ(pc_mouse().cursor_mask, 0);
}

struct open_record {
    int calls = 0;
    int total = 0;
    std::string inside, arrow;
} in_open;

void title_it() {
    ++in_open.calls;
    in_open.total = _winfo.total;
    in_open.inside = window_pc::in_text(0) + "|" + window_pc::in_text(1);
    in_open.arrow = window_pc::row_text(8, 68, 68);
    wtitle("Kind", 2, 0x4F);
}

TEST(wpickstr, OpenCallbackRunsOnceInTheOpenWindowAndCanTitleIt) {
    pick_pc pc(true);
    in_open = {};
    vpc_script({vkey(key_pgdn)});
    vpc_script({vkey(key_up)});
    vpc_script({vkey(key_enter)});
    EXPECT_EQ(pc.pick(two_rows, ten, 0, title_it), 3);   // PgDn to s6, Up to s3
    EXPECT_EQ(in_open.calls, 1);
    EXPECT_EQ(in_open.total, 1);
    const std::string blank(14, ' ');
    EXPECT_EQ(in_open.inside, blank + "|" + blank);   // no string drawn yet
    EXPECT_EQ(in_open.arrow, "↓");
    ASSERT_EQ(pc.seen.size(), 3u);
    for (const view& v : pc.seen) {
        std::string top;
        for (int c = 53; c <= 68; ++c) top += utf8(cp437_unicode[at(v, 6, c) & 0xFF]);
        EXPECT_EQ(top, "┌─────Kind─────┐");
        EXPECT_EQ(at(v, 6, 59), 0x4F00 | 'K');
    }
}

TEST(wpickstr, ReturnsToTheWindowBelow) {
    // Over the dialog's window, as the program uses it: that window is active again
    // afterwards, with its text and its cursor where they were.
    pick_pc pc(true);
    ASSERT_NE(wopen(3, 10, 20, 70, 1, 0x1F, 0x1E), 0);
    wputs("From: Sysop\nTo: ");
    const std::string cursor = pc.wcursor();
    vpc_script({vkey(key_down)});
    vpc_script({vpress(0, 7, 60), vrelease(0, 7, 60)});
    EXPECT_EQ(pc.pick(two_rows, access, 1), 0);
    EXPECT_EQ(_winfo.total, 1);
    EXPECT_EQ(pc.win().whandle, 1);
    EXPECT_EQ(pc.wcursor(), cursor);
    EXPECT_EQ(pc.in_text(1).substr(0, 4), "To: ");
}

}  // namespace
}  // namespace vr::test
