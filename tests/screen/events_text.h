// Terminal events as text, for the tests of what makes them: keys as 4 hex digits, mouse
// as "move r,c", "down0 r,c", "up1 r,c", replies as "<kind number row,col value>" with
// the kind p (position), k (keyboard), a (attributes) or c (colour).
#pragma once

#include "screen/pc/term/decode.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace vr::test {

inline std::string events_text(const term_event* events, std::size_t n) {
    std::string s;
    char b[32];
    for (std::size_t i = 0; i < n; ++i) {
        const term_event& e = events[i];
        if (!s.empty()) s += ' ';
        if (e.kind == term_event::key)
            std::snprintf(b, sizeof b, "%04X", e.code);
        else if (e.kind == term_event::reply)
            std::snprintf(b, sizeof b, "<%c %d %d,%d %X>", "pkacvs"[e.code % 6], e.button, e.row, e.col, e.value);
        else if (e.kind == term_event::mouse_move)
            std::snprintf(b, sizeof b, "move %d,%d", e.row, e.col);
        else
            std::snprintf(b, sizeof b, "%s%d %d,%d", e.down ? "down" : "up", e.button, e.row, e.col);
        s += b;
    }
    return s;
}

}  // namespace vr::test
