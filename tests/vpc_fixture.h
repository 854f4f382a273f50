// A fresh virtual PC for each test, and the screen read back as text and hex so that a
// failing assertion reads like the screen.
#pragma once

#include "frontend/veririre.h"
#include "screen/cells.h"
#include "screen/mouse.h"
#include "screen/pc/cp437.h"
#include "screen/pc/pc.h"
#include "screen/pc/virt/virt.h"
#include "screen/utf8.h"
#include "windows/window.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vr::test {

inline std::string utf8(char32_t u) { return utf8_encode(u); }

struct vpc_fixture {
    vpc_fixture() {
        windows_reset();   // first: windows a failed test left open put their cells back
        vpc_start();       // into the old screen, not into this one
        _mouse = 0;
        clear_header();
    }

    static uint16_t cell(int row, int col) { return pc_vram[row * pc_cols + col]; }
    static int ch(int row, int col) { return cell(row, col) & 0xFF; }
    static int attr(int row, int col) { return cell(row, col) >> 8; }
    static std::vector<uint16_t> cells() { return {pc_vram, pc_vram + pc_cells}; }

    // Columns c0..c1 of a row as their glyphs, in UTF-8.
    static std::string row_text(int row, int c0 = 0, int c1 = pc_cols - 1) {
        std::string s;
        for (int c = c0; c <= c1; ++c) s += utf8(cp437_unicode[static_cast<std::size_t>(ch(row, c))]);
        return s;
    }

    // Columns c0..c1 of a row as attribute bytes in hex, blank-separated: "7B 7B 1E".
    static std::string row_attrs(int row, int c0, int c1) {
        std::string s;
        char b[4];
        for (int c = c0; c <= c1; ++c) {
            std::snprintf(b, sizeof b, "%02X", attr(row, c));
            if (!s.empty()) s += ' ';
            s += b;
        }
        return s;
    }

    static std::string cursor() {
        int r = 0, c = 0;
        pc_read_cursor(&r, &c);
        return std::to_string(r) + "," + std::to_string(c);
    }
};

}  // namespace vr::test
