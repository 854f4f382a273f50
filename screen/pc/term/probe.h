// The start's queries and what they found. What only the terminal itself can tell (how
// wide it draws a glyph, whether a repeat works, whether it speaks the keyboard
// protocol, its palette) is asked once, in one write that ends with a primary device
// attributes query (CSI c). Every known terminal answers that one, so its answer marks
// the end of the batch.
//
// Nothing waits for the answers: the screen is drawn at once, as the terminals users
// run draw it (findings.h), and the answers are taken as they come, however late. The
// decoder tells them from keys (decode.h) and hands them here as replies. What they say
// counts from the moment they are all in (the device attributes answer), or, when that
// answer does not come, once the terminal has been quiet for a while after its last
// answer (or silent for longer, when it answered nothing): what came so far counts then,
// and what comes later is taken again when it comes. Each of these moments is news
// (probe_take_news) for the back end to act on: the frame writer's repeats, the drawing,
// the colours.
//
// Each query is one row of a table: when it is asked, the bytes it sends, the kind of
// answer it gets back, and how that answer sets its field of term_found. Cursor
// position reports carry no name: the rows that ask for one get them in the order the
// rows stand. What the queries write on the screen, the first frame clears.
#pragma once

#include "screen/pc/term/answers.h"
#include "screen/pc/term/decode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

// What the batch depends on.
struct probe_asked {
    bool utf8;            // glyphs go out as UTF-8: only then is the glyph's width asked
    int cols;             // the terminal's width, for the repeat past the last column
    char32_t glyph;       // a glyph of "ambiguous" East Asian width that fills the screen
    unsigned palette;     // the colours of the terminal's palette to ask for: bit n,
                          // ANSI colour n (0-15); 0 asks for none
    bool identity;        // ask who the terminal is (CSI > q, CSI > c)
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
    term_kind kind;         // who it said it is, where asked and answered
};

// The bytes of the whole batch, in one string. Pure.
std::string probe_queries(const probe_asked& a);
// How many cursor position reports the batch asks for. Pure.
int probe_positions_asked(const probe_asked& a);
// Adds a reply to what came; nothing once the device attributes answer is in. Pure.
void probe_gather(term_answers& got, const term_event& e);
// What the answers to that batch say. Pure.
term_found probe_read(const probe_asked& a, const term_answers& got);

// Sends the batch; false when nothing was asked (no ANSI sequences, or the write failed).
bool probe_send(const probe_asked& a);
// A reply the decoder found, read at now_ms.
void probe_reply(const term_event& e, uint64_t now_ms);
// The batch's answers may still come: until its device attributes answer, or for
// late_answer_ms after it went out.
bool probe_pending(uint64_t now_ms) noexcept;
// Whether the terminal's answers have changed what we know of it since the last call:
// true at most twice, when what came so far counts without the device attributes answer
// and when that answer comes.
bool probe_take_news(uint64_t now_ms) noexcept;
// Whether a cursor position report that comes now is one the batch asked for.
bool probe_takes_position(uint64_t now_ms) noexcept;
// Whether the terminal may answer a query: it answered some of the batch, or may still.
bool probe_may_answer() noexcept;
// When, with no more answers coming, what has come will count (probe_take_news turns
// true then), or ~0 when nothing is waiting for the clock.
uint64_t probe_deadline() noexcept;
// What the answers said, as of the last time probe_take_news was true; before that, only
// what every terminal we draw on does.
const term_found& probe_found() noexcept;
// How long leaving may wait for the answer to a device attributes query: a few round
// trips as the start measured them, but at least answer_wait_ms. 0 when none came.
int probe_answer_wait_ms() noexcept;
// How long leaving may still wait for the batch's own answers, while they are pending:
// up to answer_wait_max_ms after it went out. They would land in what runs next.
int probe_pending_wait_ms(uint64_t now_ms) noexcept;

}  // namespace vr
