// Titles in the top border and shadows to the right of and below the window.
#include "windows/window.h"
#include "windows/wresult.h"

#include "screen/cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vr {

namespace {

// The first column of a title of len characters in the top border.
int title_column(const _wrec_t* w, int len, int tpos) {
    const int start = w->scol + 1, avail = w->ecol - w->scol - 1;
    if (tpos == 1) return len <= avail - 3 ? start + 1 : start;
    if (tpos == 2) return len <= avail - 2 ? start + avail / 2 - len / 2 : start;
    int gap = avail - len;
    if (gap > 2) --gap;
    return len <= avail ? start + gap : start;
}

// Visits the shadow's cells in buffer order: the two columns right of the window on
// each row below its top one, then the row below it from its third column on. Cells
// off the screen are no shadow: they are skipped, and the same ones on the way back.
template <typename Visit>
void each_shadow_cell(const _wrec_t* w, Visit visit) {
    for (int r = w->srow + 1; r <= w->erow; ++r)
        for (int c = w->ecol + 1; c <= w->ecol + 2; ++c)
            if (c < _vinfo.cols) visit(r, c);
    const int below = w->erow + 1;
    if (below >= _vinfo.rows) return;
    for (int c = w->scol + 2; c <= w->ecol + 2; ++c)
        if (c < _vinfo.cols) visit(below, c);
}

uint16_t& cell_at(int row, int col) { return _vinfo.vram[row * _vinfo.cols + col]; }

}  // namespace

int wtitle(const char* str, int tpos, int tattr) noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (w->border && (str == nullptr || w->title != nullptr))
        box_(w->srow, w->scol, w->erow, w->ecol, w->btype, w->battr);
    const auto record = [&] {
        w->title = str;
        w->tpos = static_cast<uint8_t>(tpos);
        w->tattr = static_cast<uint8_t>(tattr);
        return wresult(0);
    };
    if (str == nullptr || !w->border) return record();
    const int len = static_cast<int>(std::strlen(str));
    const int avail = w->ecol - w->scol - 1;
    auto* copy = static_cast<char*>(window_alloc(static_cast<std::size_t>(std::max(avail, len)) + 1));
    if (copy == nullptr) return wresult(2);
    std::memcpy(copy, str, static_cast<std::size_t>(len) + 1);
    copy[std::min(avail, len)] = '\0';
    prints(w->srow, title_column(w, len, tpos), tattr, copy);
    std::free(copy);
    return record();
}

int wshadow(int attr) noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (w->wsbuf != nullptr) return wresult(0);
    int n = 0;
    each_shadow_cell(w, [&](int, int) { ++n; });
    auto* buf = static_cast<uint16_t*>(window_alloc(static_cast<std::size_t>(std::max(n, 1)) * 2));
    if (buf == nullptr) return wresult(2);
    int i = 0;
    each_shadow_cell(w, [&](int r, int c) {
        const uint16_t old = cell_at(r, c);
        buf[i++] = old;
        printc(r, c, (attr & 0xFF) | ((old >> 8) & 0x80), old & 0xFF);
    });
    w->wsbuf = buf;
    w->nshadow = static_cast<uint16_t>(n);
    w->wsattr = static_cast<uint8_t>(attr);
    return wresult(0);
}

int wshadoff() noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    if (w->wsbuf == nullptr) return wresult(0);
    int i = 0;
    each_shadow_cell(w, [&](int r, int c) { cell_at(r, c) = w->wsbuf[i++]; });
    std::free(w->wsbuf);
    w->wsbuf = nullptr;
    w->nshadow = 0;
    w->wsattr = 255;
    return wresult(0);
}

}  // namespace vr
