// Keyboard input for the active window, echoed at the window's cursor.
#include "windows/window.h"
#include "windows/wresult.h"

#include "screen/ascii.h"
#include "screen/keys.h"

namespace vr {

namespace {

constexpr int ch_enter = 13, ch_backspace = 8, ch_esc = 27;

bool printable(int ch) { return ch >= 0x20 && ch <= 0x7E; }

// Only the low byte of the key code is kept, so callers see values from 0 to 255.
int read_char() { return getxch() & 0xFF; }

// Expects ch already upper-cased, since only the characters of allowed are folded here.
bool in_set(const char* allowed, int ch) {
    if (ch == 0) return false;
    for (const char* a = allowed; *a != '\0'; ++a)
        if (ascii_upper(static_cast<unsigned char>(*a)) == ch) return true;
    return false;
}

}  // namespace

int wgetc() noexcept {
    if (_winfo.total == 0) {
        wresult(4);
        return 0;
    }
    const int ch = read_char();
    if (printable(ch)) wputc(ch);
    // Stored after the echo, because wputc leaves its own result in errno_.
    wresult(0);
    return ch;
}

int wgetchf(const char* allowed, int dflt) noexcept {
    if (_winfo.total == 0) {
        wresult(4);
        return 0;
    }
    for (;;) {
        int ch = ascii_upper(read_char());
        if (ch == ch_esc && _winfo.esc) {
            wresult(1);
            return 0;
        }
        // Enter takes the default without checking it against allowed; with dflt 0 it is an
        // ordinary key and must be in the set.
        if (ch == ch_enter && dflt != 0)
            ch = ascii_upper(dflt & 0xFF);
        else if (!in_set(allowed, ch))
            continue;
        wputc(ch);
        wresult(0);
        return ch;
    }
}

int wgets(char* str, std::size_t room) noexcept {
    if (_winfo.total == 0) return wresult(4);
    std::size_t p = 0;
    for (;;) {
        const int ch = read_char();
        if (ch == ch_enter) {
            wputc(10);
            if (room > 0) str[p] = '\0';
            return wresult(0);
        }
        if (ch == ch_backspace) {
            // At p 0 nothing is erased, so text before the input, such as a prompt, stays.
            // Otherwise the cursor steps back, blanks the cell and steps back again.
            if (p > 0) {
                wputc(8);
                wputc(' ');
                wputc(8);
                --p;
            }
        } else if (printable(ch) && p + 1 < room) {   // the last byte is the zero's
            wputc(ch);
            // With room 5, characters are taken at p 0 to 3, leaving str[4] for the zero.
            str[p++] = static_cast<char>(ch);
        }
    }
}

int wgetyn(int dflt) noexcept {
    if (_winfo.total == 0) {
        wresult(4);
        return 0;
    }
    const int c = ascii_upper(wgetchf("YyNn", dflt ? 'Y' : 'N'));
    // wgetchf has already echoed the letter, so the backspace lets the full word overwrite it.
    wputs(c == 'N' ? "\bNo " : c == 'Y' ? "\bYes" : "\b   ");
    wresult(0);
    return c;
}

}  // namespace vr
