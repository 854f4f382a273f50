// The mouse: detection, which parts of the system may use it, and driver positions
// turned into screen cells and back (a cell is mcellh x mcellw driver units, 8 x 8).
// Every operation but msinit calls the driver whatever _mouse holds: callers test the
// bit that concerns them first.
#pragma once

#include <cstdint>

namespace vr {

constexpr uint16_t mouse_keys = 1;    // getxch turns the mouse into keys
constexpr uint16_t mouse_picks = 2;   // pick lists take pointing and clicks
extern uint16_t _mouse;               // 0 at start: no mouse, or its use switched off

int msinit() noexcept;                // the driver's reset answer (nonzero: a mouse), or 0
void mssupport(int n) noexcept;       // n clamped to 0..3, stored only while _mouse is nonzero
void msstatus(int* bstatus, int* row, int* col) noexcept;
// Releases of button since the last call for it (then counted from 0), the cell of the
// last one, and the buttons down.
void msbreles(int button, int* bstatus, int* count, int* row, int* col) noexcept;
void msbclear() noexcept;             // forgets every press and release of both buttons
void mscursor(int type, int smask, int cmask) noexcept;
void msgotoxy(int row, int col) noexcept;
void mshidecur() noexcept;
void msshowcur() noexcept;

}  // namespace vr
