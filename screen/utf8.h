// UTF-8 both ways. Decoding one sequence from bytes that may stop short: the terminal's input (where the rest
// of a character may still be on its way) and file names (where it never comes).
//
// A lead byte C0h-F7h gives a sequence of 2-4 bytes taken at face value: overlong forms
// and values past 10FFFFh are not refused. Every caller looks the value up in code page
// 437, so a lax form can only give a character its proper form gives too, or none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vr {

struct utf8_seq {
    enum kind_t { complete, incomplete, invalid } kind;
    char32_t code;       // complete: the code point
    std::size_t len;     // complete: the bytes it took; invalid: the bytes to skip; else 0
};

// Decodes the sequence at p[0], looking at no more than n bytes. Incomplete means all n
// bytes are the valid start of one sequence. Invalid skips a byte that cannot start one
// (a stray continuation, F8h-FFh), or a start broken by a byte that is no continuation;
// that byte is not skipped, as it may begin the next sequence.
constexpr utf8_seq utf8_decode(const unsigned char* p, std::size_t n) noexcept {
    if (n == 0) return {utf8_seq::incomplete, 0, 0};
    const unsigned char b = p[0];
    if (b < 0x80) return {utf8_seq::complete, b, 1};
    if (b < 0xC0 || b >= 0xF8) return {utf8_seq::invalid, 0, 1};
    const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t u = b & (0x3F >> (len - 1));
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= n) return {utf8_seq::incomplete, 0, 0};
        if ((p[i] & 0xC0) != 0x80) return {utf8_seq::invalid, 0, i};
        u = u << 6 | (p[i] & 0x3F);
    }
    return {utf8_seq::complete, u, len};
}

// The UTF-8 form of code point u.
inline std::string utf8_encode(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// Text of outside origin (a path, an environment value) as it may be written to a
// terminal: printable UTF-8 as it is; C0 controls and DEL as a backslash and three octal
// digits ("\033"); C1 controls as "\u0080" to "\u009f"; and each byte that begins no
// valid sequence (a stray byte, an overlong form, a surrogate, past 10FFFFh) as "\xHH".
// Nothing in the result can steer a terminal.
inline std::string utf8_visible(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::string out;
    while (n > 0) {
        const unsigned char b = p[0];
        std::size_t used = 1;
        if (b < 0x20 || b == 0x7F) {
            out += '\\';
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + (b >> 3 & 7));
            out += static_cast<char>('0' + (b & 7));
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            const utf8_seq c = utf8_decode(p, n);
            const char32_t least = c.len == 2 ? 0x80 : c.len == 3 ? 0x800 : 0x10000;
            const bool sound = c.kind == utf8_seq::complete && c.code >= least && c.code <= 0x10FFFF &&
                               !(c.code >= 0xD800 && c.code <= 0xDFFF);
            if (!sound) {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else if (c.code < 0xA0) {
                out += "\\u00";
                out += hex[c.code >> 4];
                out += hex[c.code & 15];
                used = c.len;
            } else {
                out.append(reinterpret_cast<const char*>(p), c.len);
                used = c.len;
            }
        }
        p += used;
        n -= used;
    }
    return out;
}

}  // namespace vr
