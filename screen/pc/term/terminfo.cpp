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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// tiparm reads its arguments as the string's %-codes say: a string conversion (%s, with
// any flags, width and precision before it, as %:-3s or %.5s) or %l would take one of our
// numbers for a pointer, and a %p beyond nparams would read an argument not passed. A
// printf-like code is % [: flags] [flags # or blank] [width] [. precision] and d o x X c
// or s; without the colon, - and + are the arithmetic operators.
bool ti_takes_numbers(const char* s, int nparams) noexcept {
    for (const char* p = s; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        switch (*p) {
        case '\0': return true;                              // a lone % at the end: text
        case '%': continue;                                  // a % as text
        case 'l': return false;
        case 'p':
            if (p[1] < '1' || p[1] > '0' + nparams) return false;
            ++p;
            continue;
        case '\'':                                           // a character constant
            if (p[1] == '\0' || p[2] != '\'') return false;
            p += 2;
            continue;
        case '{':                                            // a number constant: digits only
            while (is_digit(p[1])) ++p;
            if (p[1] != '}') return false;
            ++p;
            continue;
        default: break;
        }
        const char* q = p;
        const bool colon = *q == ':';
        if (colon) ++q;
        while (*q == '#' || *q == ' ' || (colon && (*q == '-' || *q == '+'))) ++q;
        while (is_digit(*q)) ++q;
        if (*q == '.') {
            ++q;
            while (is_digit(*q)) ++q;
        }
        if (*q == 's') return false;
        if (q != p && std::strchr("doxXc", *q) == nullptr) return false;   // none we know
        if (*q == '\0') return true;
        p = q;
    }
    return true;
}

std::string ti_format(const char* s, int a, int b) {
    if (s == nullptr || !ti_takes_numbers(s, 2)) return "";
    const char* out = tiparm(s, a, b);
    return out != nullptr ? without_padding(out) : "";
}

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

std::string ti_parm(const char* cap, int a, int b) { return ti_format(str_cap(cap), a, b); }

}  // namespace vr
