/*
 * Checks how the program settles its way of drawing on a terminal, using plain structs in place of
 * a live terminal. What is known beforehand goes through findings_first to give the first frame's
 * term_drawn. That state, the same knowledge and the answers then go through findings_next, which
 * returns the new state, what to send and how much to repaint. findings_asked is tested apart, for
 * which questions go out at all. The tables start from xterm_known and xterm_found and change a
 * field or two per row, so an edit to either helper shifts the expectations of nearly every test.
 */
#include "frontend/veririre.h"
#include "screen/pc/term/findings.h"
#include "screen/pc/term/term.h"
#include "tests/screen/themes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace vr::test {
namespace {

// xterm as its description and the locale say before it answers: UTF-8, a repeat in
// its description, 256 colours, the colours left to the terminal.
findings_known xterm_known() {
    // Value-initialised, so whatever isn't set below, such as multiplexer and linux_console,
    // starts false, and a row has to switch it on itself.
    findings_known k{};
    k.utf8 = true;
    k.rep_described = true;
    k.values = takes_indexed;
    k.colours = colours_auto;
    k.attrs = screen_attrs;
    k.nattrs = std::size(screen_attrs);
    // Selects ASCII as G0 and the line-drawing set as G1. The row with the two-cell glyph expects
    // this very string back in send.
    k.enacs = "\x1b(B\x1b)0";
    return k;
}

// What xterm answers: one cell wide, repeats of both kinds across rows, its palette.
term_found xterm_found() {
    // Filled by position, so a field added or moved in term_found silently shifts these values.
    // The palette stays empty here and is copied in next; 0xFFFF marks all 16 of its entries as
    // known.
    term_found f{1, true, true, true, false, true, {}, 0xFFFF, kind_unknown};
    std::copy(std::begin(xterm_theme), std::end(xterm_theme), f.palette);
    return f;
}

TEST(findings, TheFirstFrameIsDrawnAsTheDescriptionAndSettingsSay) {
    // The want values are positional too: line-drawing set, repeated letters, repeated glyph,
    // repeats across rows, keyboard protocol, PC colours, direct colour. One described repeat
    // turns on all three repeat flags, and its absence clears all three. Asking for PC colours is
    // not enough where the terminal takes no values: the sixth flag then stays false.
    const struct { const char* what; findings_known k; term_drawn want; } cases[] = {
        {"xterm: repeats assumed, the 16 colours", xterm_known(), {false, true, true, true, false, false, false}},
        {"no repeat described", [] { auto k = xterm_known(); k.rep_described = false; return k; }(),
         {false, false, false, false, false, false, false}},
        {"PC colours asked for", [] { auto k = xterm_known(); k.colours = colours_pc; return k; }(),
         {false, true, true, true, false, true, false}},
        {"PC colours asked for where the terminal takes no values",
         [] { auto k = xterm_known(); k.colours = colours_pc; k.values = takes_no_values; return k; }(),
         {false, true, true, true, false, false, false}},
        {"PC colours asked for, direct colour described",
         [] { auto k = xterm_known(); k.colours = colours_pc; k.values = takes_direct; return k; }(),
         {false, true, true, true, false, true, true}},
        {"a multiplexer of 256 colours: its palette is never known, the PC's from the start",
         [] { auto k = xterm_known(); k.multiplexer = true; return k; }(),
         {false, true, true, true, false, true, false}},
        {"a multiplexer of 8 colours: its own",
         [] { auto k = xterm_known(); k.multiplexer = true; k.values = takes_no_values; return k; }(),
         {false, true, true, true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findings_first(c.k), c.want);
    }
}

// From the first frame on, each kind of answer changes only what it decides, and says
// what to tell the terminal and what to send again.
TEST(findings, EachAnswerMendsOnlyWhatItDisproves) {
    const findings_known k = xterm_known();
    // Computed once from the plain xterm and used for every row, even the one whose own k sets
    // colours_terminal. A new row whose k would draw a different first frame needs
    // findings_first(c.k), as the last test does.
    const term_drawn first = findings_first(k);
    // A glyph two cells wide also switches off its repeat, though rep_glyph was answered true,
    // because the line-drawing set replaces the glyph itself. That spoils the frame whether or not
    // repeats were used, hence repaint all. A failed repeat only matters if one was really sent,
    // hence if_repeats_failed.
    const struct {
        const char* what;
        findings_known k;
        term_found f;
        term_drawn want;
        const char* send;
        display_repaint repaint;
    } cases[] = {
        {"xterm: the repeats are confirmed, nothing goes again", k, xterm_found(),
         {false, true, true, true, false, false, false}, "", display_repaint::none},
        {"no repeats: all again, where one went out", k,
         [] { auto f = xterm_found(); f.rep_ascii = f.rep_glyph = f.rep_wraps = false; return f; }(),
         {false, false, false, false, false, false, false}, "", display_repaint::if_repeats_failed},
        {"letters repeated, not the glyph (tmux): all again, where the glyph went out repeated", k,
         [] { auto f = xterm_found(); f.rep_glyph = false; return f; }(),
         {false, true, false, true, false, false, false}, "", display_repaint::if_repeats_failed},
        {"the glyph two cells wide: all again in the line-drawing set", k,
         [] { auto f = xterm_found(); f.glyph_width = 2; return f; }(),
         {true, true, false, true, false, false, false}, "\x1b(B\x1b)0", display_repaint::all},
        {"the keyboard protocol: pushed, nothing goes again", k,
         [] { auto f = xterm_found(); f.keyboard_protocol = true; return f; }(),
         {false, true, true, true, true, false, false}, "", display_repaint::none},
        {"a far palette: all again in the PC's colours", k,
         [] { auto f = xterm_found(); std::copy(std::begin(alacritty_theme), std::end(alacritty_theme), f.palette); return f; }(),
         {false, true, true, true, false, true, false}, "", display_repaint::all},
        {"a far palette, the colours left to the terminal by hand",
         [] { auto kk = xterm_known(); kk.colours = colours_terminal; return kk; }(),
         [] { auto f = xterm_found(); std::copy(std::begin(alacritty_theme), std::end(alacritty_theme), f.palette); return f; }(),
         {false, true, true, true, false, false, false}, "", display_repaint::none},
        {"a far palette of which a colour drawn never came", k,
         [] { auto f = xterm_found(); std::copy(std::begin(alacritty_theme), std::end(alacritty_theme), f.palette);
              // Clears bit 4, giving 0xFFEF. The array still holds the far theme's colour 4, so
              // the mask alone says it never came, and that one gap is enough to keep the
              // terminal's own colours.
              f.palette_known = 0xFFFF & ~(1u << 4); return f; }(),
         {false, true, true, true, false, false, false}, "", display_repaint::none},
        {"nothing answered: no repeats", k, term_found{1, false, false, false, false, false, {}, 0, kind_unknown},
         {false, false, false, false, false, false, false}, "", display_repaint::if_repeats_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const findings_step s = findings_next(c.k, first, c.f);
        EXPECT_EQ(s.drawn, c.want);
        EXPECT_EQ(s.send, c.send);
        EXPECT_EQ(s.push_protocol, c.want.keyboard_protocol);   // the first frame has none
        EXPECT_EQ(s.repaint, c.repaint);
    }
}

// Answers that come again after the repeats were settled (what came by the bound, then
// the rest) change nothing they already decided: sure repeats are never sent again.
TEST(findings, LaterAnswersOverSettledRepeatsSendNothingAgain) {
    const findings_known k = xterm_known();
    // Silence turns the three assumed repeats off, and this state, not the first frame, is what
    // the later answers are applied to.
    const term_drawn settled = findings_next(k, findings_first(k), term_found{1, false, false, false, false, false, {}, 0, kind_unknown}).drawn;
    const findings_step s = findings_next(k, settled, xterm_found());
    // The repeats come back on for later output, yet nothing is repainted, since cells drawn
    // without repeats are already right. The extra parentheses keep the macro from splitting the
    // braces at their commas.
    EXPECT_EQ(s.drawn, (term_drawn{false, true, true, true, false, false, false}));
    EXPECT_EQ(s.repaint, display_repaint::none);
    EXPECT_EQ(s.send, "");
}

// The palette is asked only where it decides something, and who the terminal is only
// where its description takes no colour values.
TEST(findings, ThePaletteAndTheTerminalAreAskedOnlyWhereTheyDecide) {
    const auto no_values = [] { auto k = xterm_known(); k.values = takes_no_values; return k; };
    // The palette is wanted only with colours left on auto, outside a multiplexer and the Linux
    // console. Identity is wanted only under takes_no_values, and still matters with PC colours
    // set by hand, because it decides whether they can be sent; with the terminal's own colours
    // chosen it decides nothing.
    const struct { const char* what; findings_known k; bool palette, identity; } cases[] = {
        {"256 colours described", xterm_known(), true, false},
        {"no colour values described (TERM=xterm)", no_values(), true, true},
        {"no colour values, PC colours set by hand", [&] { auto k = no_values(); k.colours = colours_pc; return k; }(),
         false, true},
        {"no colour values, the terminal's own set by hand",
         [&] { auto k = no_values(); k.colours = colours_terminal; return k; }(), false, false},
        {"the Linux console", [&] { auto k = no_values(); k.linux_console = true; return k; }(), false, false},
        {"a multiplexer", [] { auto k = xterm_known(); k.multiplexer = true; return k; }(), false, false},
        {"a multiplexer of 8 colours", [&] { auto k = no_values(); k.multiplexer = true; return k; }(), false, false},
        {"colours set by hand", [] { auto k = xterm_known(); k.colours = colours_pc; return k; }(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const probe_asked a = findings_asked(c.k, 80, U'\u2591');
        // Only whether the palette is asked for is checked, not which of its colours.
        EXPECT_EQ(a.palette != 0, c.palette);
        EXPECT_EQ(a.identity, c.identity);
    }
}

// Where the description takes no colour values, the terminal's word for itself decides
// what it takes: a far palette then goes out in the PC's colours, by index or by value.
// A multiplexer, which never answers for the palette outside it, gets the PC's colours
// where it takes values.
TEST(findings, WhoTheTerminalIsDecidesTheColoursItTakes) {
    const auto no_values = [] { auto k = xterm_known(); k.values = takes_no_values; return k; };
    const auto far = [](term_kind kind) {
        auto f = xterm_found();
        std::copy(std::begin(alacritty_theme), std::end(alacritty_theme), f.palette);
        f.kind = kind;
        return f;
    };
    const auto near = [](term_kind kind) { auto f = xterm_found(); f.kind = kind; return f; };
    // The palette array keeps xterm's values, but palette_known is 0, so none of them may count as
    // an answer.
    const auto unanswered = [](term_kind kind) { auto f = xterm_found(); f.palette_known = 0; f.kind = kind; return f; };
    // With no values described, a far theme gives PC colours by index for kind_indexed, by value
    // for kind_direct, and none for kind_unknown, as nothing shows that the terminal would take
    // them.
    const struct { const char* what; findings_known k; term_found f; bool pc, direct; } cases[] = {
        {"xterm under TERM=xterm, a far theme", no_values(), far(kind_indexed), true, false},
        {"a terminal of direct colour under 8, a far theme", no_values(), far(kind_direct), true, true},
        {"xterm under TERM=xterm, its own palette", no_values(), near(kind_indexed), false, false},
        {"no word of who it is, a far theme", no_values(), far(kind_unknown), false, false},
        {"PC colours set by hand, xterm under TERM=xterm",
         [&] { auto k = no_values(); k.colours = colours_pc; return k; }(), unanswered(kind_indexed), true, false},
        {"PC colours set by hand, nobody said who it is",
         [&] { auto k = no_values(); k.colours = colours_pc; return k; }(), unanswered(kind_unknown), false, false},
        {"a multiplexer it said it is, 256 colours described", xterm_known(), unanswered(kind_multiplexer), true, false},
        {"a multiplexer it said it is, under 8", no_values(), unanswered(kind_multiplexer), false, false},
        {"a multiplexer by its environment", [] { auto k = xterm_known(); k.multiplexer = true; return k; }(),
         unanswered(kind_unknown), true, false},
        {"256 colours described, a palette that never came", xterm_known(), unanswered(kind_unknown), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first frame comes from the row's own k, so the multiplexer known by its environment
        // enters with PC colours already on and must keep them, while the one that names itself
        // gains them here.
        const findings_step s = findings_next(c.k, findings_first(c.k), c.f);
        EXPECT_EQ(s.drawn.pc_colours, c.pc);
        EXPECT_EQ(s.drawn.direct, c.direct);
    }
}

}  // namespace
}  // namespace vr::test
