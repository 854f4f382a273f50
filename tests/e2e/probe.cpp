// A probe for the terminal back end: shows each key code and the mouse driver's state on
// the PC screen, so that a script in tmux can check what arrives. 'e' starts edit.com
// sysop.txt as the dialog does; 'o' overflows the stack (the crash path must still give
// the terminal back); 'q' ends it.
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/term.h"

#include <clocale>
#include <cstdio>
#include <iterator>

using namespace vr;

namespace {

// Recursion that ends only when the stack does: the limit is out of the compiler's sight.
volatile int overflow_limit = 1 << 30;
int overflow(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= overflow_limit) return frame[0];
    return overflow(depth + 1) + frame[0];
}

void show_mouse() {
    int b = 0, row = 0, col = 0, count = 0, rrow = 0, rcol = 0;
    msstatus(&b, &row, &col);
    msbreles(0, &b, &count, &rrow, &rcol);
    static int left_releases = 0;
    left_releases += count;
    char line[81];
    std::snprintf(line, sizeof line, "mouse %d,%d buttons %d left releases %d   ", row, col, b,
                  left_releases);
    prints(3, 0, 0x1E, line);
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    char why[256];
    // The bottom row is drawn only to show whether it is seen: what is needed is 24 rows.
    static constexpr unsigned char attrs[] = {0x7B, 0x1E, 0x1F, 0x4F};
    if (term_start(term_screen{24, 0xB0, attrs, std::size(attrs), colours_auto}, why, sizeof why) != 0) {
        std::fprintf(stderr, "probe: %s\n", why);
        return 1;
    }
    msinit();
    mssupport(2);
    fill_(0, 0, 24, 79, 0xB0, 0x7B);
    prints(0, 0, 0x1F, "probe ready");
    prints(24, 0, 0x4F, "bottom row");
    printc(24, 79, 0x4F, '#');
    int n = 0;
    for (;;) {
        show_mouse();
        gotoxy_(2, 30);
        if (!kbhit()) {
            pc_wait_input();
            continue;
        }
        const int key = bioskey(0);
        char line[81];
        std::snprintf(line, sizeof line, "key %04X count %d   ", key, ++n);
        prints(2, 0, 0x1E, line);
        if ((key & 0xFF) == 'q') break;
        if ((key & 0xFF) == 'o') n += overflow(0);
        if ((key & 0xFF) == 'e') {
            const char* const argv[] = {"edit.com", "sysop.txt", nullptr};
            std::snprintf(line, sizeof line, "edit.com gave %d   ", pc_spawn("edit.com", argv));
            prints(4, 0, 0x1E, line);
        }
    }
    pc_exit(0);
    return 0;
}
