#include "screen/pc/term/probe.h"

#include "screen/pc/term/clock.h"
#include "screen/pc/term/output.h"
#include "screen/utf8.h"

#include <algorithm>
#include <iterator>

namespace vr {

namespace {

constexpr int answer_wait_ms = 100;      // the least wait for an answer on leaving
constexpr int answer_wait_max_ms = 2000;
// When the device attributes answer does not come, what came counts once the terminal
// has said nothing more for answers_quiet_ms, or, when it said nothing at all, from
// silence_ms after the batch went out: answers over a slow line come late, but together.
constexpr int answers_quiet_ms = 1000;
constexpr int silence_ms = 5000;
constexpr int late_answer_ms = 10000;    // how long a late answer is still told from keys

enum class answer_kind { cursor_position, keyboard_flags, palette, identity, device_attributes };
enum class asked_when { always, with_utf8, for_palette, for_identity };

struct probe_answer {
    bool came;
    int row, col;                 // a cursor position report, 1-based
    const term_answers* all;      // every answer, for those that carry their own name
};

struct probe_query {
    asked_when when;
    void (*text)(const probe_asked& a, std::string& q);    // appends the query's bytes
    answer_kind kind;
    void (*read)(const probe_answer& ans, term_found& f);  // sets its field of f
};

bool asked(asked_when when, const probe_asked& a) {
    return when == asked_when::always || (when == asked_when::with_utf8 && a.utf8) ||
           (when == asked_when::for_palette && a.palette != 0) ||
           (when == asked_when::for_identity && a.identity);
}

// In the order they are sent. A row may read a field an earlier row set.
constexpr probe_query queries[] = {
    // The glyph's width: where the cursor stands after it at the row's start.
    {asked_when::with_utf8, [](const probe_asked& a, std::string& q) { q += "\r" + utf8_encode(a.glyph) + "\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) { if (ans.came) f.glyph_width = ans.col - 1; }},
    // The glyph again at the row's start and two more of it by a repeat, as the frame
    // writer sends them: a terminal repeats only the character that stands right before
    // CSI n b, and xterm forgets it at any control function in between (the report
    // above, a move, a colour). Three widths on from the first column.
    {asked_when::with_utf8, [](const probe_asked& a, std::string& q) { q += "\r" + utf8_encode(a.glyph) + "\x1b[2b\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) {
         f.rep_glyph = ans.came && f.glyph_width >= 1 && ans.col - 1 == 3 * f.glyph_width;
     }},
    // A letter and two more by a repeat: column 4.
    {asked_when::always, [](const probe_asked&, std::string& q) { q += "\rx\x1b[2b\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) { f.rep_ascii = ans.came && ans.col == 4; }},
    // A letter at the top left and a repeat of the width: past the last column, the
    // cursor stands after the first cell of the next row.
    {asked_when::always, [](const probe_asked& a, std::string& q) {
         q += "\x1b[Hx\x1b[" + std::to_string(std::max(a.cols, 1)) + "b\x1b[6n";
     },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) {
         f.rep_wraps = f.rep_ascii && ans.came && ans.row == 2 && ans.col == 2;
     }},
    // The palette: each answer names its colour. After the cursor reports, as a terminal
    // that knows no OSC 4 may show some of it.
    {asked_when::for_palette, [](const probe_asked& a, std::string& q) {
         for (int n = 0; n < 16; ++n)   // one a query: not every terminal answers more
             if (a.palette & 1u << n) q += "\x1b]4;" + std::to_string(n) + ";?\x1b\\";
     },
     answer_kind::palette,
     [](const probe_answer& ans, term_found& f) {
         std::copy(std::begin(ans.all->palette), std::end(ans.all->palette), f.palette);
         f.palette_known = ans.all->palette_known;
     }},
    // Who it is: its name and version (XTVERSION), and its type by the secondary device
    // attributes, for a terminal whose description undersells its colours. One that
    // knows neither ignores them.
    {asked_when::for_identity, [](const probe_asked&, std::string& q) { q += "\x1b[>q\x1b[>c"; },
     answer_kind::identity,
     [](const probe_answer& ans, term_found& f) { f.kind = static_cast<term_kind>(ans.all->kind); }},
    {asked_when::always, [](const probe_asked&, std::string& q) { q += "\x1b[?u"; },
     answer_kind::keyboard_flags,
     [](const probe_answer& ans, term_found& f) { f.keyboard_protocol = ans.came; }},
    // Last: its answer ends the batch.
    {asked_when::always, [](const probe_asked&, std::string& q) { q += "\x1b[c"; },
     answer_kind::device_attributes,
     [](const probe_answer& ans, term_found& f) { f.answers_queries = ans.came; }},
};

constexpr int cursor_reports_asked() {
    int n = 0;
    for (const probe_query& q : queries) n += q.kind == answer_kind::cursor_position;
    return n;
}
static_assert(cursor_reports_asked() <= term_answers::max_reports);
static_assert(queries[std::size(queries) - 1].kind == answer_kind::device_attributes);

constexpr term_found nothing_found = {1, false, false, false, false, false, {}, 0, kind_unknown};

probe_asked asked_of{};
term_answers came{};               // the answers so far
term_found found = nothing_found;  // what they said, as of the last time they changed it
bool sent = false;                 // the batch went out
bool news = false;                 // found has changed and probe_take_news has not said so yet
bool bound_passed = false;         // what came counted before the answers were all in
int answer_wait = 0;               // how long leaving waits for an answer; 0 none came
uint64_t asked_ms = 0;             // when the batch went out
uint64_t answered_ms = 0;          // when its last answer came; 0 none yet

// When what came so far counts, the device attributes answer not having come.
uint64_t bound_ms() { return answered_ms != 0 ? answered_ms + answers_quiet_ms : asked_ms + silence_ms; }

}  // namespace

std::string probe_queries(const probe_asked& a) {
    std::string q;
    for (const probe_query& row : queries)
        if (asked(row.when, a)) row.text(a, q);
    return q;
}

term_found probe_read(const probe_asked& a, const term_answers& got) {
    term_found f = nothing_found;
    int report = 0;
    for (const probe_query& row : queries) {
        if (!asked(row.when, a)) continue;
        probe_answer ans{false, 0, 0, &got};
        switch (row.kind) {
        case answer_kind::cursor_position:
            ans.came = report < got.ncpr;
            if (ans.came) ans.row = got.cpr_rows[report], ans.col = got.cpr_cols[report];
            ++report;
            break;
        case answer_kind::keyboard_flags: ans.came = got.keyboard_flags >= 0; break;
        case answer_kind::palette: ans.came = got.palette_known != 0; break;
        case answer_kind::identity: ans.came = got.kind != kind_unknown; break;
        case answer_kind::device_attributes: ans.came = got.device_attributes; break;
        }
        row.read(ans, f);
    }
    return f;
}

int probe_positions_asked(const probe_asked& a) {
    int n = 0;
    for (const probe_query& row : queries) n += asked(row.when, a) && row.kind == answer_kind::cursor_position;
    return n;
}

bool probe_send(const probe_asked& a) {
    if (!output_modes().ansi) return false;
    asked_of = a;
    came = term_answers{};
    found = nothing_found;
    news = bound_passed = false;
    asked_ms = mono_ms();
    answered_ms = 0;
    sent = out(probe_queries(a), false);
    return sent;
}

void probe_gather(term_answers& got, const term_event& e) {
    if (e.kind != term_event::reply || got.device_attributes) return;
    switch (e.code) {
    case reply_position:
        if (got.ncpr < term_answers::max_reports) {
            got.cpr_rows[got.ncpr] = e.row;
            got.cpr_cols[got.ncpr++] = e.col;
        }
        break;
    case reply_keyboard: got.keyboard_flags = static_cast<int>(e.value); break;
    case reply_colour:
        if (e.button >= 0 && e.button < 16) {
            got.palette[e.button] = e.value;
            got.palette_known |= 1u << e.button;
        }
        break;
    case reply_version:
    case reply_secondary:
        if (e.value > kind_multiplexer) break;
        got.kind = kind_with(static_cast<term_kind>(got.kind), static_cast<term_kind>(e.value));
        break;
    case reply_attributes: got.device_attributes = true; break;
    default: break;
    }
}

void probe_reply(const term_event& e, uint64_t now_ms) {
    if (!sent || came.device_attributes) return;
    probe_gather(came, e);
    answered_ms = std::max<uint64_t>(now_ms, 1);
    if (!came.device_attributes) return;
    // The last answer of the batch: all is in.
    found = probe_read(asked_of, came);
    answer_wait = static_cast<int>(
        std::clamp<uint64_t>(4 * (now_ms - std::min(now_ms, asked_ms)), answer_wait_ms, answer_wait_max_ms));
    news = true;
}

bool probe_pending(uint64_t now_ms) noexcept {
    return sent && !came.device_attributes && now_ms < asked_ms + late_answer_ms;
}

bool probe_takes_position(uint64_t now_ms) noexcept {
    return probe_pending(now_ms) && came.ncpr < probe_positions_asked(asked_of);
}

bool probe_may_answer() noexcept { return sent && (came.ncpr > 0 || came.device_attributes || !bound_passed); }

bool probe_take_news(uint64_t now_ms) noexcept {
    if (sent && !came.device_attributes && !bound_passed && now_ms >= bound_ms()) {
        bound_passed = true;
        found = probe_read(asked_of, came);   // what came so far
        news = true;
    }
    const bool was = news;
    news = false;
    return was;
}

uint64_t probe_deadline() noexcept {
    if (news) return 0;
    if (!sent || came.device_attributes || bound_passed) return ~uint64_t{0};
    return bound_ms();
}

const term_found& probe_found() noexcept { return found; }
int probe_answer_wait_ms() noexcept { return answer_wait; }

int probe_pending_wait_ms(uint64_t now_ms) noexcept {
    if (!probe_pending(now_ms)) return 0;
    const uint64_t until = asked_ms + answer_wait_max_ms;
    return until > now_ms ? static_cast<int>(until - now_ms) : 0;
}

}  // namespace vr
