// Apart from the rest: the terminfo header's macros would take over common names.
#include "tests/vterm/vterm_diff.h"

#include <curses.h>
#include <term.h>

namespace vr::test {

void ti_free_current() noexcept {
    if (cur_term != nullptr) del_curterm(cur_term);   // cur_term is null afterwards
}

}  // namespace vr::test
