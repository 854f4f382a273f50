// The pick list: a table of strings in a window of its own, in as many columns as fit,
// with a bar moved by keys, first characters or the mouse, paging and scrolling by rows.
//
// One call's state is one record, pick_state, made by pick_list and handed to every step
// below; nothing lives between calls but the pointer's state, which the mouse keeps. The
// steps come in the order a call meets them: the page's arithmetic, drawing, moving the
// bar and the page, the mouse, the keys, and last the call itself, which lays the list
// out, opens its window and runs it.
#include "windows/window.h"
#include "windows/inside.h"
#include "windows/wresult.h"

#include "screen/ascii.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pc/pc.h"

#include <cstring>

namespace vr {

namespace {

// One call of the pick list. Counts are int: a table may hold more strings than a 16-bit
// count can name.
//
// The strings stand in rows of ncols, string i in row i / ncols, column i % ncols; the
// page shows height rows from topelem. What holds between steps, as every step that
// moves the page sets both ends from the arithmetic below:
//  - 0 <= topelem <= botelem <= lastelem, and topelem begins a row (a multiple of ncols);
//  - botelem is the last string on the page: topelem + perpage - 1, or lastelem when the
//    table ends on the page.
// The bar's string, curelem, is on the page while it was there before: a key moves the
// bar to a string shown, or scrolls the page a row and moves the bar with it, and a held
// arrow moves it with the page or leaves it on a row still shown. Two ways put it above
// the page, where drawing it draws nothing: a caller's place with start above top (see
// inside.h), and, in a list of one row, Down on a string with none below it or PgDn on
// a column the shorter last row does not reach, which bring that row in and leave the
// bar a row above it. From there Up moves it a row further up with the page, below 0
// from the first row, and Enter then returns that index with errno_ 0. That is a fault
// of lists one row high, which no caller here opens; it is left as it was.
struct pick_state {
    const char* const* table;   // the caller's strings, ended by a null pointer
    int* top_out;    // where the first string shown goes as the list ends; may be null
    int numelem;     // strings in the table
    int lastelem;    // numelem - 1
    int curelem;     // the string with the bar, the one Enter returns
    int topelem;     // first string shown
    int botelem;     // last string shown
    int ncols;       // strings per row
    int height;      // inside rows: rows per page
    int perpage;     // ncols x height
    int maxlen;      // width of an item: the longest string
    int gap;         // blank columns before each item
    int margin;      // further blank columns at the left
    int wattr;       // items without the bar
    int barattr;     // the item with the bar
    bool arrows;     // the scroll arrows are drawn on the right border
};

constexpr int hit_nothing = -1, hit_up = -2, hit_down = -3;
constexpr int left_alone = 1;   // button state: the left button alone is down

// What a scroll by one row does with the bar. The row scrolled in is drawn plain unless
// the bar keeps its place on the page.
enum class bar_on_scroll {
    rides_along,   // left alone: it moves with its string, and a caller that moves the
                   // bar draws it itself
    keeps_place,   // taken off, moved a row with the page (down only when a string is
                   // there) and drawn on the row scrolled in when it lands there
    hidden,        // moved as keeps_place moves it but drawn nowhere: the mouse scrolls
                   // the page without showing the bar
};

// ---- The page's arithmetic -------------------------------------------------------------

// The first and the last string of i's row; a short last row ends with the table.
int row_first(const pick_state& s, int i) { return i / s.ncols * s.ncols; }
int row_last(const pick_state& s, int i) {
    const int last = (i / s.ncols + 1) * s.ncols - 1;
    return last < s.numelem ? last : s.lastelem;
}

// The first string of the page whose last row holds i (0 when that page would begin
// above the table), and the last string of the page that begins with i.
int top_for(const pick_state& s, int i) {
    const int top = row_first(s, i) + s.ncols - s.perpage;
    return top < 0 ? 0 : top;
}
int bot_for(const pick_state& s, int i) {
    const int bot = i + s.perpage - 1;
    return bot < s.lastelem ? bot : s.lastelem;
}

bool more_than_one_row(const pick_state& s) { return row_first(s, s.botelem) != s.topelem; }

// ---- Drawing ---------------------------------------------------------------------------
// Items are drawn cell by cell with wprintc, so a string's bytes show as their glyphs
// and none acts as a control code. The pointer is hidden while cells are drawn (see
// inside.h).

// The inside column of column c's items.
int item_col(const pick_state& s, int c) { return c * s.maxlen + (c + 1) * s.gap + s.margin; }

// String index in inside row r, column c, padded to the item's width; past the table's
// end a blank item, so a short last row leaves no old text behind.
void draw_item(const pick_state& s, int r, int c, int index, int attr) {
    const char* str = index < s.numelem ? s.table[index] : "";
    const int len = static_cast<int>(std::strlen(str));
    const int x = item_col(s, c);
    for (int i = 0; i < s.maxlen; ++i)
        wprintc(r, x + i, attr, i < len ? static_cast<unsigned char>(str[i]) : ' ');
}

// The bar's string, with the bar or without it; the window's cursor goes to its first
// cell. Nothing when the bar lies above the page.
void draw_bar(const pick_state& s, bool on) {
    const int k = s.curelem - s.topelem;
    if (k < 0) return;   // above the page: nothing to draw over
    const int r = k / s.ncols, c = k % s.ncols;
    wgotoxy(r, item_col(s, c));
    pick_hide_pointer();
    draw_item(s, r, c, s.curelem, on ? s.barattr : s.wattr);
    pick_show_pointer();
}

// Inside row r of the page, with the bar on its string when bar is set and it is there.
void draw_row(const pick_state& s, int r, bool bar) {
    for (int c = 0; c < s.ncols; ++c) {
        const int index = s.topelem + r * s.ncols + c;
        draw_item(s, r, c, index, bar && index == s.curelem ? s.barattr : s.wattr);
    }
}

// Every row of the page, the bar on its string.
void draw_page(const pick_state& s) {
    pick_hide_pointer();
    for (int r = 0; r < s.height; ++r) draw_row(s, r, true);
    pick_show_pointer();
}

// ---- Moving the bar and the page ---------------------------------------------------------

// The bar from its string to j, both on the page.
void move_bar(pick_state& s, int j) {
    draw_bar(s, false);
    s.curelem = j;
    draw_bar(s, true);
}

// The bar to i (0 when i is no string): only the bar moves when i is on the page;
// otherwise the page that begins with i's row, moved up as far as it takes to be full,
// is drawn.
void jump(pick_state& s, int i) {
    if (i < 0 || i > s.lastelem) i = 0;
    if (s.topelem <= i && i <= s.botelem) return move_bar(s, i);
    s.curelem = i;
    s.botelem = bot_for(s, row_first(s, i));
    s.topelem = top_for(s, s.botelem);
    draw_page(s);
}

// The bar on i with the page from top, when that is a page the list could have shown
// with the bar there (i above it too, where the mouse scrolls the bar away); false,
// nothing changed, otherwise. The caller draws the page.
bool place(pick_state& s, int i, int top) {
    if (i < 0 || i > s.lastelem || top < 0 || top > s.lastelem || top % s.ncols != 0)
        return false;
    if (i > bot_for(s, top)) return false;
    s.curelem = i;
    s.topelem = top;
    s.botelem = bot_for(s, top);
    return true;
}

// The page a row up or down, as bar says for the bar; nothing at the table's ends. The
// window scrolls its inside when the page has more than one row, and the row that comes
// in is drawn.
void scroll_up(pick_state& s, bar_on_scroll bar) {
    if (s.topelem == 0) return;
    pick_hide_pointer();
    const bool moves = bar != bar_on_scroll::rides_along;
    if (moves) draw_bar(s, false);
    s.topelem -= s.ncols;
    s.botelem = row_last(s, s.botelem - s.ncols);
    if (moves) s.curelem -= s.ncols;
    if (more_than_one_row(s)) wscroll(1, 0);
    draw_row(s, 0, bar == bar_on_scroll::keeps_place);
    pick_show_pointer();
}

void scroll_down(pick_state& s, bar_on_scroll bar) {
    if (s.botelem == s.lastelem) return;
    pick_hide_pointer();
    const bool moves = bar != bar_on_scroll::rides_along;
    if (moves) draw_bar(s, false);
    s.topelem += s.ncols;
    s.botelem = row_last(s, s.botelem + 1);
    if (moves && s.curelem + s.ncols <= s.botelem) s.curelem += s.ncols;
    if (more_than_one_row(s)) wscroll(1, 1);
    draw_row(s, s.height - 1, bar == bar_on_scroll::keeps_place);
    pick_show_pointer();
}

// A page on, the bar keeping its place on the page; a row up when no string is there.
void page_down(pick_state& s) {
    if (s.botelem == s.lastelem) return;
    const int off = s.curelem - s.topelem;
    s.botelem = bot_for(s, s.botelem + 1);
    s.topelem = top_for(s, s.botelem);
    s.curelem = s.topelem + off;
    if (s.curelem > s.lastelem) s.curelem -= s.ncols;
    draw_page(s);
}

// A page back, the bar keeping its place on the page.
void page_up(pick_state& s) {
    if (s.topelem == 0) return;
    const int off = s.curelem - s.topelem;
    s.topelem = top_for(s, s.topelem - 1);
    s.botelem = bot_for(s, s.topelem);
    s.curelem = s.topelem + off;
    draw_page(s);
}

// The first string and the last: only the bar moves when the page shows it.
void home(pick_state& s) {
    if (s.curelem == 0) return;
    if (s.topelem == 0) return move_bar(s, 0);
    s.curelem = s.topelem = 0;
    s.botelem = bot_for(s, 0);
    draw_page(s);
}

void end(pick_state& s) {
    if (s.curelem == s.lastelem) return;
    if (s.botelem == s.lastelem) return move_bar(s, s.lastelem);
    s.curelem = s.botelem = s.lastelem;
    s.topelem = top_for(s, s.lastelem);
    draw_page(s);
}

// The string before and after the bar's, in reading order, the page scrolling a row when
// the bar would leave it. Nothing wraps round the table.
void left(pick_state& s) {
    if (s.curelem == 0) return;
    draw_bar(s, false);
    if (s.curelem == s.topelem) scroll_up(s, bar_on_scroll::rides_along);
    --s.curelem;
    draw_bar(s, true);
}

void right(pick_state& s) {
    if (s.curelem == s.lastelem) return;
    draw_bar(s, false);
    if (s.curelem == s.botelem) scroll_down(s, bar_on_scroll::rides_along);
    ++s.curelem;
    draw_bar(s, true);
}

// The string a row above and below; at the page's edge the page scrolls a row instead.
void up(pick_state& s) {
    if (s.curelem - s.ncols < s.topelem) return scroll_up(s, bar_on_scroll::keeps_place);
    move_bar(s, s.curelem - s.ncols);
}

void down(pick_state& s) {
    if (s.curelem + s.ncols > s.botelem) {
        // With no string below the bar, the scroll only shows the shorter last row.
        return scroll_down(s, s.curelem + s.ncols > s.lastelem ? bar_on_scroll::rides_along
                                                               : bar_on_scroll::keeps_place);
    }
    move_bar(s, s.curelem + s.ncols);
}

// The bar to the next string after the current one, round the table, that begins with
// ch in either case; nothing when none does.
void search(pick_state& s, int ch) {
    const int c = ascii_upper(ch);
    for (int n = 1; n <= s.lastelem; ++n) {
        const int j = (s.curelem + n) % s.numelem;
        if (ascii_upper(static_cast<unsigned char>(s.table[j][0])) == c) return jump(s, j);
    }
}

// ---- Taking a click ----------------------------------------------------------------------

// The string whose item holds screen cell (row, col), a scroll arrow, or nothing.
int hit_test(const pick_state& s, int row, int col) {
    const _wrec_t* w = _winfo.active;
    const window_inside in = inside_of(w);
    for (int i = s.topelem; i <= s.botelem; ++i) {
        const int x = in.left + item_col(s, i % s.ncols);
        if (row == in.top + (i - s.topelem) / s.ncols && x <= col && col <= x + s.maxlen - 1)
            return i;
    }
    if (s.arrows && col == w->ecol) {
        if (row == w->srow + 1) return hit_up;
        if (row == w->erow - 1) return hit_down;
    }
    return hit_nothing;
}

// A key from the mouse, or 0 when a key waits to be read (always 0 unless the mouse
// serves pick lists). A left click released over a string puts the bar there and gives
// Enter; a right click anywhere gives Esc. An empty pass sleeps until input arrives;
// holding the left button on an arrow scrolls one row per tick, the bar hidden.
//
// A quick click reaches the driver as a press and its release at once, so by the time
// the status is read the button is up again. The press counts kept by the driver still
// show it: each press on an arrow counts as the button held there for one tick, so a
// click scrolls one row, and a second click within that tick one more.
uint16_t take_click(pick_state& s) {
    if (!(_mouse & mouse_picks)) return 0;
    msbclear();
    int clicks = 0;   // left presses on an arrow not yet scrolled for
    for (;;) {
        if (kbhit()) return 0;
        int b = 0, count = 0, row = 0, col = 0;
        msbreles(1, &b, &count, &row, &col);
        if (count > 0) return key_esc;
        msstatus(&b, &row, &col);
        clicks += pc_mouse_press_data(0);
        const int hit = hit_test(s, row, col);
        if (hit == hit_up || hit == hit_down) {
            if (b == left_alone || (b == 0 && clicks > 0)) {
                if (clicks > 0) --clicks;
                hit == hit_up ? scroll_up(s, bar_on_scroll::hidden)
                              : scroll_down(s, bar_on_scroll::hidden);
                delay_(1);
                clicks += pc_mouse_press_data(0);   // before the clear forgets them
                msbclear();
                continue;
            }
            clicks = 0;   // with the right button down too: no scroll, as when held
        } else if (hit == hit_nothing) {
            clicks = 0;
            msbclear();
        } else {
            clicks = 0;
            msbreles(0, &b, &count, &row, &col);
            if (count > 0) {
                s.curelem = hit;
                return key_enter;
            }
        }
        pc_wait_input();
    }
}

// ---- Taking a key ------------------------------------------------------------------------

enum class after_key { goes_on, picked, cancelled };

// What key does to the list. Esc cancels only while _winfo.esc says so; otherwise it is
// a character to search for, as is every key with one. Keys without a character that
// the list does not know do nothing.
after_key take_key(pick_state& s, uint16_t key) {
    switch (key) {
    case key_esc:
        if (_winfo.esc) return after_key::cancelled;
        search(s, key & 0xFF);
        break;
    case key_enter: return after_key::picked;
    case key_home: home(s); break;
    case key_end: end(s); break;
    case key_left: left(s); break;
    case key_right: right(s); break;
    case key_up: up(s); break;
    case key_down: down(s); break;
    case key_pgup: page_up(s); break;
    case key_pgdn: page_down(s); break;
    default:
        if (key & 0xFF) search(s, key & 0xFF);
        break;
    }
    return after_key::goes_on;
}

// ---- The call ----------------------------------------------------------------------------

// The end of a list that opened its window: the page's first string to the caller, the
// window closed (the pointer hidden first, so that no cell put back holds it), code
// stored; value is what the call returns.
int finish(const pick_state& s, int code, int value) {
    if (s.top_out != nullptr) *s.top_out = s.topelem;
    pick_hide_pointer();
    wclose();
    wresult(code);
    return value;
}

// Keys and clicks until one ends the list.
int run_list(pick_state& s) {
    for (;;) {
        uint16_t key = take_click(s);
        if (key == 0) key = getxch();
        switch (take_key(s, key)) {
        case after_key::goes_on: break;
        case after_key::picked: return finish(s, 0, s.curelem);
        case after_key::cancelled: return finish(s, 1, -1);
        }
    }
}

// The end of a list that opened no window.
int refuse(int code) {
    wresult(code);
    return -1;
}

// Columns of items in width inside columns: as many as fit with two blank columns
// before each and two more at the left, at least one. The columns left over are shared
// out as gaps before each item and after the last, what does not share evenly half at
// the left as margin.
void lay_out(pick_state& s, int width) {
    const int fit = (width - 2) / (s.maxlen + 2);
    s.ncols = fit > 0 ? fit : 1;
    const int spare = width - s.ncols * s.maxlen;   // inside columns no item covers
    s.gap = spare / (s.ncols + 1);
    s.margin = (spare % (s.ncols + 1)) / 2;
    s.perpage = s.ncols * s.height;
}

}  // namespace

// The pointer as the pick list handles it (see inside.h).
void pick_hide_pointer() noexcept {
    if (_mouse & mouse_picks) mshidecur();
}
void pick_show_pointer() noexcept {
    if (!(_mouse & mouse_picks)) return;
    msshowcur();
    mscursor(0, 0xFFFF, 0x7700);
}

int pick_list(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
              int barattr, const char* const* table, int start, int* top, void (*open)(),
              void (*shown)()) noexcept {
    pick_state s{};
    s.table = table;
    s.top_out = top;
    s.wattr = wattr;
    s.barattr = barattr;
    int n = 0, maxlen = 0;
    for (; table != nullptr && table[n] != nullptr; ++n) {
        const int len = static_cast<int>(std::strlen(table[n]));
        if (len > maxlen) maxlen = len;
    }
    if (n == 0) return refuse(8);
    s.numelem = n;
    s.lastelem = n - 1;
    s.maxlen = maxlen;

    // The window: ecol -1 makes it as wide as the longest string.
    const int b = border_for(btype);
    if (ecol == -1) ecol = scol + b + maxlen + b - 1;
    const window_inside in = inside_of(srow, scol, erow, ecol, b);
    const int width = in.cols();
    s.height = in.rows();
    // No inside columns leaves no room for even the shortest string; without inside rows
    // the window has none to show it on.
    if (maxlen > width || width < 1) return refuse(8);
    if (s.height < 1) return refuse(5);
    pick_hide_pointer();
    if (wopen(srow, scol, erow, ecol, btype, battr, wattr) == 0) {
        pick_show_pointer();   // so that later lists still show it
        return -1;
    }
    // The arrows stand on the right border, one row in from each end, where there is a
    // border with a row between them.
    if ((_mouse & mouse_picks) && btype != 5 && srow + 2 < erow) {
        printc(srow + 1, ecol, battr, 0x18);
        printc(erow - 1, ecol, battr, 0x19);
        s.arrows = true;
    }
    pick_show_pointer();
    if (open != nullptr) open();
    pick_show_pointer();

    // The first page: the caller's, when it is one the list could have shown, else the
    // page start jumps to from the first.
    lay_out(s, width);
    s.topelem = 0;
    s.curelem = 0;
    s.botelem = s.numelem < s.perpage ? s.lastelem : s.perpage - 1;
    if (top == nullptr || !place(s, start, *top)) jump(s, start);
    draw_page(s);
    if (shown != nullptr) shown();
    return run_list(s);
}

int wpickstr(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
             int barattr, const char* const* table, int start, void (*open)()) noexcept {
    return pick_list(srow, scol, erow, ecol, btype, battr, wattr, barattr, table, start,
                     nullptr, open, nullptr);
}

}  // namespace vr
