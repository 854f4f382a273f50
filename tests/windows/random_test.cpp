// Many random opens, titles, shadows, writes and closes against what must always hold:
// each close brings back the screen as it was before its window opened, output stays in
// the active window's inside, a title in its top border, a shadow in its band, and the
// stack's links, count and cursor agree with what was opened. The cell buffer is the
// 80x25 array itself, so a write past the screen is a global overflow that
// AddressSanitizer reports.
#include "test_rng.h"
#include "window_fixture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vr::test {
namespace {

struct rect {
    int sr, sc, er, ec;
};

using cellset = std::set<std::pair<int, int>>;

// The test's own record of an open window. The vector of these runs from the bottom window to the
// active one and is compared with the chain that starts at _winfo.active.
struct open_window {
    WINDOW handle;
    rect r;
    int border;
    std::vector<uint16_t> before_open;   // the screen just before wopen
    bool shadowed;
    // The set iterates by row, then column, and under_shade is filled in that order, so its n-th
    // value belongs to the n-th cell. Both go stale once shadowed is false.
    cellset shade;                       // while shadowed: its cells and what they held
    std::vector<uint16_t> under_shade;

    // Screen rows and columns of the inside. Without an inside the ends cross: a bordered window
    // on rows 3 to 4 has top 4 and bottom 3, and valid() then accepts no place.
    int top() const { return r.sr + border; }
    int bottom() const { return r.er - border; }
    int left() const { return r.sc + border; }
    int right() const { return r.ec - border; }
    bool valid(int wrow, int wcol) const {
        return wrow >= 0 && wrow <= bottom() - top() && wcol >= 0 && wcol <= right() - left();
    }
};

// Two columns right of every row but the top one, and the row below from the third
// column on; less what falls off the screen.
cellset shadow_of(const rect& r) {
    cellset s;
    // For rows 2-4, columns 5-10 this gives columns 11 and 12 of rows 3 and 4, and the loop below
    // gives columns 7 to 12 of row 5: ten cells in all.
    for (int row = r.sr + 1; row <= r.er; ++row)
        for (int col = r.ec + 1; col <= r.ec + 2; ++col)
            if (col < pc_cols) s.insert({row, col});
    for (int col = r.sc + 2; col <= r.ec + 2; ++col)
        if (r.er + 1 < pc_rows && col < pc_cols) s.insert({r.er + 1, col});
    return s;
}

// The first cell that changed although `may` says it may not, as "row,col"; or empty.
std::string changed_beyond(const std::vector<uint16_t>& before, const std::function<bool(int, int)>& may) {
    for (int r = 0; r < pc_rows; ++r)
        for (int c = 0; c < pc_cols; ++c)
            if (!may(r, c) && before[static_cast<std::size_t>(r * pc_cols + c)] != vpc_fixture::cell(r, c))
                return std::to_string(r) + "," + std::to_string(c);
    return {};
}

// Text, controls and escape sequences with random arguments, now and then cut inside a
// sequence.
std::string random_text(rng_t& g) {
    std::string s;
    const int n = g.below(40);
    for (int i = 0; i < n; ++i) {
        const int kind = g.below(20);
        if (kind < 9) {
            s += g.printable();
        } else if (kind < 12) {
            s += "\a\b\t\n\r"[g.below(5)];
        } else if (kind < 13) {
            s += g.byte();
        } else {
            s += '\x1b';
            const char code = "+-AFBILXRCEDq\x1b"[g.below(14)];
            s += code;
            if (code == 'A' || code == 'F' || code == 'B') s += g.byte();
            if (code == 'R' || code == 'C') s += g.one_in(4) ? g.byte() : static_cast<char>(1 + g.below(12));
            if (code == 'E') s += "LSWZ"[g.below(4)];
            if (code == 'D') {
                s += g.one_in(5) ? g.byte() : g.printable();
                s += g.one_in(5) ? g.byte() : static_cast<char>(1 + g.below(30));
            }
        }
    }
    // If the text ended in a sequence, this drops its last byte and leaves the code without an
    // argument, or the ESC without a code.
    if (!s.empty() && g.one_in(8)) s.pop_back();
    return s;
}

// Walks the chain from the active window down beside the vector from its back, then checks the
// cursor. The early returns keep a null record from being read.
testing::AssertionResult stack_agrees(const std::vector<open_window>& stack) {
    if (_winfo.total != static_cast<int>(stack.size()))
        return testing::AssertionFailure() << "total " << _winfo.total << ", opened " << stack.size();
    const _wrec_t* w = _winfo.active;
    if (stack.empty())
        return w == nullptr ? testing::AssertionSuccess() : testing::AssertionFailure() << "active set";
    if (w == nullptr || w->next != nullptr) return testing::AssertionFailure() << "top has a next";
    // The index is unsigned, so the condition both tests and steps down: the body sees size - 1
    // first and 0 last.
    for (std::size_t i = stack.size(); i-- > 0; w = w->prev) {
        const open_window& m = stack[i];
        if (w == nullptr) return testing::AssertionFailure() << "chain ends at " << i;
        if (w->whandle != m.handle || w->srow != m.r.sr || w->scol != m.r.sc || w->erow != m.r.er ||
            w->ecol != m.r.ec || w->border != m.border || (w->wsbuf != nullptr) != m.shadowed)
            return testing::AssertionFailure() << "record " << i << " differs";
        if (w->prev != nullptr && w->prev->next != w)
            return testing::AssertionFailure() << "next of " << i - 1 << " is not " << i;
    }
    if (w != nullptr) return testing::AssertionFailure() << "chain longer than the stack";
    const _wrec_t* a = _winfo.active;
    int r = 0, c = 0;
    pc_read_cursor(&r, &c);
    if (r != a->row || c != a->column)
        return testing::AssertionFailure() << "hardware cursor " << r << "," << c << ", window's "
                                           << int{a->row} << "," << int{a->column};
    const open_window& t = stack.back();
    // A window without an inside has no cell the cursor could be asked to stand in, so this check
    // passes it over.
    if (t.top() <= t.bottom() && t.left() <= t.right() &&
        (r < t.top() || r > t.bottom() || c < t.left() || c > t.right()))
        return testing::AssertionFailure() << "cursor " << r << "," << c << " outside the inside";
    return testing::AssertionSuccess();
}

// Each step copies the screen, does one random operation and works out from the model what it
// should return and which cells it may touch. The loop ends at the first failure, since the model
// may no longer fit after it.
TEST(window, RandomOperationsKeepTheScreenAndTheStack) {
    window_pc pc;
    const auto original = pc.cells();
    rng_t g{0x5EED2024};
    std::vector<open_window> stack;
    int handles = 0, deepest = 0, shadows = 0;

    for (int step = 0; step < 6000 && !HasFailure(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const auto before = pc.cells();
        // Of 100 values 18 open, 9 close, 5 title, 6 shadow, 4 take a shadow off and 58 write or
        // set. With nine windows open the first 18 fall through to close, which bounds the depth.
        const int op = g.below(100);
        // Points into the vector, so it must not be used after the push_back or pop_back below.
        open_window* t = stack.empty() ? nullptr : &stack.back();

        if (op < 18 && stack.size() < 9) {   // open, now and then refused or out of memory
            // The corner starts at -1 to 25 and -1 to 80, and the far ends lie from one before it
            // to 12 rows and 48 columns after it.
            const int sr = g.below(27) - 1, sc = g.below(82) - 1;
            const rect r{sr, sc, sr + g.below(14) - 1, sc + g.below(50) - 1};
            const int btype = g.one_in(20) ? (g.one_in(2) ? -1 : 6) : g.below(6);
            const int border = btype == 5 ? 0 : 1;
            const bool no_memory = g.one_in(12);
            if (no_memory) windows_fail_alloc(g.below(2));
            const WINDOW h = wopen(r.sr, r.sc, r.er, r.ec, btype, g.below(256), g.below(256));
            // Switched off at once: an open refused for its type or rectangle may not have used up
            // the failure, which would then strike a later call.
            windows_fail_alloc(-1);
            int want = 0;
            // The order matters: a bad type is reported before a bad rectangle, and both before
            // lack of memory. With a border, rows 5 to 5 are refused (5 - 1 < 5), while 5 to 6
            // pass though they leave no inside.
            if (btype < 0 || btype > 5)
                want = 9;
            else if (r.er - border < r.sr || r.ec - border < r.sc || r.sr < 0 || r.sc < 0 ||
                     r.er >= pc_rows || r.ec >= pc_cols)
                want = 5;
            else if (no_memory)
                want = 2;
            EXPECT_EQ(_winfo.errno_, want);
            if (want != 0) {
                EXPECT_EQ(h, 0);
                EXPECT_EQ(pc.cells(), before);
                EXPECT_EQ(_winfo.handle, handles);
            } else {
                EXPECT_EQ(h, ++handles);
                EXPECT_EQ(pc.changed_outside(before, r.sr, r.sc, r.er, r.ec), "");
                stack.push_back({h, r, border, before, false, {}, {}});
                deepest = std::max(deepest, static_cast<int>(stack.size()));
            }
        } else if (op < 27) {   // close
            if (t == nullptr) {
                EXPECT_EQ(wclose(), 4);
                EXPECT_EQ(pc.cells(), before);
            } else {
                EXPECT_EQ(wclose(), 0);
                // This is the whole screen, so a shadow still on at the close has to be gone as
                // well.
                EXPECT_EQ(pc.cells(), t->before_open);
                stack.pop_back();
            }
        } else if (op < 32) {   // title, now and then none or out of memory
            std::string title;
            for (int n = g.below(30); n > 0; --n) title += g.printable();
            const bool none = g.one_in(6), no_memory = g.one_in(10);
            if (no_memory) windows_fail_alloc(0);
            const int res = wtitle(none ? nullptr : title.c_str(), g.below(4), g.below(256));
            windows_fail_alloc(-1);
            if (t == nullptr) {
                EXPECT_EQ(res, 4);
                EXPECT_EQ(pc.cells(), before);
            } else {
                // Lack of memory shows only where a title is to be stored: no title, or no border,
                // still gives 0. An empty title counts as one and gives 2.
                EXPECT_EQ(res, no_memory && !none && t->border ? 2 : 0);
                EXPECT_EQ(changed_beyond(before, [&](int r, int c) {
                              return t->border && r == t->r.sr && c > t->r.sc && c < t->r.ec;
                          }), "");
            }
        } else if (op < 38) {   // shadow
            const int attr = g.below(256);
            const bool no_memory = g.one_in(8);
            if (no_memory) windows_fail_alloc(0);
            const int res = wshadow(attr);
            windows_fail_alloc(-1);
            if (t == nullptr || t->shadowed || no_memory) {
                // A second wshadow on the same window is a success that does nothing, even with
                // memory out.
                EXPECT_EQ(res, t == nullptr ? 4 : t->shadowed ? 0 : 2);
                EXPECT_EQ(pc.cells(), before);
            } else {
                EXPECT_EQ(res, 0);
                t->shadowed = true;
                t->shade = shadow_of(t->r);
                t->under_shade.clear();
                // The character stays and a set blink bit survives; the other attribute bits come
                // from attr. A cell of 9F41h under attr 08h becomes 8841h.
                for (const auto& [r, c] : t->shade) {
                    const uint16_t old = before[static_cast<std::size_t>(r * pc_cols + c)];
                    t->under_shade.push_back(old);
                    EXPECT_EQ(pc.cell(r, c), ((attr | (old >> 8 & 0x80)) << 8) | (old & 0xFF));
                }
                EXPECT_EQ(changed_beyond(before, [&](int r, int c) { return t->shade.count({r, c}) != 0; }), "");
                ++shadows;
            }
        } else if (op < 42) {   // shadow off
            const int res = wshadoff();
            EXPECT_EQ(res, t == nullptr ? 4 : 0);
            if (t == nullptr || !t->shadowed) {
                EXPECT_EQ(pc.cells(), before);
            } else {
                std::size_t i = 0;
                // These values still hold after many steps, because output is kept to the inside
                // and windows opened on top have been closed again.
                for (const auto& [r, c] : t->shade) EXPECT_EQ(pc.cell(r, c), t->under_shade[i++]);
                EXPECT_EQ(changed_beyond(before, [&](int r, int c) { return t->shade.count({r, c}) != 0; }), "");
                t->shadowed = false;
            }
        } else {   // output, or a setting
            const int attr = g.below(256), pick = g.below(14);
            // Read before the call: wdupc with a count of 0 is expected to return the code of the
            // operation before it, so right after a refused wgotoxy it gives 5 again.
            const int last = _winfo.errno_;
            int res = 0, want = 0;
            switch (pick) {
            case 0: case 1: case 2: {
                const std::string text = random_text(g);
                // A heap copy of exactly the text and its zero, so AddressSanitizer sees a read
                // past the end that a string's spare room could hide.
                const std::vector<char> exact(text.c_str(), text.c_str() + text.size() + 1);
                res = wputs(exact.data());
                break;
            }
            case 3: res = wputc(g.below(512)); break;
            case 4: {
                const std::string text = g.one_in(4) ? std::string(250 + g.below(60), '=') : random_text(g);
                res = wprintf("%s%d", text.c_str(), g.below(1000));
                break;
            }
            case 5: {
                const int wrow = g.below(26) - 1, wcol = g.below(82) - 1;
                res = wprintc(wrow, wcol, attr, g.below(256));
                want = t != nullptr && !t->valid(wrow, wcol) ? 5 : 0;
                break;
            }
            case 6: {
                const int wrow = g.below(26) - 1;
                const std::string text(static_cast<std::size_t>(g.below(40)), g.printable());
                res = wcenters(wrow, attr, text.c_str());
                // The row is judged before the length: an inside ten columns wide takes ten
                // characters, eleven give 8, and on a bad row even those give 5.
                if (t != nullptr)
                    want = !t->valid(wrow, 0) ? 5 : static_cast<int>(text.size()) > t->right() - t->left() + 1 ? 8 : 0;
                break;
            }
            case 7: {
                const int count = g.below(40);
                res = wdupc(g.below(256), count);
                want = count == 0 ? last : 0;
                break;
            }
            case 8: res = wclreol(); break;
            case 9: res = wclreos(); break;
            case 10: res = wcclear(attr); break;
            case 11: res = wscroll(g.below(15), g.below(2)); break;
            case 12: {
                const int wrow = g.below(26) - 1, wcol = g.below(82) - 1;
                res = wgotoxy(wrow, wcol);
                want = t != nullptr && !t->valid(wrow, wcol) ? 5 : 0;
                break;
            }
            case 13:
                // Both settings stay in _winfo for later steps; the tab width is kept at 1 or
                // more.
                _winfo.tabwidth = static_cast<uint8_t>(1 + g.below(10));
                _winfo.fillch = static_cast<uint8_t>(g.one_in(2) ? ' ' : g.printable());
                res = wtextattr(attr);
                break;
            }
            if (t == nullptr) {
                EXPECT_EQ(res, 4);
                EXPECT_EQ(pc.cells(), before);
            } else {
                EXPECT_EQ(res, want) << "output " << pick;
                EXPECT_EQ(pc.changed_outside(before, t->top(), t->left(), t->bottom(), t->right()), "")
                    << "output " << pick;
            }
        }
        EXPECT_TRUE(stack_agrees(stack));
    }

    // What is still open comes off from the top down, so the saved screens are met in reverse and
    // end at the original.
    while (!stack.empty() && !HasFailure()) {
        EXPECT_EQ(wclose(), 0);
        EXPECT_EQ(pc.cells(), stack.back().before_open);
        stack.pop_back();
    }
    EXPECT_EQ(pc.cells(), original);
    EXPECT_TRUE(stack_agrees(stack));
    EXPECT_EQ(_winfo.handle, handles);
    EXPECT_EQ(_winfo.hidden, nullptr);
    EXPECT_EQ(_winfo.menu, nullptr);
    EXPECT_EQ(_winfo.cmenu, nullptr);
    EXPECT_EQ(_winfo.helptr, nullptr);
    EXPECT_EQ(vpc().starved, 0);
    // The run went deep enough to mean something.
    EXPECT_GT(handles, 200);
    EXPECT_GE(deepest, 6);
    EXPECT_GT(shadows, 50);
}

}  // namespace
}  // namespace vr::test
