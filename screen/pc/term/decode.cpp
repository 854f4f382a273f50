#include "screen/pc/term/decode.h"

#include "screen/pc/cp437.h"
#include "screen/pc/scancodes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vr {

namespace {

constexpr unsigned char esc = 0x1B;
constexpr std::size_t incomplete = 0;     // parse result: wait for more bytes
constexpr std::size_t csi_max = 32;       // a longer CSI is garbage and is dropped whole
constexpr uint16_t code_esc = 0x011B;

enum nav_key { nav_up, nav_down, nav_right, nav_left, nav_home, nav_end, nav_pgup, nav_pgdn,
               nav_ins, nav_del };

// BIOS codes of the grey keys: plain (Shift gives the same), with Ctrl, with Alt.
constexpr uint16_t nav_codes[3][10] = {
    {0x4800, 0x5000, 0x4D00, 0x4B00, 0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300},
    {0x8D00, 0x9100, 0x7400, 0x7300, 0x7700, 0x7500, 0x8400, 0x7600, 0x9200, 0x9300},
    {0x9800, 0xA000, 0x9D00, 0x9B00, 0x9700, 0x9F00, 0x9900, 0xA100, 0xA200, 0xA300},
};

// Scan codes of F1-F12: plain, with Shift, with Ctrl, with Alt.
constexpr uint8_t fkey_scans[4][12] = {
    {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86},
    {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88},
    {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A},
    {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C},
};

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl); Ctrl wins over Alt.
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;
int modifier_bits(int param) { return param > 1 ? param - 1 : 0; }

uint16_t nav_code(nav_key k, int mods) {
    const int set = (mods & mod_ctrl) ? 1 : (mods & mod_alt) ? 2 : 0;
    return nav_codes[set][k];
}

uint16_t fkey_code(int n, int mods) {
    if (n < 1 || n > 12) return 0;
    const int set = (mods & mod_ctrl) ? 2 : (mods & mod_alt) ? 3 : (mods & mod_shift) ? 1 : 0;
    return static_cast<uint16_t>(fkey_scans[set][n - 1] << 8);
}

struct parser {
    key_decoder& d;
    std::vector<term_event>& out;
    bool final;     // no more bytes will come for what is held: resolve it now

    void key(uint16_t code) {
        if (code != 0) out.push_back({term_event::key, code, 0, false, 0, 0});
    }

    void mouse(int b, bool release_final, int x, int y);
    std::size_t one(const unsigned char* p, std::size_t n);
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
    if (c < 0) return;   // no glyph for it on this screen: not a key we can give
    if (u < 0x80)
        ps.key(bios_code_for_ascii(static_cast<unsigned char>(c)));
    else
        ps.key(static_cast<uint16_t>(c));   // typed through the code page: no scan code
}

// One mouse report: b the button byte's bits (low two the button, 32 motion, 64 wheel).
void parser::mouse(int b, bool released, int x, int y) {
    const int row = std::max(y - 1, 0), col = std::max(x - 1, 0);
    if (b & 64) return;   // wheel: nothing on the PC's mouse
    if (b & 32) {
        out.push_back({term_event::mouse_move, 0, 0, false, row, col});
        return;
    }
    int button = b & 3;
    if (button == 3) {    // the old report's release names no button
        button = (d.x10_buttons & 1) ? 0 : (d.x10_buttons & 4) ? 2 : 0;
        released = true;
    }
    if (button == 1) return;   // middle button: the PC mouse has two
    const int pc_button = button == 0 ? 0 : 1;
    const int bit = 1 << button;
    d.x10_buttons = released ? (d.x10_buttons & ~bit) : (d.x10_buttons | bit);
    out.push_back({term_event::mouse_button, 0, pc_button, !released, row, col});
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
            if (nv == 2 && i < csi_max) mouse(v[0], c == 'm', v[1], v[2]);
            return i + 1;
        } else {
            return i;                                        // malformed: drop what came
        }
    }
    return final ? n : incomplete;
}

std::size_t parser::x10_mouse(const unsigned char* p, std::size_t n) {
    if (n < 6) return final ? n : incomplete;
    mouse(p[3] - 32, false, p[4] - 32, p[5] - 32);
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
    default: return;
    }
}

std::size_t parser::csi(const unsigned char* p, std::size_t n) {
    if (n == 2) {
        if (!final) return incomplete;
        key(bios_code_for_alt('['));
        return 2;
    }
    if (p[2] == '<') return sgr_mouse(p, n);
    if (p[2] == 'M') return x10_mouse(p, n);
    if (p[2] == '[') {                                       // Linux console F1-F5
        if (n < 4) return final ? n : incomplete;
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
    if (j == n) return final ? n : incomplete;
    if (p[j] < 0x40 || p[j] > 0x7E) return j;                // broken off: drop what came
    if (!private_marker && j < csi_max) {
        int params[4] = {0, 0, 0, 0}, np = 0;
        bool digits = false;
        for (std::size_t i = 2; i < j; ++i) {
            if (p[i] >= '0' && p[i] <= '9') {
                if (np < 4) params[np] = std::min(params[np] * 10 + (p[i] - '0'), 10000);
                digits = true;
            } else if (p[i] == ';') {
                ++np;
            }
        }
        if (digits || np > 0) ++np;
        csi_key(params, std::min(np, 4), p[j]);
    }
    return j + 1;
}

std::size_t parser::ss3(const unsigned char* p, std::size_t n) {
    std::size_t j = 2;
    int mod = 1;
    while (j < n && p[j] >= '0' && p[j] <= '9') mod = p[j++] - '0';
    if (j == n) {
        if (!final) return incomplete;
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
    std::size_t best = 0;
    uint16_t best_code = 0;
    bool prefix_of_longer = false;
    for (const auto& [seq, code] : d.extra) {
        if (seq.size() <= n && std::memcmp(seq.data(), p, seq.size()) == 0) {
            if (seq.size() > best) best = seq.size(), best_code = code;
        } else if (seq.size() > n && std::memcmp(seq.data(), p, n) == 0) {
            prefix_of_longer = true;
        }
    }
    if (best > 0 && !(prefix_of_longer && !final && best < 2)) {
        key(best_code);
        return best;
    }
    if (n == 1) {
        if (!final) return incomplete;
        key(code_esc);
        return 1;
    }
    const unsigned char c = p[1];
    if (c == '[') return csi(p, n);
    if (c == 'O') return ss3(p, n);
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
    const unsigned char b = p[0];
    if (!d.utf8) {
        typed_char(*this, b);                                // ISO 8859-1: byte = code point
        return 1;
    }
    const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (len == 1 || b >= 0xF8) return 1;                     // stray continuation: drop it
    char32_t u = b & (0x3F >> (len - 1));
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= n) return final ? i : incomplete;
        if ((p[i] & 0xC0) != 0x80) return i;                 // broken: drop the start
        u = u << 6 | (p[i] & 0x3F);
    }
    typed_char(*this, u);
    return len;
}

std::size_t parser::one(const unsigned char* p, std::size_t n) {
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
        if (used == incomplete) break;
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
    d.x10_buttons = 0;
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
    std::vector<unsigned char> work(d.held, d.held + d.nheld);
    work.insert(work.end(), bytes, bytes + n);
    d.last_byte_ms = now_ms;
    run_parser(d, work.data(), work.size(), false, out);
}

uint64_t decoder_deadline(const key_decoder& d) noexcept {
    if (d.nheld == 0) return ~uint64_t{0};
    return d.last_byte_ms + static_cast<uint64_t>(std::max(d.esc_delay_ms, 0));
}

void decoder_timeout(key_decoder& d, uint64_t now_ms, std::vector<term_event>& out) {
    if (d.nheld == 0 || now_ms < decoder_deadline(d)) return;
    unsigned char work[key_decoder::hold_max];
    const std::size_t n = d.nheld;
    std::memcpy(work, d.held, n);
    run_parser(d, work, n, true, out);
}

}  // namespace vr
