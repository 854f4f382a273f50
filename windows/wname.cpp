// The display form of a file name. It is made in two passes over the real name, one to
// measure and one to write, so that a name of any length is shortened by its whole
// length and nothing is allocated.
#include "windows/wname.h"

#include "screen/pc/cp437.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstring>

namespace vr {

namespace {

// The next cell of the name at p, which ends at end, as `to` shows it; p moves past what
// it took. "." and "/" come out only for themselves, in either form.
char next_cell(const unsigned char*& p, const unsigned char* end, name_output to) {
    const utf8_seq s = utf8_decode(p, static_cast<std::size_t>(end - p));
    if (s.kind != utf8_seq::complete) {   // not UTF-8: one byte we cannot name
        ++p;
        return '?';
    }
    p += s.len;
    if (to == name_output::cells) {
        // A control byte is its own cell code; cp437_from_unicode has none for it (nor
        // for 7Fh), so it is not asked. The code is never 0: the name ends at its first 0.
        const int code = s.code < 0x20 ? static_cast<int>(s.code) : cp437_from_unicode(s.code);
        return code > 0 ? static_cast<char>(code) : '?';
    }
    const int code = cp437_from_unicode(s.code);
    if (code < 0x20 || code == 0x7F) return '?';   // none, or one text output acts on
    return static_cast<char>(code);
}

struct measure {
    std::size_t cells;    // in the whole display form
    std::size_t tail;     // cells of the end kept when it is shortened, before the cap
};

// Dots and slashes are ASCII, so they stand in the display form where they stood in the
// name, one cell each.
measure measure_name(const unsigned char* p, const unsigned char* end, name_output to) {
    std::size_t cells = 0, dot = 0;
    char last = '\0';
    while (p < end) {
        last = next_cell(p, end, to);
        if (last == '.') dot = cells;
        ++cells;
    }
    std::size_t tail = dot > 0 ? cells - dot : 0;
    if (tail == 0 && last == '/') tail = 1;
    return {cells, tail};
}

}  // namespace

void wshowname(const char* real, char* out, std::size_t room, int width, name_output to) noexcept {
    if (room == 0) return;
    const auto* p = reinterpret_cast<const unsigned char*>(real != nullptr ? real : "");
    const unsigned char* end = p + std::strlen(reinterpret_cast<const char*>(p));
    const measure m = measure_name(p, end, to);
    const std::size_t cells = width > 0 ? static_cast<std::size_t>(width) : m.cells;
    const bool shortened = m.cells > cells;
    const std::size_t tail = shortened ? std::min(m.tail, cells / 2) : 0;
    const std::size_t head = shortened ? cells - 1 - tail : m.cells;   // the cells before "~"
    std::size_t len = 0;
    const auto put = [&](char c) {
        if (len + 1 < room) out[len++] = c;
    };
    for (std::size_t i = 0; p < end; ++i) {
        const char c = next_cell(p, end, to);
        if (shortened && i == head) put('~');
        if (i < head || i >= m.cells - tail) put(c);
    }
    out[len] = '\0';
}

}  // namespace vr
