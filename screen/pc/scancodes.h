// BIOS key codes of the US keyboard: scan code << 8 | character.
#pragma once

#include <array>
#include <cstdint>

namespace vr {

namespace scancodes_detail {

// Scan code of the key that types each ASCII character, shifted or not; 0 for none.
constexpr std::array<uint8_t, 128> make_ascii_scan() {
    std::array<uint8_t, 128> s{};
    const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            s[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(first[r] + i);
            s[static_cast<uint8_t>(shifted[r][i])] = static_cast<uint8_t>(first[r] + i);
        }
    s[' '] = 0x39;
    s[0x1B] = 0x01;                                    // Esc
    s[0x08] = 0x0E;                                    // Backspace
    s[0x09] = 0x0F;                                    // Tab
    s[0x0D] = s[0x0A] = 0x1C;                          // Enter, Ctrl-Enter
    for (int c = 1; c <= 26; ++c)                      // Ctrl-A .. Ctrl-Z, but for the above
        if (s[c] == 0) s[c] = s['a' + c - 1];
    s[0x00] = 0x03;                                    // Ctrl-@
    s[0x1C] = 0x2B;                                    // Ctrl-backslash
    s[0x1D] = 0x1B;                                    // Ctrl-]
    s[0x1E] = 0x07;                                    // Ctrl-^
    s[0x1F] = 0x0C;                                    // Ctrl-_
    return s;
}

}  // namespace scancodes_detail

constexpr std::array<uint8_t, 128> ascii_scan = scancodes_detail::make_ascii_scan();

// The key code that types an ASCII character (7Fh, DEL, is Backspace); 0 when none.
constexpr uint16_t bios_code_for_ascii(unsigned char c) {
    if (c == 0x7F) return 0x0E08;
    if (c >= 0x80) return 0;
    return static_cast<uint16_t>(ascii_scan[c] << 8 | c);
}

// The key code of Alt with the key that types c: no character, and the digit row moved
// to 78h-83h as the BIOS has it; 0 when none.
constexpr uint16_t bios_code_for_alt(unsigned char c) {
    if (c >= 0x80) return 0;
    const uint8_t scan = ascii_scan[c];
    if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
    if (scan == 0 || c < 0x20) return 0;
    return static_cast<uint16_t>(scan << 8);
}

static_assert(bios_code_for_ascii('\r') == 0x1C0D);
static_assert(bios_code_for_ascii('a') == 0x1E61);
static_assert(bios_code_for_ascii('A') == 0x1E41);
static_assert(bios_code_for_ascii(' ') == 0x3920);
static_assert(bios_code_for_ascii(0x1B) == 0x011B);
static_assert(bios_code_for_ascii(0x03) == 0x2E03);   // Ctrl-C
static_assert(bios_code_for_ascii(0x7F) == 0x0E08);
static_assert(bios_code_for_alt('x') == 0x2D00);
static_assert(bios_code_for_alt('1') == 0x7800);
static_assert(bios_code_for_alt('0') == 0x8100);

}  // namespace vr
