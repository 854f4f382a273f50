// What the window layer's files share beyond window.h: the inside of a window, and the
// pick list's entry for the file picker.
//
// The inside of a window: its rectangle less the one-cell border, when it has one; the
// cells text goes into and window-relative positions count from.
//
// Rows top..bottom and columns left..right are screen cells, both ends included. The
// arithmetic is the same for a rectangle not yet opened, so a caller can size a window's
// contents before wopen checks the rectangle. rows() and cols() count the inside: 0 for
// a window without inside rows or columns (bordered and two cells high or wide: bottom
// is then top - 1, right left - 1; wopen opens such windows), and below 0 for a rectangle
// too small even for its border, which wopen refuses.
#pragma once

#include "windows/window.h"

namespace vr {

struct window_inside {
    int top, left, bottom, right;   // screen cells, both corners included

    constexpr int rows() const noexcept { return bottom - top + 1; }
    constexpr int cols() const noexcept { return right - left + 1; }
};

// 1 when border type btype draws a border, 0 for type 5 (none). Any other type counts as
// bordered; wopen refuses the ones outside 0-5.
constexpr int border_for(int btype) noexcept { return btype == 5 ? 0 : 1; }

// The inside of the rectangle with border cells (0 or 1) on each side.
constexpr window_inside inside_of(int srow, int scol, int erow, int ecol, int border) noexcept {
    return {srow + border, scol + border, erow - border, ecol - border};
}

// The inside of an open window.
constexpr window_inside inside_of(const _wrec_t* w) noexcept {
    return inside_of(w->srow, w->scol, w->erow, w->ecol, w->border);
}

// Four corners and a cell between them: 1 by 1 inside, and none for a 2 by 2 window.
static_assert(inside_of(0, 0, 2, 2, 1).rows() == 1 && inside_of(0, 0, 2, 2, 1).cols() == 1);
static_assert(inside_of(3, 4, 4, 5, 1).rows() == 0 && inside_of(3, 4, 4, 5, 1).cols() == 0);
static_assert(inside_of(3, 4, 3, 4, border_for(5)).rows() == 1);

// ---- The pick list, as the file picker uses it -------------------------------------------
// wpickstr with what the file picker needs to show a listing again as it was left. top,
// when not null, names on entry the first string of the page to show: taken when it is
// in the table, begins a row and leaves start no lower than the page's last string (start
// may lie above the page, as after the mouse scrolled the bar away); else, and with -1,
// start places the page as in wpickstr. On return it holds the first string shown as the
// list ended; unchanged when no window opened. shown, when not null, is called once
// after the first page is drawn and before the first key is read, with the list's window
// active; the screen reaches the terminal only when input is awaited, so what it draws
// over the list is seen with the list. wpickstr is this with neither.
int pick_list(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
              int barattr, const char* const* table, int start, int* top, void (*open)(),
              void (*shown)()) noexcept;

// The pointer as the pick list handles it: hidden while cells are drawn, saved or put
// back, so that no saved cell holds it, and shown again before input is awaited. Both do
// nothing unless the mouse serves pick lists.
void pick_hide_pointer() noexcept;
void pick_show_pointer() noexcept;

}  // namespace vr
