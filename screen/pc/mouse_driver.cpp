// The mouse driver. A terminal cannot move its pointer, so the driver keeps its own
// position: a motion report moves it by the real pointer's change in cells, and a button
// event puts it back on the real cell, so a click lands where the user sees the pointer
// while mouse-as-keys can still re-centre it at will. Where the driver draws the pointer
// itself, it follows the real pointer's cell while it shows, so that it is never seen
// anywhere but where a click would land.
#include "screen/pc/pc.h"
#include "screen/pc/pc_int.h"

#include <algorithm>
#include <cstring>

namespace vr {

namespace {

pc_mouse_state st{};
int last_real_row = -1, last_real_col = -1;   // -1 until the first report

int clamp_x(int x) { return std::clamp(x, 0, mouse_max_x); }
int clamp_y(int y) { return std::clamp(y, 0, mouse_max_y); }
bool valid_button(int button) { return button == 0 || button == 1; }
bool real_cell_known() { return last_real_row >= 0; }

void put_on_cell(int row, int col) {
    st.x = clamp_x(col * mouse_units_per_cell);
    st.y = clamp_y(row * mouse_units_per_cell);
    last_real_row = row;
    last_real_col = col;
}

}  // namespace

void pc_mouse_driver_reset_state() noexcept {
    st = pc_mouse_state{};
    st.show_count = -1;
    last_real_row = last_real_col = -1;
}

int pc_mouse_reset() noexcept {
    if (!pc_mouse_backend_present()) return 0;
    pc_mouse_driver_reset_state();
    st.reset = true;
    st.x = (mouse_max_x + 1) / 2;
    st.y = (mouse_max_y + 1) / 2;
    return 0xFFFF;
}

void pc_mouse_show() noexcept {
    if (st.show_count >= 0) return;
    ++st.show_count;
    if (st.show_count == 0 && st.reset && real_cell_known() && pc_mouse_backend_draws_pointer())
        put_on_cell(last_real_row, last_real_col);
}

void pc_mouse_hide() noexcept { --st.show_count; }

void pc_mouse_status(int* buttons, int* x, int* y) noexcept {
    pc_mouse_backend_pump();
    *buttons = st.buttons;
    *x = st.x;
    *y = st.y;
}

void pc_mouse_move(int x, int y) noexcept {
    st.x = clamp_x(x);
    st.y = clamp_y(y);
}

int pc_mouse_press_data(int button) noexcept {
    pc_mouse_backend_pump();
    if (!valid_button(button)) return 0;
    const int count = st.presses[button];
    st.presses[button] = 0;
    return count;
}

void pc_mouse_release_data(int button, int* buttons, int* count, int* x, int* y) noexcept {
    pc_mouse_backend_pump();
    *buttons = st.buttons;
    if (!valid_button(button)) {
        *count = *x = *y = 0;
        return;
    }
    *count = st.releases[button];
    *x = st.release_x[button];
    *y = st.release_y[button];
    st.releases[button] = 0;
}

void pc_mouse_text_cursor(int type, int smask, int cmask) noexcept {
    st.cursor_type = type;
    st.screen_mask = smask & 0xFFFF;
    st.cursor_mask = cmask & 0xFFFF;
}

void pc_mouse_feed_motion(int row, int col) noexcept {
    if (!st.reset) return;
    if (!real_cell_known() || pc_mouse_pointer_at() >= 0) return put_on_cell(row, col);
    st.x = clamp_x(st.x + (col - last_real_col) * mouse_units_per_cell);
    st.y = clamp_y(st.y + (row - last_real_row) * mouse_units_per_cell);
    last_real_row = row;
    last_real_col = col;
}

// Releases are counted on their own: a terminal may drop a quick second press and still
// deliver its release, and that release is still a click.
void pc_mouse_feed_button(int button, bool down, int row, int col) noexcept {
    if (!st.reset || !valid_button(button)) return;
    put_on_cell(row, col);
    const int bit = 1 << button;
    if (down) {
        st.buttons |= bit;
        ++st.presses[button];
    } else {
        st.buttons &= ~bit;
        ++st.releases[button];
        st.release_x[button] = st.x;
        st.release_y[button] = st.y;
    }
}

int pc_mouse_pointer_at() noexcept {
    if (!st.reset || st.show_count != 0 || st.cursor_type != 0 || !pc_mouse_backend_draws_pointer())
        return -1;
    const int row = std::min(st.y / mouse_units_per_cell, pc_rows - 1);
    const int col = std::min(st.x / mouse_units_per_cell, pc_cols - 1);
    return row * pc_cols + col;
}

void pc_shown_cells(uint16_t* out) noexcept {
    std::memcpy(out, pc_vram, sizeof pc_vram);
    const int at = pc_mouse_pointer_at();
    if (at >= 0) out[at] = static_cast<uint16_t>((out[at] & st.screen_mask) ^ st.cursor_mask);
}

const pc_mouse_state& pc_mouse() noexcept { return st; }

}  // namespace vr
