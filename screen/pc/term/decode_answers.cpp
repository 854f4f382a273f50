#include "screen/pc/term/decode_answers.h"

#include "screen/pc/term/answers.h"

#include <algorithm>
#include <cstdint>

namespace vr {

namespace {

constexpr unsigned char esc = 0x1B;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

void reply(std::vector<term_event>& out, reply_kind k, int number, int row, int col, uint32_t value) {
    out.push_back({term_event::reply, k, number, false, row, col, value});
}

}  // namespace

bool starts_an_answer(const unsigned char* p, std::size_t n) noexcept {
    if (n < 3 || p[0] != esc) return false;
    switch (p[1]) {
    case ']': return is_digit(p[2]);
    case 'P': return is_digit(p[2]) || p[2] == '>';
    case '[': return p[2] == '?' || p[2] == '>';
    default: return false;
    }
}

void decode_report(const unsigned char* p, std::size_t n, unsigned char fin, std::vector<term_event>& out) {
    if (p[2] == '>' && fin == 'c' && n < csi_max) {
        int v[2] = {0, 0}, nv = 0;
        for (std::size_t k = 3; k < n && nv < 2; ++k) {
            if (p[k] >= '0' && p[k] <= '9') v[nv] = std::min(v[nv] * 10 + (p[k] - '0'), 100000);
            else if (p[k] == ';') ++nv;
            else return;                                     // not an answer: dropped
        }
        return reply(out, reply_secondary, 0, 0, 0, kind_of_secondary(v[0], v[1]));
    }
    if (p[2] != '?') return;
    if (fin == 'c') return reply(out, reply_attributes, 0, 0, 0, 0);
    // The flags are read from the digits: a report longer than any answer may have lost
    // its middle to the hold (the decoder keeps at most hold_max bytes of one), so only a
    // short one counts.
    if (fin != 'u' || n >= csi_max) return;
    uint32_t flags = 0;
    for (std::size_t k = 3; k < n && p[k] >= '0' && p[k] <= '9'; ++k)
        flags = std::min<uint32_t>(flags * 10 + static_cast<uint32_t>(p[k] - '0'), 1u << 20);
    reply(out, reply_keyboard, 0, 0, 0, flags);
}

bool decode_position(key_decoder& d, unsigned char fin, const int* params, int nparams, int last_subs,
                     std::vector<term_event>& out) {
    if (fin != 'R' || nparams != 2 || d.positions_expected <= 0 || last_subs != 0) return false;
    --d.positions_expected;
    reply(out, reply_position, 0, params[0], params[1], 0);
    return true;
}

// A string, to BEL or ST, is a terminal's answer: a palette colour or a version is a
// reply, anything else is dropped whole. An ESC that begins no ST ends it too, as urxvt
// ends its answers. One that begins as only answers do (ESC ] and a number, ESC P and a
// number or >) is never keys: it waits for its end past the Esc wait (decoder_deadline),
// and is dropped up to a control byte that cuts it, or whole when its wait runs out.
// Else a control byte cannot be in one: then, and when the wait runs out before its end,
// it was Alt-] or Alt-P and what follows is typed; but one that ran past hold_max (whose
// middle is gone from what is held) is dropped, up to that byte.
std::size_t decode_string(const unsigned char* p, std::size_t n, bool final, bool& alt_key,
                          std::vector<term_event>& out) {
    if (n == 2 && !final) return parse_incomplete;           // what follows decides
    const bool answer_only = n > 2 && starts_an_answer(p, n);
    std::size_t j = 2;
    while (j < n && p[j] >= 0x20) ++j;
    const auto answered = [&](std::size_t len) {
        int number = 0;
        uint32_t rgb = 0;
        if (j >= key_decoder::hold_max) return len;
        if (p[1] == ']' && read_colour_answer(p + 2, j - 2, number, rgb))
            reply(out, reply_colour, number, 0, 0, rgb);
        else if (p[1] == 'P' && j - 2 >= 2 && p[2] == '>' && p[3] == '|')
            reply(out, reply_version, 0, 0, 0, kind_of_version(p + 2, j - 2));
        return len;
    };
    if (j < n && p[j] == 0x07) return answered(j + 1);
    if (j < n && p[j] == esc) {
        if (j + 1 == n) return final ? answered(n) : parse_incomplete;
        return answered(p[j + 1] == '\\' ? j + 2 : j + 1);
    }
    if (j == n && !final) return parse_incomplete;
    if (j >= key_decoder::hold_max || answer_only) return j;
    alt_key = true;
    return 2;
}

}  // namespace vr
