// The fixed screens around the dialog: welcome, the question whether to send, the end
// after No, the command line shown, and the farewell.
#include "frontend/veririre.h"

#include "screen/cells.h"
#include "screen/pc/pc.h"
#include "windows/window.h"
#include "windows/wname.h"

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

// The display form. The file names in the line may hold control codes that steer text
// output (bell, line feed, ESC and the rest) and UTF-8: the line is shown as the dialog
// shows a name, not shortened, and the command line keeps the names as they are.
void showcommand() noexcept {
    if (_winfo.total == 0) return;
    wcclear(_winfo.active->wattr);
    char line[command_room + 64], shown[command_room + 64];
    makedisplay(line, sizeof line);
    wshowname(line + sizeof display_prefix - 1, shown, sizeof shown, 0);
    wputs(display_prefix);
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
