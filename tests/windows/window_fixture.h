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
        for (int r = 0; r < pc_rows; ++r)
            for (int c = 0; c < pc_cols; ++c) {
                const bool in = r >= sr && r <= er && c >= sc && c <= ec;
                if (!in && before[static_cast<std::size_t>(r * pc_cols + c)] != cell(r, c))
                    return std::to_string(r) + "," + std::to_string(c);
            }
        return {};
    }

    // The same, outside the active window's inside.
    static std::string changed_outside_inside(const std::vector<uint16_t>& before) {
        return changed_outside(before, top(), left(), win().erow - win().border, right());
    }
};

}  // namespace vr::test
