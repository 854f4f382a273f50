// Name entry: a name typed in the active window, each word capitalised and every blank
// shown and stored as an underscore (john smith becomes John_Smith).
#include "frontend/veririre.h"

#include "screen/ascii.h"
#include "screen/keys.h"
#include "windows/window.h"

namespace vr {

int address;             // which name is entered: 0 from, 1 to
int count;               // characters stored so far
int lastcharwasspace;    // the last one stored was a blank; kept from one entry to the next
char ch;                 // the character of the last key

// Keys beyond the name's room, and keys without a printable character other than Enter
// and Backspace, are ignored: nothing stored, nothing shown.
void formatname() noexcept {
    char* target = address == 0 ? from : to;
    count = 0;
    for (;;) {
        ch = static_cast<char>(getxch() & 0xFF);
        const int c = static_cast<unsigned char>(ch);
        if (c == 13) break;
        if (c == 8) {
            if (count > 0) {
                wprintf("\b \b");
                --count;
            }
            continue;
        }
        if (c < 0x20 || c > 0x7E || count >= static_cast<int>(name_room)) continue;
        wputc(c);   // the echo of the key, corrected below
        if (c == ' ') {
            ch = '_';
            wprintf("\b_");
            lastcharwasspace = 1;
        } else if (count == 0 || lastcharwasspace == 1) {
            ch = static_cast<char>(ascii_upper(c));
            wprintf("\b%c", ch);
            lastcharwasspace = 0;
        }
        target[count++] = ch;
    }
    target[count] = '\0';
    wprintf("\n");
}

}  // namespace vr
