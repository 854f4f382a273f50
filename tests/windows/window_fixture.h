// Windows over a patterned background: every cell differs from its neighbours in
// character and attribute, and some blink, so that a cell put back wrong shows.
#pragma once

#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vr::test {

inline uint16_t background_cell(int row, int col) {
    const int ch = '!' + (row * 7 + col) % 90;
    const int attr = (row * 37 + col * 11 + 1) & 0xFF;
    return static_cast<uint16_t>(attr << 8 | ch);
}


// A rectangle of screen cells, rows srow..erow and columns scol..ecol.
struct screen_rect {
    int srow, scol, erow, ecol;
};

// The first cell outside r where screens a and b differ, as "row,col"; empty when none
// does. The default rectangle holds no cell.
inline std::string differs_outside(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
                                   screen_rect r = {0, 0, -1, -1}) {
    for (int row = 0; row < pc_rows; ++row)
        for (int col = 0; col < pc_cols; ++col) {
            const bool in = row >= r.srow && row <= r.erow && col >= r.scol && col <= r.ecol;
            const auto i = static_cast<std::size_t>(row * pc_cols + col);
            if (!in && a[i] != b[i]) return std::to_string(row) + "," + std::to_string(col);
        }
    return {};
}

struct window_pc : vpc_fixture {
    window_pc() {
        for (int r = 0; r < pc_rows; ++r)
            for (int c = 0; c < pc_cols; ++c) pc_vram[r * pc_cols + c] = background_cell(r, c);
    }

    static _wrec_t& win() { return *_winfo.active; }
    static int top() { return win().srow + win().border; }
    static int left() { return win().scol + win().border; }
    static int right() { return win().ecol - win().border; }

    // Inside row r of the active window, as text and as attributes.
    static std::string in_text(int r) { return row_text(top() + r, left(), right()); }
    static std::string in_attrs(int r) { return row_attrs(top() + r, left(), right()); }

    // The active window's cursor relative to its inside, "row,col", with the hardware
    // cursor named as well when it stands elsewhere.
    static std::string wcursor() {
        const _wrec_t& w = win();
        std::string s = std::to_string(w.row - top()) + "," + std::to_string(w.column - left());
        int r = 0, c = 0;
        pc_read_cursor(&r, &c);
        if (r != w.row || c != w.column) s += " (hardware " + cursor() + ")";
        return s;
    }

    // The first cell outside rows sr..er, columns sc..ec that differs from before, as
    // "row,col"; empty when there is none.
    static std::string changed_outside(const std::vector<uint16_t>& before, int sr, int sc, int er,
                                       int ec) {
        return differs_outside(before, cells(), {sr, sc, er, ec});
    }

    // The same, outside the active window's inside.
    static std::string changed_outside_inside(const std::vector<uint16_t>& before) {
        return changed_outside(before, top(), left(), win().erow - win().border, right());
    }
};

}  // namespace vr::test
