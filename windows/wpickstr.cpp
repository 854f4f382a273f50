// The pick list: a table of strings in a window of its own, in as many columns as fit,
// with a bar moved by keys, first characters or the mouse, paging and scrolling by rows.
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

// Counts are int: a table may hold more strings than a 16-bit count can name.
struct _pick_t {
    int numelem;   // strings in the table
    int lastelem;  // numelem - 1
    int curelem;   // the string with the bar, the one Enter returns
    int topelem;   // first string shown; a multiple of ncols
    int botelem;   // last string shown
    int ncols;     // strings per row
    int perpage;   // ncols x height
    int maxlen;    // width of an item: the longest string
    int width;     // inside columns
    int height;    // inside rows
    int spare;     // inside columns no item covers
    int gap;       // blank columns before each item
    int margin;    // further blank columns at the left
    int wattr;     // items without the bar
    int barattr;   // the item with the bar
    int arrows;    // 1 when the scroll arrows are drawn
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

struct picker {
    _pick_t s;
    const char* const* table;
    int* top_out;   // where the first string shown goes as the list ends; may be null

    // ---- page arithmetic ---------------------------------------------------------------
    int rowfirst(int i) const { return i / s.ncols * s.ncols; }
    int rowlast(int i) const {
        const int last = (i / s.ncols + 1) * s.ncols - 1;
        return last < s.numelem ? last : s.lastelem;
    }
    int topfor(int i) const {
        const int top = rowfirst(i) + s.ncols - s.perpage;
        return top < 0 ? 0 : top;
    }
    int botfor(int i) const {
        const int bot = i + s.perpage - 1;
        return bot < s.lastelem ? bot : s.lastelem;
    }

    // ---- drawing -----------------------------------------------------------------------
    int item_col(int c) const { return c * s.maxlen + (c + 1) * s.gap + s.margin; }

    void draw_item(int r, int c, int index, int attr) const {
        const char* str = index < s.numelem ? table[index] : "";
        const int len = static_cast<int>(std::strlen(str));
        const int x = item_col(c);
        for (int i = 0; i < s.maxlen; ++i)
            wprintc(r, x + i, attr, i < len ? static_cast<unsigned char>(str[i]) : ' ');
    }

    void drawelem(bool hilite) const {
        const int k = s.curelem - s.topelem;
        if (k < 0) return;   // scrolled away by the mouse: nothing to draw over
        const int r = k / s.ncols, c = k % s.ncols;
        wgotoxy(r, item_col(c));
        hide_pointer();
        draw_item(r, c, s.curelem, hilite ? s.barattr : s.wattr);
        show_pointer();
    }

    void drawrow(int r, bool hilite) const {
        for (int c = 0; c < s.ncols; ++c) {
            const int index = s.topelem + r * s.ncols + c;
            draw_item(r, c, index, hilite && index == s.curelem ? s.barattr : s.wattr);
        }
    }

    void drawpage() const {
        hide_pointer();
        for (int r = 0; r < s.height; ++r) drawrow(r, true);
        show_pointer();
    }

    void movebar(int j) {
        drawelem(false);
        s.curelem = j;
        drawelem(true);
    }

    // ---- the pointer ---------------------------------------------------------------------
    static void hide_pointer() {
        if (_mouse & mouse_picks) mshidecur();
    }
    static void show_pointer() {
        if (!(_mouse & mouse_picks)) return;
        msshowcur();
        mscursor(0, 0xFFFF, 0x7700);
    }

    // ---- moving --------------------------------------------------------------------------
    void jump(int i) {
        if (i < 0 || i > s.lastelem) i = 0;
        if (s.topelem <= i && i <= s.botelem) return movebar(i);
        s.curelem = i;
        s.botelem = botfor(rowfirst(i));
        s.topelem = topfor(s.botelem);
        drawpage();
    }

    // The bar on i with the page from top, when that is a page the list could have shown
    // with the bar there (i above it too, where the mouse scrolls the bar away); false,
    // nothing changed, otherwise. The caller draws the page.
    bool place(int i, int top) {
        if (i < 0 || i > s.lastelem || top < 0 || top > s.lastelem || top % s.ncols != 0)
            return false;
        if (i > botfor(top)) return false;
        s.curelem = i;
        s.topelem = top;
        s.botelem = botfor(top);
        return true;
    }

    bool more_than_one_row() const { return rowfirst(s.botelem) != s.topelem; }

    void scrollup(bar_on_scroll bar) {
        if (s.topelem == 0) return;
        hide_pointer();
        const bool moves = bar != bar_on_scroll::rides_along;
        if (moves) drawelem(false);
        s.topelem -= s.ncols;
        s.botelem = rowlast(s.botelem - s.ncols);
        if (moves) s.curelem -= s.ncols;
        if (more_than_one_row()) wscroll(1, 0);
        drawrow(0, bar == bar_on_scroll::keeps_place);
        show_pointer();
    }

    void scrolldn(bar_on_scroll bar) {
        if (s.botelem == s.lastelem) return;
        hide_pointer();
        const bool moves = bar != bar_on_scroll::rides_along;
        if (moves) drawelem(false);
        s.topelem += s.ncols;
        s.botelem = rowlast(s.botelem + 1);
        if (moves && s.curelem + s.ncols <= s.botelem) s.curelem += s.ncols;
        if (more_than_one_row()) wscroll(1, 1);
        drawrow(s.height - 1, bar == bar_on_scroll::keeps_place);
        show_pointer();
    }

    void pagedn() {
        if (s.botelem == s.lastelem) return;
        const int off = s.curelem - s.topelem;
        s.botelem = botfor(s.botelem + 1);
        s.topelem = topfor(s.botelem);
        s.curelem = s.topelem + off;
        if (s.curelem > s.lastelem) s.curelem -= s.ncols;
        drawpage();
    }

    void pageup() {
        if (s.topelem == 0) return;
        const int off = s.curelem - s.topelem;
        s.topelem = topfor(s.topelem - 1);
        s.botelem = botfor(s.topelem);
        s.curelem = s.topelem + off;
        drawpage();
    }

    void home() {
        if (s.curelem == 0) return;
        if (s.topelem == 0) return movebar(0);
        s.curelem = s.topelem = 0;
        s.botelem = botfor(0);
        drawpage();
    }

    void end() {
        if (s.curelem == s.lastelem) return;
        if (s.botelem == s.lastelem) return movebar(s.lastelem);
        s.curelem = s.botelem = s.lastelem;
        s.topelem = topfor(s.lastelem);
        drawpage();
    }

    void left() {
        if (s.curelem == 0) return;
        drawelem(false);
        if (s.curelem == s.topelem) scrollup(bar_on_scroll::rides_along);
        --s.curelem;
        drawelem(true);
    }

    void right() {
        if (s.curelem == s.lastelem) return;
        drawelem(false);
        if (s.curelem == s.botelem) scrolldn(bar_on_scroll::rides_along);
        ++s.curelem;
        drawelem(true);
    }

    void up() {
        if (s.curelem - s.ncols < s.topelem) return scrollup(bar_on_scroll::keeps_place);
        movebar(s.curelem - s.ncols);
    }

    void down() {
        if (s.curelem + s.ncols > s.botelem) {
            // With no string below the bar, the scroll only shows the shorter last row.
            return scrolldn(s.curelem + s.ncols > s.lastelem ? bar_on_scroll::rides_along
                                                             : bar_on_scroll::keeps_place);
        }
        movebar(s.curelem + s.ncols);
    }

    // The next string after the current one, round the table, that begins with ch.
    void search(int ch) {
        const int c = ascii_upper(ch);
        for (int n = 1; n <= s.lastelem; ++n) {
            const int j = (s.curelem + n) % s.numelem;
            if (ascii_upper(static_cast<unsigned char>(table[j][0])) == c) return jump(j);
        }
    }

    // ---- the mouse -----------------------------------------------------------------------
    int hit_test(int row, int col) const {
        const _wrec_t* w = _winfo.active;
        const window_inside in = inside_of(w);
        for (int i = s.topelem; i <= s.botelem; ++i) {
            const int x = in.left + item_col(i % s.ncols);
            if (row == in.top + (i - s.topelem) / s.ncols && x <= col && col <= x + s.maxlen - 1)
                return i;
        }
        if (s.arrows && col == w->ecol) {
            if (row == w->srow + 1) return hit_up;
            if (row == w->erow - 1) return hit_down;
        }
        return hit_nothing;
    }

    // A key from the mouse, or 0 when a key waits to be read. An empty pass sleeps until
    // input arrives; holding the button on an arrow scrolls one row per tick.
    //
    // A quick click reaches the driver as a press and its release at once, so by the time
    // the status is read the button is up again. The press counts kept by the driver still
    // show it: each press on an arrow counts as the button held there for one tick, so a
    // click scrolls one row, and a second click within that tick one more.
    uint16_t mouse_poll() {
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
            const int hit = hit_test(row, col);
            if (hit == hit_up || hit == hit_down) {
                if (b == left_alone || (b == 0 && clicks > 0)) {
                    if (clicks > 0) --clicks;
                    hit == hit_up ? scrollup(bar_on_scroll::hidden) : scrolldn(bar_on_scroll::hidden);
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

    int finish(int code, int value) {
        if (top_out != nullptr) *top_out = s.topelem;
        hide_pointer();
        wclose();
        wresult(code);
        return value;
    }

    int input_loop() {
        for (;;) {
            uint16_t key = mouse_poll();
            if (key == 0) key = getxch();
            switch (key) {
            case key_esc:
                if (_winfo.esc) return finish(1, -1);
                search(key & 0xFF);
                break;
            case key_enter: return finish(0, s.curelem);
            case key_home: home(); break;
            case key_end: end(); break;
            case key_left: left(); break;
            case key_right: right(); break;
            case key_up: up(); break;
            case key_down: down(); break;
            case key_pgup: pageup(); break;
            case key_pgdn: pagedn(); break;
            default:
                if (key & 0xFF) search(key & 0xFF);
                break;
            }
        }
    }
};

int refuse(int code) {
    wresult(code);
    return -1;
}

}  // namespace

void pick_hide_pointer() noexcept { picker::hide_pointer(); }
void pick_show_pointer() noexcept { picker::show_pointer(); }

int pick_list(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
              int barattr, const char* const* table, int start, int* top, void (*open)(),
              void (*shown)()) noexcept {
    picker p{};
    p.table = table;
    p.top_out = top;
    int n = 0, maxlen = 0;
    for (; table != nullptr && table[n] != nullptr; ++n) {
        const int len = static_cast<int>(std::strlen(table[n]));
        if (len > maxlen) maxlen = len;
    }
    if (n == 0) return refuse(8);
    _pick_t& s = p.s;
    s.numelem = n;
    s.lastelem = n - 1;
    s.maxlen = maxlen;
    s.wattr = wattr;
    s.barattr = barattr;
    const int b = border_for(btype);
    if (ecol == -1) ecol = scol + b + maxlen + b - 1;
    const window_inside in = inside_of(srow, scol, erow, ecol, b);
    s.width = in.cols();
    s.height = in.rows();
    // No inside columns leaves no room for even the shortest string; without inside rows
    // the window has none to show it on.
    if (maxlen > s.width || s.width < 1) return refuse(8);
    if (s.height < 1) return refuse(5);
    picker::hide_pointer();
    if (wopen(srow, scol, erow, ecol, btype, battr, wattr) == 0) {
        picker::show_pointer();   // so that later lists still show it
        return -1;
    }
    if ((_mouse & mouse_picks) && btype != 5 && srow + 2 < erow) {
        printc(srow + 1, ecol, battr, 0x18);
        printc(erow - 1, ecol, battr, 0x19);
        s.arrows = 1;
    }
    picker::show_pointer();
    if (open != nullptr) open();
    picker::show_pointer();
    const int fit = (s.width - 2) / (maxlen + 2);
    s.ncols = fit > 0 ? fit : 1;
    s.spare = s.width - s.ncols * maxlen;
    s.gap = s.spare / (s.ncols + 1);
    s.margin = (s.spare % (s.ncols + 1)) / 2;
    s.perpage = s.ncols * s.height;
    s.topelem = 0;
    s.curelem = 0;
    s.botelem = s.numelem < s.perpage ? s.lastelem : s.perpage - 1;
    if (top == nullptr || !p.place(start, *top)) p.jump(start);
    p.drawpage();
    if (shown != nullptr) shown();
    return p.input_loop();
}

int wpickstr(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
             int barattr, const char* const* table, int start, void (*open)()) noexcept {
    return pick_list(srow, scol, erow, ecol, btype, battr, wattr, barattr, table, start,
                     nullptr, open, nullptr);
}

}  // namespace vr
