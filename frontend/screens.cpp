// The fixed screens around the dialog: welcome, the question whether to send, the end
// after No, the command line shown, and the farewell.
#include "frontend/veririre.h"

#include "screen/cells.h"
#include "screen/pc/pc.h"
#include "windows/window.h"

namespace vr {

namespace {

constexpr const char* banner[4] = {
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
    "One message, to one user or many:",
    "a few questions, and VARN posts it.",
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
};

constexpr const char* thanks = "Thank you for using VARN and VERIRire !\n";

}  // namespace

void welcome() noexcept {
    wopen(3, 20, 18, 60, 1, 0x1E, 0x1B);
    wshadow(0x08);
    wcenters(3, 0x1B, "***  WELCOME  ***");
    wcenters(4, 0x1B, "to");
    wcenters(5, 0x1B, "VERIRire");
    wcenters(6, 0x1B, "VARN's graphical front end");
    for (int i = 0; i < 4; ++i) wcenters(8 + i, 0x1C, banner[i]);
    pc_sleep(2);
    wclose();
}

char confirm() noexcept {
    wopen(20, 1, 23, 78, 1, 0x17, 0x1F);
    wputs("Send Message (Y/n): ");
    return static_cast<char>(wgetyn(1));
}

void cancelsend() noexcept {
    pc_console_clear();
    for (const char* p = thanks; *p != '\0'; ++p) _stdoutch(static_cast<unsigned char>(*p));
}

// The display form. A file name may hold the characters that steer text output (bell,
// backspace, tab, line feed, carriage return, ESC): the display shows "?" for them, the
// command line keeps them as they are.
void showcommand() noexcept {
    if (_winfo.total == 0) return;
    wcclear(_winfo.active->wattr);
    char shown[command_room + 64];
    makedisplay(shown, sizeof shown);
    for (std::size_t i = sizeof display_prefix - 1; shown[i] != '\0'; ++i)
        switch (shown[i]) {
        case 7: case 8: case 9: case 10: case 13: case 27: shown[i] = '?'; break;
        default: break;
        }
    wputs(shown);
}

void farewell() noexcept {
    pc_sleep(2);
    wclose();
    wcenters(12, 0x1B, "  -= Thanks for using VARN & VERIRIRE =-  ");
    pc_sleep(2);
    wclose();
}

}  // namespace vr
