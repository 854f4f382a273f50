// The pick list: a table of strings in a window of its own, in as many columns as fit,
// with a bar moved by keys, first characters or the mouse, paging and scrolling by rows.
#include "windows/window.h"
#include "windows/wresult.h"

#include "screen/ascii.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pc/pc.h"

#include <cstring>

namespace vr {

namespace {

struct _pick_t {
    int16_t numelem;   // strings in the table
    int16_t lastelem;  // numelem - 1
    int16_t curelem;   // the string with the bar, the one Enter returns
    int16_t topelem;   // first string shown; a multiple of ncols
    int16_t botelem;   // last string shown
    int16_t ncols;     // strings per row
    int16_t perpage;   // ncols x height
    int16_t maxlen;    // width of an item: the longest string
    int16_t width;     // inside columns
    int16_t height;    // inside rows
    int16_t spare;     // inside columns no item covers
    int16_t gap;       // blank columns before each item
    int16_t margin;    // further blank columns at the left
    int16_t wattr;     // items without the bar
    int16_t barattr;   // the item with the bar
    int16_t arrows;    // 1 when the scroll arrows are drawn
};

constexpr int hit_nothing = -1, hit_up = -2, hit_down = -3;
constexpr int left_alone = 1;   // button state: the left button alone is down

struct picker {
    _pick_t s;
    const char* const* table;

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
        s.curelem = static_cast<int16_t>(j);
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
        s.curelem = static_cast<int16_t>(i);
        s.botelem = static_cast<int16_t>(botfor(rowfirst(i)));
        s.topelem = static_cast<int16_t>(topfor(s.botelem));
        drawpage();
    }

    bool more_than_one_row() const { return rowfirst(s.botelem) != s.topelem; }

    void scrollup(int mode) {
        if (s.topelem == 0) return;
        hide_pointer();
        if (mode != 0) drawelem(false);
        s.topelem = static_cast<int16_t>(s.topelem - s.ncols);
        s.botelem = static_cast<int16_t>(rowlast(s.botelem - s.ncols));
        if (mode == 2 || mode == 3) s.curelem = static_cast<int16_t>(s.curelem - s.ncols);
        if (more_than_one_row()) wscroll(1, 0);
        drawrow(0, mode == 2);
        show_pointer();
    }

    void scrolldn(int mode) {
        if (s.botelem == s.lastelem) return;
        hide_pointer();
        if (mode != 0) drawelem(false);
        s.topelem = static_cast<int16_t>(s.topelem + s.ncols);
        s.botelem = static_cast<int16_t>(rowlast(s.botelem + 1));
        if ((mode == 2 || mode == 3) && s.curelem + s.ncols <= s.botelem)
            s.curelem = static_cast<int16_t>(s.curelem + s.ncols);
        if (more_than_one_row()) wscroll(1, 1);
        drawrow(s.height - 1, mode == 2);
        show_pointer();
    }

    void pagedn() {
        if (s.botelem == s.lastelem) return;
        const int off = s.curelem - s.topelem;
        s.botelem = static_cast<int16_t>(botfor(s.botelem + 1));
        s.topelem = static_cast<int16_t>(topfor(s.botelem));
        s.curelem = static_cast<int16_t>(s.topelem + off);
        if (s.curelem > s.lastelem) s.curelem = static_cast<int16_t>(s.curelem - s.ncols);
        drawpage();
    }

    void pageup() {
        if (s.topelem == 0) return;
        const int off = s.curelem - s.topelem;
        s.topelem = static_cast<int16_t>(topfor(s.topelem - 1));
        s.botelem = static_cast<int16_t>(botfor(s.topelem));
        s.curelem = static_cast<int16_t>(s.topelem + off);
        drawpage();
    }

    void home() {
        if (s.curelem == 0) return;
        if (s.topelem == 0) return movebar(0);
        s.curelem = s.topelem = 0;
        s.botelem = static_cast<int16_t>(botfor(0));
        drawpage();
    }

    void end() {
        if (s.curelem == s.lastelem) return;
        if (s.botelem == s.lastelem) return movebar(s.lastelem);
        s.curelem = s.botelem = s.lastelem;
        s.topelem = static_cast<int16_t>(topfor(s.lastelem));
        drawpage();
    }

    void left() {
        if (s.curelem == 0) return;
        drawelem(false);
        if (s.curelem == s.topelem) scrollup(0);
        --s.curelem;
        drawelem(true);
    }

    void right() {
        if (s.curelem == s.lastelem) return;
        drawelem(false);
        if (s.curelem == s.botelem) scrolldn(0);
        ++s.curelem;
        drawelem(true);
    }

    void up() {
        if (s.curelem - s.ncols < s.topelem) return scrollup(2);
        movebar(s.curelem - s.ncols);
    }

    void down() {
        if (s.curelem + s.ncols > s.botelem) return scrolldn(s.curelem + s.ncols > s.lastelem ? 0 : 2);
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
        for (int i = s.topelem; i <= s.botelem; ++i) {
            const int x = w->scol + w->border + item_col(i % s.ncols);
            if (row == w->srow + w->border + (i - s.topelem) / s.ncols && x <= col && col <= x + s.maxlen - 1)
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
    uint16_t mouse_poll() {
        if (!(_mouse & mouse_picks)) return 0;
        msbclear();
        for (;;) {
            if (kbhit()) return 0;
            int b = 0, count = 0, row = 0, col = 0;
            msbreles(1, &b, &count, &row, &col);
            if (count > 0) return key_esc;
            msstatus(&b, &row, &col);
            const int hit = hit_test(row, col);
            if (hit == hit_up || hit == hit_down) {
                if (b == left_alone) {
                    hit == hit_up ? scrollup(3) : scrolldn(3);
                    delay_(1);
                    msbclear();
                    continue;
                }
            } else if (hit == hit_nothing) {
                msbclear();
            } else {
                msbreles(0, &b, &count, &row, &col);
                if (count > 0) {
                    s.curelem = static_cast<int16_t>(hit);
                    return key_enter;
                }
            }
            pc_wait_input();
        }
    }

    int finish(int code, int value) {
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

int wpickstr(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
             int barattr, const char* const* table, int start, void (*open)()) noexcept {
    picker p{};
    p.table = table;
    int n = 0, maxlen = 0;
    for (; table != nullptr && table[n] != nullptr; ++n) {
        const int len = static_cast<int>(std::strlen(table[n]));
        if (len > maxlen) maxlen = len;
    }
    if (n == 0) return refuse(8);
    _pick_t& s = p.s;
    s.numelem = static_cast<int16_t>(n);
    s.lastelem = static_cast<int16_t>(n - 1);
    s.maxlen = static_cast<int16_t>(maxlen);
    s.wattr = static_cast<int16_t>(wattr);
    s.barattr = static_cast<int16_t>(barattr);
    const int b = btype == 5 ? 0 : 1;
    if (ecol == -1) ecol = scol + b + maxlen + b - 1;
    s.width = static_cast<int16_t>((ecol - b) - (scol + b) + 1);
    s.height = static_cast<int16_t>((erow - b) - (srow + b) + 1);
    if (s.width < 1 || s.height < 1) return refuse(5);
    if (maxlen > s.width) return refuse(8);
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
    s.ncols = static_cast<int16_t>(fit > 0 ? fit : 1);
    s.spare = static_cast<int16_t>(s.width - s.ncols * maxlen);
    s.gap = static_cast<int16_t>(s.spare / (s.ncols + 1));
    s.margin = static_cast<int16_t>((s.spare % (s.ncols + 1)) / 2);
    s.perpage = static_cast<int16_t>(s.ncols * s.height);
    s.topelem = 0;
    s.curelem = 0;
    s.botelem = static_cast<int16_t>(s.numelem < s.perpage ? s.lastelem : s.perpage - 1);
    p.jump(start);
    p.drawpage();
    return p.input_loop();
}

}  // namespace vr
