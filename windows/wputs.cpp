// Text output into the active window's inside: teletype rules, escape sequences,
// formatted output, single cells, centred lines, clearing and scrolling. A window with
// no inside rows or columns takes no text at all: its border is never written over.
#include "windows/window.h"
#include "windows/inside.h"
#include "windows/wresult.h"

#include "screen/cells.h"
#include "screen/pc/pc.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vr {

namespace {

constexpr char esc = 27;
constexpr std::size_t printf_room = 256;

bool has_inside(const _wrec_t* w) {
    const window_inside in = inside_of(w);
    return in.rows() > 0 && in.cols() > 0;
}

// After a character: wrap at the right edge, scroll at the bottom, and store the cursor.
// row and col are ints so that a tab stop far past the edge still reads as past it.
void wrap_and_scroll(_wrec_t* w, int row, int col) {
    const window_inside in = inside_of(w);
    if (col > in.right) {
        col = in.left;
        ++row;
    }
    if (row > in.bottom) {
        wscroll(1, 1);
        --row;
    }
    w->row = static_cast<uint8_t>(row);
    w->column = static_cast<uint8_t>(col);
}

// One character by the teletype rules, the window's cursor moved; the hardware cursor
// is left to the caller.
void put_one(_wrec_t* w, int ch) {
    const window_inside in = inside_of(w);
    int row = w->row, col = w->column;
    switch (ch) {
    case 7: _stdoutch(7); break;
    case 8:
        if (col > in.left) {
            --col;
        } else if (row > in.top) {
            --row;
            col = in.right;
        }
        break;
    case 9: col = in.left + tabstop(col - in.left, _winfo.tabwidth); break;   // may pass the edge
    case 10: col = in.left, ++row; break;
    case 13: col = in.left; break;
    default:
        _vinfo.vram[row * _vinfo.cols + col] = static_cast<uint16_t>(w->attr << 8 | ch);
        ++col;
        break;
    }
    wrap_and_scroll(w, row, col);
}

int relative_row(const _wrec_t* w) { return w->row - inside_of(w).top; }
int relative_col(const _wrec_t* w) { return w->column - inside_of(w).left; }

// The escape sequences starting at p (an ESC); returns the last character consumed.
// A string that ends inside a sequence ends there.
const char* wescape(_wrec_t* w, const char* p) {
    int base = w->attr;
    while (*p == esc) {
        const char code = p[1];
        const auto arg = [&](int i) { return static_cast<unsigned char>(p[i]); };
        std::size_t used = 2;
        switch (code) {
        case '\0': return p;
        case '+': base = (base + 1) & 0xFF; wtextattr(base); break;
        case '-': base = (base - 1) & 0xFF; wtextattr(base); break;
        case 'I': wtextattr(base ^ 0x08); break;
        case 'L': wtextattr(base ^ 0x80); break;
        case 'X': wtextattr(revsattr(base)); break;
        case 'A': case 'F': case 'B': case 'R': case 'C': case 'E':
            if (p[2] == '\0') return p + 1;
            used = 3;
            if (code == 'A') wtextattr(arg(2));
            if (code == 'F') wtextattr((arg(2) & 0x07) | (base & 0xF8));
            if (code == 'B') wtextattr((arg(2) & 0x70) | (base & 0x8F));
            if (code == 'R') wgotoxy(static_cast<signed char>(arg(2)), relative_col(w));
            if (code == 'C') wgotoxy(relative_row(w), static_cast<signed char>(arg(2)));
            if (code == 'E' && p[2] == 'L') wclreol();
            if (code == 'E' && p[2] == 'S') wclreos();
            if (code == 'E' && p[2] == 'W') wcclear(w->wattr);
            break;
        case 'D':
            if (p[2] == '\0') return p + 1;
            if (p[3] == '\0') return p + 2;
            used = 4;
            if (static_cast<signed char>(arg(3)) > 0) wdupc(arg(2), arg(3));
            break;
        default:
            if (code != esc) return p;   // dropped: the character after it is text
            used = 1;
            break;
        }
        p += used;
    }
    return p - 1;
}

}  // namespace

// In 64 bits, so that a column near the top of int cannot overflow on the way.
int tabstop(int col, int tabwidth) noexcept {
    const int64_t width = tabwidth < 1 ? 1 : tabwidth;
    const int64_t stop = col + width - ((col + width) % width);
    return static_cast<int>(std::min<int64_t>(stop, INT_MAX));
}

int wputc(int ch) noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (has_inside(w)) {
        put_one(w, ch & 0xFF);
        gotoxy_(w->row, w->column);
    }
    return wresult(0);
}

int wputs(const char* str) noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (!has_inside(w)) return wresult(0);
    for (const char* p = str; *p != '\0'; ++p) {
        if (*p == esc) {
            p = wescape(w, p);
            wrap_and_scroll(w, w->row, w->column);
        } else {
            put_one(w, static_cast<unsigned char>(*p));
        }
    }
    gotoxy_(w->row, w->column);
    return wresult(0);
}

int wprintf(const char* fmt, ...) noexcept {
    char buf[printf_room];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);   // cut to 255 characters
    va_end(args);
    wputs(buf);
    return _winfo.errno_;
}

int wprintc(int wrow, int wcol, int attr, int ch) noexcept {
    if (_winfo.total == 0) return wresult(4);
    if (wchkcoord(wrow, wcol)) return wresult(5);
    const window_inside in = inside_of(_winfo.active);
    printc(in.top + wrow, in.left + wcol, attr, ch);
    return wresult(0);
}

int wcenters(int wrow, int attr, const char* str) noexcept {
    if (_winfo.total == 0) return wresult(4);
    if (wchkcoord(wrow, 0)) return wresult(5);
    const window_inside in = inside_of(_winfo.active);
    const int width = in.cols();
    const int len = static_cast<int>(std::strlen(str));
    if (len > width) return wresult(8);
    prints(in.top + wrow, in.left + width / 2 - len / 2, attr, str);
    return wresult(0);
}

int wdupc(int ch, int count) noexcept {
    if (_winfo.total == 0) return wresult(4);
    for (int i = 0; i < count; ++i) wputc(ch);
    return _winfo.errno_;
}

int wclreol() noexcept {
    if (_winfo.total == 0) return wresult(4);
    const _wrec_t* w = _winfo.active;
    if (has_inside(w)) fill_(w->row, w->column, w->row, inside_of(w).right, _winfo.fillch, w->attr);
    return wresult(0);
}

int wclreos() noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (!has_inside(w)) return wresult(0);
    const int wrow = relative_row(w), wcol = relative_col(w);
    const window_inside in = inside_of(w);
    wclreol();
    for (int r = wrow + 1; r <= in.bottom - in.top; ++r) {
        wgotoxy(r, 0);
        wclreol();
    }
    wgotoxy(wrow, wcol);
    return wresult(0);
}

int wcclear(int attr) noexcept {
    if (_winfo.total == 0) return wresult(4);
    const _wrec_t* w = _winfo.active;
    if (!has_inside(w)) return wresult(0);
    const window_inside in = inside_of(w);
    fill_(in.top, in.left, in.bottom, in.right, _winfo.fillch, attr);
    wgotoxy(0, 0);
    return wresult(0);
}

int wscroll(int count, int direction) noexcept {
    if (_winfo.total == 0) return wresult(4);
    const _wrec_t* w = _winfo.active;
    if (!has_inside(w)) return wresult(0);
    const window_inside in = inside_of(w);
    const int rows = in.rows();
    if (count > rows) count = rows;
    if (direction != 0)
        pc_scroll_up(count, w->wattr, in.top, in.left, in.bottom, in.right);
    else
        pc_scroll_down(count, w->wattr, in.top, in.left, in.bottom, in.right);
    return wresult(0);
}

}  // namespace vr
