#include "screen/pc/term/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace vr {

namespace {

const char* str_cap(const char* cap) {
    const char* s = tigetstr(cap);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// Padding marks ("$<5>", "$<2*/>") ask old terminals for a delay; today's need none, and
// written as they stand they would show as text.
std::string without_padding(const char* s) {
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p + 2, '>');
            if (end != nullptr && std::strspn(p + 2, "0123456789.*/") == static_cast<std::size_t>(end - p - 2)) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// Whether a parameterised string takes nothing but the numbers we pass, nparams of them.
// tiparm reads its arguments as the string's %-codes say: a %s or %l would take one of
// our numbers for a pointer, and a %p beyond nparams would read an argument not passed.
// A description that asks for either (crafted, or broken) counts as not having the cap.
bool takes_our_numbers(const char* s, int nparams) {
    for (const char* p = s; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '\0') return true;                        // a lone % at the end: text
        if (*p == 's' || *p == 'l') return false;
        if (*p == 'p' && (p[1] < '1' || p[1] > '0' + nparams)) return false;
    }
    return true;
}

}  // namespace

void ti_release() noexcept {
    if (cur_term != nullptr) del_curterm(cur_term);   // cur_term is null afterwards
}

bool ti_setup(const char* term, int fd) noexcept {
    int err = 0;
    return setupterm(term, fd, &err) == OK;
}

std::string ti_str(const char* cap) {
    const char* s = str_cap(cap);
    return s != nullptr ? without_padding(s) : "";
}

int ti_num(const char* cap) {
    const int n = tigetnum(cap);
    return n < 0 ? -1 : n;
}

bool ti_flag(const char* cap) { return tigetflag(cap) > 0; }

std::string ti_parm(const char* cap, int a, int b) {
    const char* s = str_cap(cap);
    if (s == nullptr || !takes_our_numbers(s, 2)) return "";
    const char* out = tiparm(s, a, b);
    return out != nullptr ? without_padding(out) : "";
}

}  // namespace vr
