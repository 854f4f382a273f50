#include "screen/pc/term/probe.h"

#include "screen/pc/term/output.h"
#include "screen/pc/term/session.h"
#include "screen/utf8.h"

#include <algorithm>
#include <iterator>

namespace vr {

namespace {

constexpr int answer_wait_ms = 100;      // a terminal that answers nothing costs this
constexpr int answer_wait_max_ms = 2000;
constexpr int late_answer_ms = 10000;    // how long a late answer is still told from keys

enum class answer_kind { cursor_position, keyboard_flags, palette, device_attributes };
enum class asked_when { always, with_utf8, for_palette };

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
           (when == asked_when::for_palette && a.palette);
}

// In the order they are sent. A row may read a field an earlier row set.
constexpr probe_query queries[] = {
    // The glyph's width: where the cursor stands after it at the row's start.
    {asked_when::with_utf8, [](const probe_asked& a, std::string& q) { q += "\r" + utf8_encode(a.glyph) + "\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) { if (ans.came) f.glyph_width = ans.col - 1; }},
    // Two more of it by a repeat: the cursor then stands two widths further on.
    {asked_when::with_utf8, [](const probe_asked&, std::string& q) { q += "\x1b[2b\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) {
         const int after_glyph = 1 + f.glyph_width;
         f.rep_glyph = ans.came && f.glyph_width >= 1 && ans.col - after_glyph == 2 * f.glyph_width;
     }},
    // A letter and two more by a repeat: column 4.
    {asked_when::always, [](const probe_asked&, std::string& q) { q += "\rx\x1b[2b\x1b[6n"; },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) { f.rep_ascii = ans.came && ans.col == 4; }},
    // A letter at the top left and a repeat of the width: past the last column, the
    // cursor stands after the first cell of the next row.
    {asked_when::always, [](const probe_asked& a, std::string& q) {
         q += "\x1b[1;1Hx\x1b[" + std::to_string(std::max(a.cols, 1)) + "b\x1b[6n";
     },
     answer_kind::cursor_position,
     [](const probe_answer& ans, term_found& f) {
         f.rep_wraps = f.rep_ascii && ans.came && ans.row == 2 && ans.col == 2;
     }},
    // The palette: each answer names its colour. After the cursor reports, as a terminal
    // that knows no OSC 4 may show some of it.
    {asked_when::for_palette, [](const probe_asked&, std::string& q) {
         for (int n = 0; n < 16; ++n) q += "\x1b]4;" + std::to_string(n) + ";?\x1b\\";
     },
     answer_kind::palette,
     [](const probe_answer& ans, term_found& f) {
         std::copy(std::begin(ans.all->palette), std::end(ans.all->palette), f.palette);
         f.palette_known = ans.all->palette_known;
     }},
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

constexpr term_found nothing_found = {1, false, false, false, false, false, {}, 0};

term_found found = nothing_found;
int answer_wait = 0;               // how long leaving waits for an answer; 0 none came
uint64_t asked_ms = 0;             // when the batch went out
uint64_t late_until = 0;           // its answers may still come until then: not keys

// The device attributes answer came, rtt_ms after the question.
void answered(uint64_t rtt_ms) {
    found.answers_queries = true;
    answer_wait = static_cast<int>(std::clamp<uint64_t>(4 * rtt_ms, answer_wait_ms, answer_wait_max_ms));
    late_until = 0;
}

// Reads the terminal's answers for up to ms, until the device attributes answer; what
// is no answer goes into typed when it is given.
term_answers collect(int ms, std::string* typed) {
    term_answers got;
    std::string bytes, rest;
    const uint64_t until = mono_ms() + static_cast<uint64_t>(ms);
    for (uint64_t now = mono_ms(); !got.device_attributes && now < until; now = mono_ms()) {
        unsigned char buf[512];
        const long n = session_read(buf, sizeof buf, static_cast<int>(until - now));
        if (n < 0) break;
        bytes.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(std::max(n, 0L)));
        got = term_answers{};
        rest.clear();
        scan_answers(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), got, rest);
    }
    if (typed != nullptr) *typed += rest;
    return got;
}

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
        case answer_kind::device_attributes: ans.came = got.device_attributes; break;
        }
        row.read(ans, f);
    }
    return f;
}

const term_found& probe_ask(const probe_asked& a, std::string& typed) {
    if (!output_modes().ansi) return found;
    asked_ms = mono_ms();
    if (!out(probe_queries(a), false)) return found;
    const term_answers got = collect(answer_wait_ms, &typed);
    found = probe_read(a, got);
    if (found.answers_queries)
        answered(mono_ms() - asked_ms);
    else
        late_until = mono_ms() + late_answer_ms;
    return found;
}

const term_found& probe_found() noexcept { return found; }
int probe_answer_wait_ms() noexcept { return answer_wait; }

bool probe_late_input(const unsigned char* bytes, std::size_t n, uint64_t now_ms, std::string& rest) {
    if (now_ms >= late_until) return false;
    term_answers got;
    scan_answers(bytes, n, got, rest);
    if (got.device_attributes) answered(now_ms - asked_ms);
    return true;
}

void probe_drain(int ms) { collect(ms, nullptr); }

}  // namespace vr
