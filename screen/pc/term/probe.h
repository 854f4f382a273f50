// The start's queries and what they found. What only the terminal itself can tell (how
// wide it draws a glyph, whether a repeat works, whether it speaks the keyboard
// protocol) is asked once, in one write that ends with a primary device attributes
// query (CSI c). Every known terminal answers that one, so its answer marks the end of
// the batch and the wait is as short as the link allows; a terminal that answers
// nothing costs a bounded wait. What the user types meanwhile stays typed.
//
// Each query is one row of a table: when it is asked, the bytes it sends, the kind of
// answer it gets back, and how that answer sets its field of term_found. Cursor
// position reports carry no name: the rows that ask for one get them in the order the
// rows stand. What the queries write on the screen, the first frame clears.
//
// An answer can come after the wait, over a slow link: for late_answer_ms the bytes
// read are first rid of the start's answers (probe_late_input), so that none becomes
// keys, and a late device attributes answer still counts.
#pragma once

#include "screen/pc/term/answers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

// What the batch depends on.
struct probe_asked {
    bool utf8;            // glyphs go out as UTF-8: only then is the glyph's width asked
    int cols;             // the terminal's width, for the repeat past the last column
    char32_t glyph;       // a glyph of "ambiguous" East Asian width that fills the screen
    bool palette;         // ask for the 16 colours of the terminal's palette
};

// What the answers said. Without an answer, what the terminal surely does.
struct term_found {
    int glyph_width;        // cells the glyph takes: 1 unless asked and answered
    bool rep_glyph;         // CSI n b repeats the glyph as drawn (asked in UTF-8 only)
    bool rep_ascii;         // CSI n b repeats a one-byte letter
    bool rep_wraps;         // a repeat goes on past the last column (only with rep_ascii)
    bool keyboard_protocol; // it answered CSI ? u: its keys may come as CSI u
    bool answers_queries;   // it answered the device attributes query, late or not
    uint32_t palette[16];   // its colours as 0xRRGGBB, ANSI order, where known
    unsigned palette_known; // bit n: colour n was answered
};

// The bytes of the whole batch, in one string. Pure.
std::string probe_queries(const probe_asked& a);
// What the answers to that batch say. Pure.
term_found probe_read(const probe_asked& a, const term_answers& got);

// Sends the batch and waits for its answers (at most answer_wait_ms); what the user
// typed meanwhile is appended to typed. Without ANSI sequences nothing is asked and
// nothing is found. The result stays readable in probe_found().
const term_found& probe_ask(const probe_asked& a, std::string& typed);
const term_found& probe_found() noexcept;
// How long leaving may wait for the answer to a device attributes query: a few round
// trips as the start measured them, but at least answer_wait_ms. 0 when none came.
int probe_answer_wait_ms() noexcept;

// Bytes read at now_ms: while the start's answers may still come, they are taken out
// (a late device attributes answer counts as it would have) and the rest goes into
// rest, true; afterwards false and nothing is touched: the bytes are all input.
bool probe_late_input(const unsigned char* bytes, std::size_t n, uint64_t now_ms,
                      std::string& rest);

// Reads and drops what the terminal sends, up to the answer of a device attributes
// query already sent, for at most ms.
void probe_drain(int ms);

}  // namespace vr
