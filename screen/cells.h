// Screen cells. A cell is 16 bits: the code page 437 character in the low byte, the
// attribute in the high byte (bits 0-2 foreground, 3 intensity, 4-6 background, 7 blink).
// Rows and columns are zero-based, row first; only the low byte of a character or an
// attribute argument counts. Cells that would fall outside the 80x25 screen are not
// written: callers keep their coordinates on the screen, and a slip costs a cell, not
// memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

struct _vinfo_t {
    uint16_t vseg;     // segment of the cell buffer on the PC: B800h, the colour text screen
    uint8_t rows;      // 25
    uint8_t cols;      // 80
    uint8_t mcellh;    // mouse driver units per text row: 8
    uint8_t mcellw;    // mouse driver units per text column: 8
    uint16_t* vram;    // the cell buffer itself, rows x cols cells row by row
};
extern _vinfo_t _vinfo;

void printc(int row, int col, int attr, int ch) noexcept;
// Writes str from (row, col) on, running onto the following rows; stops at the zero or
// at the end of the screen.
void prints(int row, int col, int attr, const char* str) noexcept;
void fill_(int srow, int scol, int erow, int ecol, int ch, int attr) noexcept;
void cclrscrn(int attr) noexcept;   // blanks the screen in attr, cursor to (0, 0)

// A new buffer holding the whole screen (rows x cols x 2 + 1 bytes), or null when there
// is no memory. The caller owns it until srestore.
uint16_t* ssave() noexcept;
// Puts the screen back from buf and frees it. A null buf (a failed ssave) changes nothing.
void srestore(uint16_t* buf) noexcept;

void gotoxy_(int row, int col) noexcept;
void readcur(int* row, int* col) noexcept;
int revsattr(int attr) noexcept;    // foreground and background swapped, blink and intensity kept
void _stdoutch(int ch) noexcept;    // one character to standard output; 7 rings the bell

// The screen layer's one allocation seam. Tests make the next allocation fail.
void* screen_alloc(std::size_t bytes) noexcept;
void screen_fail_next_alloc() noexcept;

}  // namespace vr
