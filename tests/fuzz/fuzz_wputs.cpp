// wputs with arbitrary text, escape sequences included, into a window of any rectangle
// and border the screen can hold, on the virtual PC. What must hold after each call:
// the cells outside the window's inside are as the window left them when it opened
// (its border and title included), the window's cursor is in its inside, the window's
// record is as it was; and closing it brings the screen back as it was before.
// A write past the cell buffer is a global overflow that AddressSanitizer reports.
//
// Input: border type, the rectangle (top, left, then height and width less one, each
// kept on the screen), inside and border attributes, tab width, options (bit 0 a shadow,
// bit 1 a window beneath it), then the text: the strings between zero bytes are written
// one call each.
#include "screen/cells.h"
#include "screen/pc/pc.h"
#include "screen/pc/virt/virt.h"
#include "windows/window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The fuzzer's own checks get no coverage hooks; a replay built by another compiler has
// none anyway.
#if defined(__clang__)
#define checks_only [[clang::no_sanitize("coverage")]]
#else
#define checks_only
#endif

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wputs: %s\n", what);
    std::abort();
}

std::vector<uint16_t> screen() { return {vr::pc_vram, vr::pc_vram + vr::pc_cells}; }

struct record {   // the fields that text output must leave alone
    uint8_t srow, scol, erow, ecol, btype, wattr, battr, border;
    uint16_t* wbuf;
    uint16_t* wsbuf;
    bool operator==(const record&) const = default;
};

record record_of(const vr::_wrec_t* w) {
    return {w->srow, w->scol, w->erow, w->ecol, w->btype, w->wattr, w->battr, w->border, w->wbuf, w->wsbuf};
}

// The checks are the fuzzer's, not the code under test: no coverage hooks, so that the
// fuzzer's time goes to the code.
checks_only bool only_inside_changed(const std::vector<uint16_t>& opened,
                                                            bool has_inside, int top, int bottom,
                                                            int left, int right) {
    for (int r = 0; r < vr::pc_rows; ++r)
        for (int c = 0; c < vr::pc_cols; ++c) {
            const bool inside = has_inside && r >= top && r <= bottom && c >= left && c <= right;
            const int i = r * vr::pc_cols + c;
            if (!inside && vr::pc_vram[i] != opened[static_cast<std::size_t>(i)]) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    vr::windows_reset();
    vr::vpc_start();
    // A screen where every cell differs from its neighbours, so that any cell moved,
    // written or not put back shows.
    for (int i = 0; i < vr::pc_cells; ++i)
        vr::pc_vram[i] = static_cast<uint16_t>((static_cast<uint32_t>(i) * 2654435761u) >> 16);

    const int btype = data[0] % 6;
    const int srow = data[1] % vr::pc_rows, scol = data[2] % vr::pc_cols;
    const int erow = srow + data[3] % (vr::pc_rows - srow);
    const int ecol = scol + data[4] % (vr::pc_cols - scol);
    const int wattr = data[5], battr = data[6];
    vr::_winfo.tabwidth = static_cast<uint8_t>(1 + data[7] % 16);
    const uint8_t options = data[8];

    if (options & 2) vr::wopen(0, 0, vr::pc_rows - 1, vr::pc_cols - 1, 1, 0x17, 0x1F);
    const std::vector<uint16_t> before = screen();
    const int below = vr::_winfo.total;
    if (vr::wopen(srow, scol, erow, ecol, btype, battr, wattr) == 0) {
        if (screen() != before) fail("a refused window changed the screen");
        return 0;
    }
    vr::_wrec_t* w = vr::_winfo.active;
    if (options & 1) vr::wshadow(0x08);
    vr::wtitle("T", 2, 0x1E);
    const std::vector<uint16_t> opened = screen();
    const record rec = record_of(w);
    const int top = w->srow + w->border, bottom = w->erow - w->border;
    const int left = w->scol + w->border, right = w->ecol - w->border;
    const bool has_inside = top <= bottom && left <= right;

    std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t zero = std::min(text.find('\0', at), text.size());
        const std::string one = text.substr(at, zero - at);
        at = zero + 1;
        if (vr::wputs(one.c_str()) != 0 || vr::_winfo.errno_ != 0) fail("wputs did not give 0");
        if (vr::_winfo.active != w || vr::_winfo.total != below + 1) fail("the stack changed");
        if (!(record_of(w) == rec)) fail("the window's record changed");
        if (!only_inside_changed(opened, has_inside, top, bottom, left, right))
            fail("a cell outside the inside changed");
        if (has_inside && (w->row < top || w->row > bottom || w->column < left || w->column > right))
            fail("the window's cursor left its inside");
        int crow = 0, ccol = 0;
        vr::pc_read_cursor(&crow, &ccol);
        if (has_inside && (crow != w->row || ccol != w->column))
            fail("the hardware cursor is not the window's");
    }
    if (vr::wclose() != 0) fail("wclose failed");
    if (screen() != before) fail("closing did not bring the screen back");
    return 0;
}
