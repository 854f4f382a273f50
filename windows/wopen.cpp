// The window stack: opening, closing, saving and restoring cells, borders, the cursor.
#include "windows/window.h"
#include "windows/inside.h"
#include "windows/wresult.h"

#include "screen/cells.h"

#include <cstdlib>
#include <cstring>

namespace vr {

namespace {

// The built-in settings a run starts with, and windows_reset goes back to.
constexpr _winfo_t winfo_at_start = {
    .active = nullptr,
    .hidden = nullptr,
    .menu = nullptr,
    .cmenu = nullptr,
    .helptr = nullptr,
    .handle = 0,
    .maxfiles = 500,
    .help = 0,
    .errno_ = 0,
    .total = 0,
    .mlevel = 0,
    .ilevel = 0,
    .esc = 1,
    .tabwidth = 8,
    .fillch = ' ',
};

}  // namespace

// constinit has the compiler fill this in, so code that runs during static initialization already
// finds the starting settings here.
constinit _winfo_t _winfo = winfo_at_start;

// Indexed by btype. box_ reads the first eight characters of a string: 0 top left corner, 1 top
// edge, 2 top right corner, 3 left side, 4 right side, 5 bottom left corner, 6 bottom edge, 7
// bottom right corner.
const char* const _box_table[6] = {
    "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9\xC5\xC3\xB4\xC2\xC1",   // single line
    "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC\xCE\xCC\xB9\xCB\xCA",   // double line
    "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD\xD7\xC7\xB6\xD2\xD0",   // single across, double down
    "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE\xD8\xC6\xB5\xD1\xCF",   // double across, single down
    "\xDC\xDC\xDC\xDD\xDE\xDF\xDF\xDF\xDD\xDD\xDD\xDD\xDD",   // solid half blocks
    "             ",                                          // none
};

namespace {

int allocs_before_failure = -1;   // -1: never fail

constexpr int save_header_words = 4;   // top, left, bottom, right

// Reports code and gives wopen its failure value. 0 cannot be mistaken for a window, as wopen
// raises the handle before using it and the first is 1.
WINDOW refuse(int code) {
    wresult(code);
    return 0;
}

// Corners are inclusive, so on 25 rows erow may be 24 but not 25. The order of the corners is not
// checked here.
bool on_screen(int srow, int scol, int erow, int ecol) {
    return srow >= 0 && scol >= 0 && erow < _vinfo.rows && ecol < _vinfo.cols;
}

}  // namespace

// Counts down to one forced failure, then disarms itself. After windows_fail_alloc(1) the first
// call allocates and leaves 0, the second returns null and sets -1, and the third allocates again.
void* window_alloc(std::size_t bytes) noexcept {
    if (allocs_before_failure == 0) {
        allocs_before_failure = -1;
        return nullptr;
    }
    if (allocs_before_failure > 0) --allocs_before_failure;
    return std::malloc(bytes);
}

void windows_fail_alloc(int after) noexcept { allocs_before_failure = after; }

// The windows must be closed before the settings are copied back: the copy clears active and
// total, after which the saved cells and records could no longer be reached.
void windows_reset() noexcept {
    while (_winfo.total > 0) wclose();
    _winfo = winfo_at_start;
    allocs_before_failure = -1;
}

// The corners are stored ahead of the cells, so wrestore needs nothing but the buffer. A block of
// 2 rows by 3 columns takes 6 + 4 = 10 words, 20 bytes. Null means a bad rectangle or no memory;
// otherwise the caller owns the buffer until wrestore takes it.
uint16_t* wsave(int srow, int scol, int erow, int ecol) noexcept {
    if (!on_screen(srow, scol, erow, ecol) || erow < srow || ecol < scol) return nullptr;
    const int width = ecol - scol + 1, height = erow - srow + 1;
    auto* buf = static_cast<uint16_t*>(
        window_alloc((static_cast<std::size_t>(width * height) + save_header_words) * 2));
    if (buf == nullptr) return nullptr;
    buf[0] = static_cast<uint16_t>(srow);
    buf[1] = static_cast<uint16_t>(scol);
    buf[2] = static_cast<uint16_t>(erow);
    buf[3] = static_cast<uint16_t>(ecol);
    uint16_t* out = buf + save_header_words;
    for (int r = srow; r <= erow; ++r, out += width)
        std::memcpy(out, _vinfo.vram + r * _vinfo.cols + scol, static_cast<std::size_t>(width) * 2);
    return buf;
}

// Uses up the buffer: it is freed here and must not be restored twice.
void wrestore(uint16_t* buf) noexcept {
    if (buf == nullptr) return;
    const int srow = buf[0], scol = buf[1], erow = buf[2], ecol = buf[3];
    const int width = ecol - scol + 1;
    const uint16_t* in = buf + save_header_words;
    for (int r = srow; r <= erow; ++r, in += width)
        std::memcpy(_vinfo.vram + r * _vinfo.cols + scol, in, static_cast<std::size_t>(width) * 2);
    std::free(buf);
}

// btype is used as an index unchecked, so callers must pass 0 to 5. The loops stop short of the
// corners, which are drawn last; a box of 2 by 2 cells is corners only.
void box_(int srow, int scol, int erow, int ecol, int btype, int attr) noexcept {
    const auto* set = reinterpret_cast<const unsigned char*>(_box_table[btype]);
    for (int c = scol + 1; c < ecol; ++c) {
        printc(srow, c, attr, set[1]);
        printc(erow, c, attr, set[6]);
    }
    for (int r = srow + 1; r < erow; ++r) {
        printc(r, scol, attr, set[3]);
        printc(r, ecol, attr, set[4]);
    }
    printc(srow, scol, attr, set[0]);
    printc(srow, ecol, attr, set[2]);
    printc(erow, scol, attr, set[5]);
    printc(erow, ecol, attr, set[7]);
}

WINDOW wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr) noexcept {
    if (btype < 0 || btype > 5) return refuse(9);
    const int border = border_for(btype);
    // A bordered window needs two rows and two columns for its border, a borderless one
    // a cell.
    if (erow - border < srow || ecol - border < scol || !on_screen(srow, scol, erow, ecol))
        return refuse(5);
    auto* w = static_cast<_wrec_t*>(window_alloc(sizeof(_wrec_t)));
    if (w == nullptr) return refuse(2);
    // Both allocations come before any change to the stack or the screen, so a failure leaves them
    // as they were. The cells must also be saved before the border and fill overwrite them. The
    // rectangle has been checked by now, so null can only mean no memory.
    uint16_t* saved = wsave(srow, scol, erow, ecol);
    if (saved == nullptr) {
        std::free(w);
        return refuse(2);
    }
    *w = _wrec_t{};
    w->prev = _winfo.active;
    if (_winfo.active != nullptr) _winfo.active->next = w;
    _winfo.active = w;
    const window_inside in = inside_of(srow, scol, erow, ecol, border);
    if (border) box_(srow, scol, erow, ecol, btype, battr);
    fill_(in.top, in.left, in.bottom, in.right, _winfo.fillch, wattr);
    // wclose does not lower this, so a closed window's handle is not given to the next one.
    ++_winfo.handle;
    w->wbuf = saved;
    w->whandle = _winfo.handle;
    w->srow = static_cast<uint8_t>(srow);
    w->scol = static_cast<uint8_t>(scol);
    w->erow = static_cast<uint8_t>(erow);
    w->ecol = static_cast<uint8_t>(ecol);
    w->btype = static_cast<uint8_t>(btype);
    w->wattr = static_cast<uint8_t>(wattr);
    w->battr = static_cast<uint8_t>(battr);
    w->border = static_cast<uint8_t>(border);
    w->row = static_cast<uint8_t>(in.top);
    w->column = static_cast<uint8_t>(in.left);
    w->attr = static_cast<uint8_t>(wattr);
    // Must precede wgotoxy, which refuses to work while total is 0.
    ++_winfo.total;
    wgotoxy(0, 0);
    gotoxy_(w->row, w->column);   // also where a window without an inside has no cell to offer
    // Replaces the 5 that wgotoxy reports for a window without an inside; such a window still
    // counts as opened.
    wresult(0);
    return w->whandle;
}

int wclose() noexcept {
    if (_winfo.total == 0) return wresult(4);
    _wrec_t* w = _winfo.active;
    // wshadoff takes no argument, so the window must still be the active one when it is called.
    if (w->wsbuf != nullptr) wshadoff();
    wrestore(w->wbuf);
    --_winfo.total;
    _winfo.active = w->prev;
    std::free(w);
    if (_winfo.active != nullptr) {
        _winfo.active->next = nullptr;
        // row and column hold screen positions, so the cursor returns to where the window beneath
        // last recorded it.
        gotoxy_(_winfo.active->row, _winfo.active->column);
    }
    return wresult(0);
}

int wchkrow(int wrow) noexcept {
    if (_winfo.total == 0) return wresult(4);
    return wrow < 0 || wrow >= inside_of(_winfo.active).rows() ? 1 : 0;
}

int wchkcol(int wcol) noexcept {
    if (_winfo.total == 0) return wresult(4);
    return wcol < 0 || wcol >= inside_of(_winfo.active).cols() ? 1 : 0;
}

int wchkcoord(int wrow, int wcol) noexcept {
    if (_winfo.total == 0) return wresult(4);
    return wchkrow(wrow) != 0 || wchkcol(wcol) != 0 ? 1 : 0;
}

// Turns a position inside the window into a screen position: with the inside starting at screen
// row 6, wrow 2 is stored as 8. A refused position leaves both the record and the cursor alone.
int wgotoxy(int wrow, int wcol) noexcept {
    if (_winfo.total == 0) return wresult(4);
    if (wchkcoord(wrow, wcol)) return wresult(5);
    _wrec_t* w = _winfo.active;
    const window_inside in = inside_of(w);
    w->row = static_cast<uint8_t>(in.top + wrow);
    w->column = static_cast<uint8_t>(in.left + wcol);
    gotoxy_(w->row, w->column);
    return wresult(0);
}

// Asks for the real cursor instead of the recorded row and column, so the result can lie outside
// the window, even below 0, if the cursor was moved by other means.
int wreadcur(int* wrow, int* wcol) noexcept {
    if (_winfo.total == 0) return wresult(4);
    const window_inside in = inside_of(_winfo.active);
    int row = 0, col = 0;
    readcur(&row, &col);
    *wrow = row - in.top;
    *wcol = col - in.left;
    return wresult(0);
}

int wtextattr(int attr) noexcept {
    if (_winfo.total == 0) return wresult(4);
    // Only the current attribute changes; wattr keeps the one the window was opened with, and
    // cells already drawn stay as they are.
    _winfo.active->attr = static_cast<uint8_t>(attr);
    return wresult(0);
}

}  // namespace vr
