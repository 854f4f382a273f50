#include "screen/keys.h"

#include "screen/mouse.h"
#include "screen/pc/pc.h"

namespace vr {

namespace {

constexpr int centre_row = 12, centre_col = 40;
constexpr int zone_top = 11, zone_bottom = 13, zone_left = 37, zone_right = 43;

// One pass over the mouse, in the order that decides ties: left release, right release,
// then leaving the centre zone, rows before columns. 0 when it gives no key.
uint16_t mouse_key() {
    int bstatus = 0, count = 0, row = 0, col = 0;
    msbreles(0, &bstatus, &count, &row, &col);
    if (count > 0) return key_enter;
    msbreles(1, &bstatus, &count, &row, &col);
    if (count > 0) return key_esc;
    msstatus(&bstatus, &row, &col);
    if (row < zone_top) return key_up;
    if (row > zone_bottom) return key_down;
    if (col < zone_left) return key_left;
    if (col > zone_right) return key_right;
    return 0;
}

// With the mouse as keys, and no key waiting: the pointer back to the centre and the
// buttons' counts cleared, so that only what the mouse does from now on gives a key.
bool ready_mouse() {
    const bool with_mouse = (_mouse & mouse_keys) != 0;
    if (with_mouse && !kbhit()) {
        msgotoxy(centre_row, centre_col);
        msbclear();
    }
    return with_mouse;
}

uint32_t ticks_since(uint32_t start) { return (timer() + ticks_per_day - start) % ticks_per_day; }

}  // namespace

uint16_t getxch() noexcept {
    const bool with_mouse = ready_mouse();
    if (!with_mouse || kbhit()) return static_cast<uint16_t>(bioskey(0));
    for (;;) {
        if (kbhit()) return static_cast<uint16_t>(bioskey(0));
        if (const uint16_t key = mouse_key()) return key;
        pc_wait_input();   // nothing this pass: sleep until a key or a mouse event
    }
}

uint16_t getxch_within(uint32_t ticks) noexcept {
    const bool with_mouse = ready_mouse();
    const uint32_t start = timer();
    for (;;) {
        if (kbhit()) return static_cast<uint16_t>(bioskey(0));
        if (with_mouse)
            if (const uint16_t key = mouse_key()) return key;
        if (ticks_since(start) >= ticks) return 0;
        pc_wait_ticks(1);
    }
}

void capsoff() noexcept { pc_capslock_off(); }

uint32_t timer() noexcept { return pc_ticks(); }

void delay_(uint16_t ticks) noexcept {
    const uint32_t start = timer();
    for (;;) {
        const uint32_t elapsed = ticks_since(start);
        if (elapsed >= ticks) return;
        pc_wait_ticks(ticks - elapsed);
    }
}

}  // namespace vr
