/*
 * Converts between driver units and cells with the cell size in _vinfo, and keeps _mouse, which
 * callers test before using the mouse. msinit comes first, since mssupport cannot raise _mouse
 * from 0; once mssupport has stored 0, it takes another msinit to switch the mouse on again.
 */
#include "screen/mouse.h"

#include "screen/cells.h"
#include "screen/pc/pc.h"

#include <algorithm>

namespace vr {

constinit uint16_t _mouse = 0;

int msinit() noexcept {
    const int major = pc_osmajor();
    if (major < 2) return 0;
    // Version 2 needs the vector test before the reset; later versions go straight to it.
    if (major == 2 && !pc_mouse_vector()) return 0;
    const int answer = pc_mouse_reset();
    if (answer != 0) _mouse = 1;
    return answer;
}

void mssupport(int n) noexcept {
    if (_mouse != 0) _mouse = static_cast<uint16_t>(std::clamp(n, 0, 3));
}

void msstatus(int* bstatus, int* row, int* col) noexcept {
    int x = 0, y = 0;
    pc_mouse_status(bstatus, &x, &y);
    *row = y / _vinfo.mcellh;
    *col = x / _vinfo.mcellw;
}

void msbreles(int button, int* bstatus, int* count, int* row, int* col) noexcept {
    int x = 0, y = 0;
    pc_mouse_release_data(button, bstatus, count, &x, &y);
    *row = y / _vinfo.mcellh;
    *col = x / _vinfo.mcellw;
}

void msbclear() noexcept {
    int bstatus = 0, count = 0, x = 0, y = 0;
    // Reading a count sets it to 0 in the driver, so the answers are dropped.
    pc_mouse_press_data(0);
    pc_mouse_press_data(1);
    pc_mouse_release_data(0, &bstatus, &count, &x, &y);
    pc_mouse_release_data(1, &bstatus, &count, &x, &y);
}

void mscursor(int type, int smask, int cmask) noexcept { pc_mouse_text_cursor(type, smask, cmask); }

void msgotoxy(int row, int col) noexcept {
    pc_mouse_move(col * _vinfo.mcellw, row * _vinfo.mcellh);
}

void mshidecur() noexcept { pc_mouse_hide(); }
void msshowcur() noexcept { pc_mouse_show(); }

}  // namespace vr
