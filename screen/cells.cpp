/*
 * Draws by storing cells straight into the buffer behind _vinfo.vram, which is pc_vram; the back
 * end shows them at its next present or wait. Clearing, the cursor and character output go through
 * the pc_ services instead. ssave and srestore work as a pair around a heap copy of the whole
 * buffer, so a saved buffer may be restored only once.
 */
#include "screen/cells.h"

#include "screen/pc/pc.h"

#include <cstdlib>
#include <cstring>

namespace vr {

constinit _vinfo_t _vinfo = {0xB800, pc_rows, pc_cols, mouse_units_per_cell,
                             mouse_units_per_cell, pc_vram};

namespace {

bool fail_next_alloc = false;

constexpr std::size_t screen_bytes = static_cast<std::size_t>(pc_cells) * 2;

uint16_t make_cell(int attr, int ch) {
    return static_cast<uint16_t>((attr & 0xFF) << 8 | (ch & 0xFF));
}

bool on_screen(int row, int col) {
    return row >= 0 && row < _vinfo.rows && col >= 0 && col < _vinfo.cols;
}

}  // namespace

void* screen_alloc(std::size_t bytes) noexcept {
    if (fail_next_alloc) {
        // The failure is used up here: one request gets null and the next reaches malloc again.
        fail_next_alloc = false;
        return nullptr;
    }
    return std::malloc(bytes);
}

void screen_fail_next_alloc() noexcept { fail_next_alloc = true; }

void printc(int row, int col, int attr, int ch) noexcept {
    if (on_screen(row, col)) _vinfo.vram[row * _vinfo.cols + col] = make_cell(attr, ch);
}

void prints(int row, int col, int attr, const char* str) noexcept {
    if (!on_screen(row, col)) return;
    // at runs through the buffer without regard to rows, so "abc" from (0, 78) puts its c at index
    // 80, which is (1, 0).
    for (int at = row * _vinfo.cols + col; *str != '\0' && at < pc_cells; ++at, ++str)
        _vinfo.vram[at] = make_cell(attr, static_cast<unsigned char>(*str));
}

void fill_(int srow, int scol, int erow, int ecol, int ch, int attr) noexcept {
    const uint16_t cell = make_cell(attr, ch);
    for (int r = srow; r <= erow; ++r)
        for (int c = scol; c <= ecol; ++c)
            if (on_screen(r, c)) _vinfo.vram[r * _vinfo.cols + c] = cell;
}

void cclrscrn(int attr) noexcept {
    pc_scroll_up(0, attr, 0, 0, _vinfo.rows - 1, _vinfo.cols - 1);
    gotoxy_(0, 0);
}

uint16_t* ssave() noexcept {
    auto* buf = static_cast<uint16_t*>(screen_alloc(screen_bytes + 1));
    if (buf != nullptr) std::memcpy(buf, _vinfo.vram, screen_bytes);
    return buf;
}

void srestore(uint16_t* buf) noexcept {
    if (buf == nullptr) return;
    std::memcpy(_vinfo.vram, buf, screen_bytes);
    std::free(buf);
}

void gotoxy_(int row, int col) noexcept { pc_set_cursor(row, col); }
void readcur(int* row, int* col) noexcept { pc_read_cursor(row, col); }

int revsattr(int attr) noexcept {
    // 0x1E gives 0x69: the 1 moves down, the 6 moves up and the intensity bit 8 stays.
    return ((attr >> 4) & 7) | ((attr << 4) & 0x70) | (attr & 0x80) | (attr & 0x08);
}

void _stdoutch(int ch) noexcept { pc_stdoutch(ch); }

}  // namespace vr
