// The PC's own state (cell buffer, cursor, keyboard buffer and flags) and the services
// over it; what differs between the terminal and the virtual PC goes to the back end.
#include "screen/pc/pc.h"

#include "screen/pc/pc_int.h"

#include <algorithm>
#include <array>

namespace vr {

// Holds the state that is the same for every back end (cells, cursor, key queue, flags) and passes
// the rest through one table of function pointers. Input arrives when a service calls the back
// end's pump or wait, which queue keystrokes through pc_key_push; kbhit and bioskey then read that
// queue. Video services change only memory, and the display catches up at a later present or wait.
// pc_use must run before the services that reach the back end, as they call through the table
// without testing it.
uint16_t pc_vram[pc_cells];


namespace {

const pc_backend* be = nullptr;

int cursor_row = 0, cursor_col = 0;
uint8_t kbflags = 0;

// The BIOS keeps 15 keystrokes; a terminal delivers a paste in one read, so keep more.
constexpr std::size_t key_buffer_size = 4096;
// A ring: key_head is the oldest keystroke, and the next free slot is key_head + key_count,
// wrapped at the array's size.
std::array<uint16_t, key_buffer_size> keys{};
std::size_t key_head = 0, key_count = 0;

// The BIOS day has exactly ticks_per_day ticks (18.2065 a second), so the count is 0
// again at midnight.
constexpr uint64_t tick_num = ticks_per_day;
constexpr uint64_t tick_den = 24ull * 3600 * 1000;   // milliseconds a day

// Rounds down, while tick_start_ms rounds up to the first whole millisecond inside a tick. Tick 1
// begins at about 54.93 ms, so tick_start_ms(1) is 55; tick_index gives 0 for 54 and 1 for 55.
uint64_t tick_index(uint64_t ms) { return ms * tick_num / tick_den; }
uint64_t tick_start_ms(uint64_t index) { return (index * tick_den + tick_num - 1) / tick_num; }

void blank_rows(int srow, int erow, int scol, int ecol, int attr) {
    const uint16_t blank = static_cast<uint16_t>((attr & 0xFF) << 8 | ' ');
    for (int r = srow; r <= erow; ++r)
        std::fill(pc_vram + r * pc_cols + scol, pc_vram + r * pc_cols + ecol + 1, blank);
}

// Source and destination must be different rows, so that the two ranges never overlap.
void copy_row(int from, int to, int scol, int ecol) {
    std::copy(pc_vram + from * pc_cols + scol, pc_vram + from * pc_cols + ecol + 1,
              pc_vram + to * pc_cols + scol);
}

// The BIOS clips nothing; we keep the rectangle on the screen so no call writes outside it.
bool clip_rect(int& srow, int& scol, int& erow, int& ecol) {
    srow = std::max(srow, 0);
    scol = std::max(scol, 0);
    erow = std::min(erow, pc_rows - 1);
    ecol = std::min(ecol, pc_cols - 1);
    // False when nothing of the rectangle is left on the screen; the callers then return without
    // drawing.
    return srow <= erow && scol <= ecol;
}

}  // namespace

void pc_use(const pc_backend* backend) noexcept {
    be = backend;
    std::fill(std::begin(pc_vram), std::end(pc_vram), uint16_t{0x0720});
    cursor_row = cursor_col = 0;
    kbflags = 0;
    key_head = key_count = 0;
    pc_mouse_driver_reset_state();
}

// ---- Video -----------------------------------------------------------------------------

void pc_set_cursor(int row, int col) noexcept {
    cursor_row = row & 0xFF;
    cursor_col = col & 0xFF;
}

void pc_read_cursor(int* row, int* col) noexcept {
    *row = cursor_row;
    *col = cursor_col;
}

void pc_scroll_up(int lines, int attr, int srow, int scol, int erow, int ecol) noexcept {
    if (!clip_rect(srow, scol, erow, ecol)) return;
    const int height = erow - srow + 1;
    // Only the low byte counts, so 256 becomes 0 and blanks the whole rectangle.
    lines &= 0xFF;
    if (lines == 0 || lines >= height) return blank_rows(srow, erow, scol, ecol, attr);
    for (int r = srow; r + lines <= erow; ++r) copy_row(r + lines, r, scol, ecol);
    blank_rows(erow - lines + 1, erow, scol, ecol, attr);
}

void pc_scroll_down(int lines, int attr, int srow, int scol, int erow, int ecol) noexcept {
    if (!clip_rect(srow, scol, erow, ecol)) return;
    const int height = erow - srow + 1;
    lines &= 0xFF;
    if (lines == 0 || lines >= height) return blank_rows(srow, erow, scol, ecol, attr);
    // Bottom row first, for the same reason in the other direction.
    for (int r = erow; r - lines >= srow; --r) copy_row(r - lines, r, scol, ecol);
    blank_rows(srow, srow + lines - 1, scol, ecol, attr);
}

// ---- Keyboard --------------------------------------------------------------------------

bool pc_key_push(uint16_t code) noexcept {
    if (key_count == keys.size()) return false;
    keys[(key_head + key_count) % keys.size()] = code;
    ++key_count;
    return true;
}

int kbhit() noexcept {
    // Presenting here keeps the display current for callers that poll for keys without ever
    // waiting.
    be->present();
    be->pump();
    return key_count != 0;
}

int bioskey(int cmd) noexcept {
    switch (cmd) {
    case 0:
        for (;;) {
            be->pump();
            if (key_count != 0) {
                const uint16_t code = keys[key_head];
                key_head = (key_head + 1) % keys.size();
                --key_count;
                return code;
            }
            // Any input ends this wait, a mouse event too, so the loop looks at the queue again.
            pc_wait_input();
        }
    case 1:
        return kbhit() ? keys[key_head] : 0;
    case 2:
        return kbflags;
    default:
        return 0;
    }
}

uint8_t& pc_kbflags() noexcept { return kbflags; }

void pc_capslock_off() noexcept {
    kbflags &= static_cast<uint8_t>(~kbflag_capslock);
    be->capslock_off();
}

// ---- Timer and waiting -----------------------------------------------------------------

uint32_t pc_ticks() noexcept {
    // The back end's clock runs on past midnight; the remainder brings the count back to 0.
    return static_cast<uint32_t>(tick_index(be->now_ms()) % ticks_per_day);
}

void pc_wait_ticks(uint32_t n) noexcept {
    // The deadline is the start of a tick, so n = 1 may last much less than a full tick. Input can
    // end a single wait early, hence the loop.
    const uint64_t until = tick_start_ms(tick_index(be->now_ms()) + n);
    while (be->now_ms() < until) be->wait(until);
}

void pc_wait_input() noexcept {
    while (!be->wait(~uint64_t{0})) {
    }
}

void pc_present() noexcept { be->present(); }

// ---- MS-DOS ----------------------------------------------------------------------------

void pc_stdoutch(int ch) noexcept { be->stdoutch(ch & 0xFF); }
int pc_osmajor() noexcept { return be->osmajor(); }
bool pc_mouse_vector() noexcept { return be->mouse_vector(); }
void pc_sleep(unsigned seconds) noexcept { be->sleep(seconds); }
int pc_spawn(const char* name, const char* const* argv) noexcept {
    return be->spawn(name, argv, spawn_dos);
}
int pc_spawnp(const char* name, const char* const* argv) noexcept {
    return be->spawn(name, argv, spawn_unix);
}
void pc_console_clear() noexcept { be->console_clear(); }
void pc_exit(int code) noexcept { be->exit(code); }

bool pc_mouse_backend_present() noexcept { return be->mouse_reset(); }
void pc_mouse_backend_pump() noexcept { be->pump(); }
bool pc_mouse_backend_draws_pointer() noexcept { return be->draws_pointer(); }

}  // namespace vr
