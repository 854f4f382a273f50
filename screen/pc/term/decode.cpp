#include "screen/pc/term/decode.h"

#include "screen/pc/cp437.h"
#include "screen/pc/scancodes.h"
#include "screen/pc/term/decode_answers.h"
#include "screen/pc/term/decode_keys.h"
#include "screen/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vr {

namespace {

constexpr unsigned char esc = 0x1B;
constexpr uint16_t code_esc = 0x011B;

// A mouse report's button value: the button, plus 4 Shift, 8 Meta, 16 Ctrl and 32 for
// motion. The button is 0 left, 1 middle, 2 right, 3 none; 64-67 the wheel up and down
// and its tilt left and right; 128 and up the extra buttons (back, forward, ...).
constexpr int mb_middle = 1, mb_none = 3, mb_mods = 4 | 8 | 16, mb_motion = 32;
constexpr int mb_wheel_up = 64, mb_wheel_down = 65;

enum report_t { x10_report, sgr_press, sgr_release };

// Bracketed paste markers; inside a paste an ESC counts only as the start of one.
constexpr unsigned char paste_start[] = {esc, '[', '2', '0', '0', '~'};
constexpr unsigned char paste_end[] = {esc, '[', '2', '0', '1', '~'};
constexpr std::size_t marker_len = sizeof paste_start;
static_assert(sizeof paste_end == marker_len);

struct parser {
    key_decoder& d;
    std::vector<term_event>& out;
    bool final;     // no more bytes will come for what is held: resolve it now

    void key(uint16_t code) {
        if (code != 0) out.push_back({term_event::key, code, 0, false, 0, 0});
    }

    void mouse(int b, report_t how, int x, int y);
    std::size_t one(const unsigned char* p, std::size_t n);
    std::size_t pasted(const unsigned char* p, std::size_t n);
    std::size_t paste_marker(const unsigned char* p, std::size_t n);
    std::size_t utf8_char(const unsigned char* p, std::size_t n);
    std::size_t after_esc(const unsigned char* p, std::size_t n);
    std::size_t csi(const unsigned char* p, std::size_t n);
    std::size_t ss3(const unsigned char* p, std::size_t n);
    std::size_t sgr_mouse(const unsigned char* p, std::size_t n);
    std::size_t x10_mouse(const unsigned char* p, std::size_t n);
    void csi_key(const int* params, int nparams, unsigned char fin);
};

void typed_char(parser& ps, char32_t u) {
    const int c = cp437_from_unicode(u);
    // No glyph for it on this screen, or the glyph of a control code: given as its code it
    // would be that control key (the note at 0Dh would be Enter), so it is not a key at all.
    if (c < 0x20 || c == 0x7F) return;
    if (u < 0x80)
        ps.key(bios_code_for_ascii(static_cast<unsigned char>(c)));
    else
        ps.key(static_cast<uint16_t>(c));   // typed through the code page: no scan code
}

// One mouse report: b its button value, x and y the cell, one-based.
void parser::mouse(int b, report_t how, int x, int y) {
    const int row = std::max(y - 1, 0), col = std::max(x - 1, 0);
    const int button = b & ~(mb_mods | mb_motion);
    const bool motion = (b & mb_motion) != 0;
    if (button > mb_none) {   // wheel, tilt, extra buttons: none is the PC mouse's
        const bool notch = button == mb_wheel_up || button == mb_wheel_down;
        if (notch && !motion && how != sgr_release)
            key(nav_code(button == mb_wheel_up ? nav_up : nav_down, 0));
        return;
    }
    if (motion || (how == sgr_press && button == mb_none)) {   // a press of no button: motion
        out.push_back({term_event::mouse_move, 0, 0, false, row, col});
        return;
    }
    int which = button;
    bool released = how == sgr_release;
    if (which == mb_none) {   // a release that names no button: of the one that was down
        if (how == sgr_release && d.buttons_down == 0) return;
        which = (d.buttons_down & 1) ? 0 : (d.buttons_down & 4) ? 2 : 0;   // X10: left if none
        released = true;
    }
    if (which == mb_middle) return;   // the PC mouse has two buttons
    const int bit = 1 << which;
    d.buttons_down = released ? (d.buttons_down & ~bit) : (d.buttons_down | bit);
    out.push_back({term_event::mouse_button, 0, which == 0 ? 0 : 1, !released, row, col});
}

std::size_t parser::sgr_mouse(const unsigned char* p, std::size_t n) {
    int v[3] = {0, 0, 0}, nv = 0;
    for (std::size_t i = 3; i < n; ++i) {
        const unsigned char c = p[i];
        if (c >= '0' && c <= '9') {
            if (nv < 3) v[nv] = std::min(v[nv] * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            ++nv;
        } else if (c == 'M' || c == 'm') {
            if (nv == 2 && i < csi_max) mouse(v[0], c == 'm' ? sgr_release : sgr_press, v[1], v[2]);
            return i + 1;
        } else {
            return i;                                        // malformed: drop what came
        }
    }
    return final ? n : parse_incomplete;
}

std::size_t parser::x10_mouse(const unsigned char* p, std::size_t n) {
    if (n < 6) return final ? n : parse_incomplete;
    if (p[3] >= 32) mouse(p[3] - 32, x10_report, p[4] - 32, p[5] - 32);   // else not a button value
    return 6;
}

void parser::csi_key(const int* params, int nparams, unsigned char fin) {
    const int mods = modifier_bits(nparams >= 2 ? params[1] : 1);
    switch (fin) {
    case 'A': return key(nav_code(nav_up, mods));
    case 'B': return key(nav_code(nav_down, mods));
    case 'C': return key(nav_code(nav_right, mods));
    case 'D': return key(nav_code(nav_left, mods));
    case 'H': return key(nav_code(nav_home, mods));
    case 'F': return key(nav_code(nav_end, mods));
    case 'Z': return key(0x0F00);                            // Shift-Tab
    case 'u': return key(unicode_key(nparams >= 1 ? params[0] : 0, mods));
    case 'P': case 'Q': case 'R': case 'S':
        if (nparams >= 1 && params[0] == 1) key(fkey_code(fin - 'P' + 1, mods));
        return;
    case '~': break;
    default: return;
    }
    switch (nparams >= 1 ? params[0] : 0) {
    case 1: case 7: return key(nav_code(nav_home, mods));
    case 4: case 8: return key(nav_code(nav_end, mods));
    case 2: return key(nav_code(nav_ins, mods));
    case 3: return key(nav_code(nav_del, mods));
    case 5: return key(nav_code(nav_pgup, mods));
    case 6: return key(nav_code(nav_pgdn, mods));
    case 11: case 12: case 13: case 14: case 15: return key(fkey_code(params[0] - 10, mods));
    case 17: case 18: case 19: case 20: case 21: return key(fkey_code(params[0] - 11, mods));
    case 23: case 24: return key(fkey_code(params[0] - 12, mods));
    case 200: d.in_paste = true; return;                     // the end is found in pasted()
    default: return;
    }
}

std::size_t parser::csi(const unsigned char* p, std::size_t n) {
    if (n == 2) {
        if (!final) return parse_incomplete;
        key(bios_code_for_alt('['));
        return 2;
    }
    if (p[2] == '<') return sgr_mouse(p, n);
    if (p[2] == 'M') return x10_mouse(p, n);
    if (p[2] == '[') {                                       // Linux console F1-F5
        if (n < 4) return final ? n : parse_incomplete;
        if (p[3] >= 'A' && p[3] <= 'E') key(fkey_code(p[3] - 'A' + 1, 0));
        return 4;
    }
    std::size_t j = 2;
    bool private_marker = false;
    while (j < n && p[j] >= 0x30 && p[j] <= 0x3F) {
        if (p[j] >= 0x3C) private_marker = true;             // < = > ?: a report, not a key
        ++j;
    }
    while (j < n && p[j] >= 0x20 && p[j] <= 0x2F) ++j;
    if (j == n) return final ? n : parse_incomplete;
    if (p[j] < 0x40 || p[j] > 0x7E) return j;                // broken off: drop what came
    if (private_marker) decode_report(p, j, p[j], out);
    if (!private_marker && j < csi_max) {
        int params[4] = {0, 0, 0, 0}, np = 0;
        // After ':' a parameter's sub-values: of the modifiers, the first is the keyboard
        // protocol's event (1 press, 2 repeat, 3 release); the others are not used.
        int subs = 0, event = 0;
        bool digits = false;
        for (std::size_t i = 2; i < j; ++i) {
            if (p[i] >= '0' && p[i] <= '9') {
                if (np < 4 && subs == 0) params[np] = std::min(params[np] * 10 + (p[i] - '0'), 100000);
                if (np == 1 && subs == 1) event = std::min(event * 10 + (p[i] - '0'), 100);
                digits = true;
            } else if (p[i] == ';') {
                ++np;
                subs = 0;
            } else if (p[i] == ':') {
                ++subs;
            }
        }
        if (digits || np > 0) ++np;
        if (!decode_position(d, p[j], params, np, subs, out) && event != 3)   // a key let go is no key
            csi_key(params, std::min(np, 4), p[j]);
    }
    return j + 1;
}

std::size_t parser::ss3(const unsigned char* p, std::size_t n) {
    std::size_t j = 2;
    int mod = 1;
    while (j < n && p[j] >= '0' && p[j] <= '9') mod = p[j++] - '0';
    if (j == n) {
        if (!final) return parse_incomplete;
        if (n == 2) key(bios_code_for_alt('O'));
        return n;
    }
    const int mods = modifier_bits(mod);
    const unsigned char c = p[j];
    switch (c) {
    case 'A': key(nav_code(nav_up, mods)); break;
    case 'B': key(nav_code(nav_down, mods)); break;
    case 'C': key(nav_code(nav_right, mods)); break;
    case 'D': key(nav_code(nav_left, mods)); break;
    case 'H': key(nav_code(nav_home, mods)); break;
    case 'F': key(nav_code(nav_end, mods)); break;
    case 'P': case 'Q': case 'R': case 'S': key(fkey_code(c - 'P' + 1, mods)); break;
    case 'M': key(bios_code_for_ascii('\r')); break;         // keypad Enter
    default:
        if (c >= 'p' && c <= 'y') {
            key(bios_code_for_ascii(static_cast<unsigned char>('0' + (c - 'p'))));
        } else {
            constexpr const char* pad = "j*k+m-n.o/X=";
            for (const char* q = pad; *q != '\0'; q += 2)
                if (c == static_cast<unsigned char>(q[0]))
                    key(bios_code_for_ascii(static_cast<unsigned char>(q[1])));
        }
        break;
    }
    return j + 1;
}

std::size_t parser::after_esc(const unsigned char* p, std::size_t n) {
    // The terminal's own key strings first, the longest that came whole. While all that
    // came is the start of a longer one, its rest may still come: taking a shorter string
    // now (or a built-in sequence) would cut that key in two.
    std::size_t best = 0;
    uint16_t best_code = 0;
    bool start_of_longer = false;
    for (const auto& [seq, code] : d.extra) {
        if (seq.size() <= n && std::memcmp(seq.data(), p, seq.size()) == 0) {
            if (seq.size() > best) best = seq.size(), best_code = code;
        } else if (seq.size() > n && std::memcmp(seq.data(), p, n) == 0) {
            start_of_longer = true;
        }
    }
    if (start_of_longer && !final) return parse_incomplete;
    if (best > 0) {
        key(best_code);
        return best;
    }
    if (n == 1) {
        if (!final) return parse_incomplete;
        key(code_esc);
        return 1;
    }
    const unsigned char c = p[1];
    if (c == '[') return csi(p, n);
    if (c == 'O') return ss3(p, n);
    if (c == ']' || c == 'P') {                              // an answer, or Alt-] or Alt-P
        bool alt_key = false;
        const std::size_t used = decode_string(p, n, final, alt_key, out);
        if (alt_key) key(bios_code_for_alt(c));
        return used;
    }
    if (c == esc) {                                          // Esc, then whatever follows
        key(code_esc);
        return 1;
    }
    if (c == 0x7F || c == 0x08) {                            // Alt-Backspace
        key(0x0E00);
        return 2;
    }
    if (c >= 0x20 && c < 0x7F) {
        if (const uint16_t alt = bios_code_for_alt(c)) {
            key(alt);
            return 2;
        }
    }
    key(code_esc);                                           // Esc, then the key itself
    return 1;
}

std::size_t parser::utf8_char(const unsigned char* p, std::size_t n) {
    if (!d.utf8) {
        typed_char(*this, p[0]);                             // ISO 8859-1: byte = code point
        return 1;
    }
    const utf8_seq c = utf8_decode(p, n);
    switch (c.kind) {
    case utf8_seq::complete: typed_char(*this, c.code); return c.len;
    case utf8_seq::invalid: return c.len;                    // stray or broken bytes: dropped
    case utf8_seq::incomplete: break;
    }
    return final ? n : parse_incomplete;
}

// Inside a paste an ESC is a marker's start; a start marker changes nothing (pastes do
// not nest). A marker cut short waits for its rest however long the gap, up to the
// paste's own bound of silence (decoder_timeout). Any other CSI is dropped whole, but for
// the keys that signal (Ctrl-C, Ctrl-\ and Ctrl-Z as the keyboard protocol sends them),
// which act inside a paste as outside; any other ESC is dropped by itself.
std::size_t parser::paste_marker(const unsigned char* p, std::size_t n) {
    const std::size_t m = std::min(n, marker_len);
    for (const unsigned char* marker : {paste_start, paste_end}) {
        if (std::memcmp(p, marker, m) != 0) continue;
        if (m < marker_len) return parse_incomplete;
        if (marker == paste_end) d.in_paste = false;
        return marker_len;
    }
    if (n < 2) return parse_incomplete;
    if (p[1] != '[') return 1;
    const std::size_t keys_before = out.size();
    const std::size_t used = csi(p, n);
    if (used == parse_incomplete) return parse_incomplete;
    const auto signals = [](const term_event& e) {
        return e.kind == term_event::key && (e.code == 0x2E03 || e.code == 0x2B1C || e.code == 0x2C1A);
    };
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(keys_before), out.end(),
                             [&](const term_event& e) { return !signals(e); }),
              out.end());
    return used;
}

// Inside a paste only characters count, each as if typed: CR, LF, Tab and the other
// control bytes are dropped, so that a pasted newline is not Enter.
std::size_t parser::pasted(const unsigned char* p, std::size_t n) {
    if (p[0] == esc) return paste_marker(p, n);
    if (p[0] >= 0x80) return utf8_char(p, n);                // control glyphs are dropped there
    if (p[0] >= 0x20 && p[0] < 0x7F) key(bios_code_for_ascii(p[0]));
    return 1;
}

std::size_t parser::one(const unsigned char* p, std::size_t n) {
    if (d.in_paste) return pasted(p, n);
    if (p[0] == esc) return after_esc(p, n);
    if (p[0] >= 0x80) return utf8_char(p, n);
    key(bios_code_for_ascii(p[0]));
    return 1;
}

void run_parser(key_decoder& d, const unsigned char* p, std::size_t n, bool final,
                std::vector<term_event>& out) {
    parser ps{d, out, final};
    std::size_t at = 0;
    while (at < n) {
        const std::size_t used = ps.one(p + at, n - at);
        if (used == parse_incomplete) break;
        at += used;
    }
    // What is held is one unfinished sequence. A runaway one (a CSI of endless parameters)
    // keeps its start and its last byte, which is all that decides how it goes on: it is
    // still dropped whole however the reads split it, and nothing of it turns into text.
    const std::size_t rest = std::min(n - at, key_decoder::hold_max);
    std::memmove(d.held, p + at, rest);
    if (rest < n - at) d.held[rest - 1] = p[n - 1];
    d.nheld = rest;
}

}  // namespace

void decoder_init(key_decoder& d, bool utf8, int esc_delay_ms) noexcept {
    d.nheld = 0;
    d.last_byte_ms = 0;
    d.esc_delay_ms = esc_delay_ms;
    d.utf8 = utf8;
    d.buttons_down = 0;
    d.in_paste = false;
    d.positions_expected = 0;
    d.extra.clear();
}

void decoder_add(key_decoder& d, const char* seq, uint16_t code) {
    if (seq == nullptr || seq[0] != esc || std::strlen(seq) < 2) return;   // plain bytes decode anyway
    for (auto& e : d.extra)
        if (e.first == seq) return;
    d.extra.emplace_back(seq, code);
}

void decoder_feed(key_decoder& d, const unsigned char* bytes, std::size_t n, uint64_t now_ms,
                  std::vector<term_event>& out) {
    if (n == 0) return;
    decoder_timeout(d, now_ms, out);   // a wait that ran out before these came is over
    std::vector<unsigned char> work(d.held, d.held + d.nheld);
    work.insert(work.end(), bytes, bytes + n);
    d.last_byte_ms = now_ms;
    run_parser(d, work.data(), work.size(), false, out);
}

uint64_t decoder_deadline(const key_decoder& d) noexcept {
    if (d.in_paste) return d.last_byte_ms + key_decoder::paste_silence_ms;
    if (d.nheld == 0) return ~uint64_t{0};
    if (starts_an_answer(d.held, d.nheld)) return d.last_byte_ms + key_decoder::answer_silence_ms;
    return d.last_byte_ms + static_cast<uint64_t>(std::max(d.esc_delay_ms, 0));
}

void decoder_timeout(key_decoder& d, uint64_t now_ms, std::vector<term_event>& out) {
    if (now_ms < decoder_deadline(d)) return;
    if (d.in_paste) {   // its end never came: the paste is over, and what it held goes
        d.in_paste = false;
        d.nheld = 0;
        return;
    }
    if (d.nheld == 0) return;
    unsigned char work[key_decoder::hold_max];
    const std::size_t n = d.nheld;
    std::memcpy(work, d.held, n);
    run_parser(d, work, n, true, out);
}

}  // namespace vr
