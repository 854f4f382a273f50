#include "screen/pc/term/decode_keys.h"

#include "screen/pc/scancodes.h"

namespace vr {

namespace {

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

}  // namespace

int modifier_bits(int param) noexcept { return param > 1 ? param - 1 : 0; }

uint16_t nav_code(nav_key k, int mods) noexcept {
    const int set = (mods & mod_ctrl) ? 1 : (mods & mod_alt) ? 2 : 0;
    return nav_codes[set][k];
}

uint16_t fkey_code(int n, int mods) noexcept {
    if (n < 1 || n > 12) return 0;
    const int set = (mods & mod_ctrl) ? 2 : (mods & mod_alt) ? 3 : (mods & mod_shift) ? 1 : 0;
    return static_cast<uint16_t>(fkey_scans[set][n - 1] << 8);
}

uint16_t unicode_key(int code, int mods) noexcept {
    const bool ctrl = (mods & mod_ctrl) != 0, alt = (mods & mod_alt) != 0;
    switch (code) {
    case 27: return 0x011B;
    case 13: return ctrl ? 0x1C0A : alt ? 0x1C00 : 0x1C0D;
    case 9: return (mods & mod_shift) ? 0x0F00 : ctrl ? 0x9400 : alt ? 0xA500 : 0x0F09;
    case 8: case 127: return ctrl ? 0x0E7F : alt ? 0x0E00 : 0x0E08;
    default: break;
    }
    if (code < 0x20 || code >= 0x7F) return 0;   // beyond ASCII it comes as text
    unsigned char c = static_cast<unsigned char>(code);
    if ((mods & mod_shift) && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (ctrl) {   // as the control byte the key sends without the protocol
        if ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_'))
            return bios_code_for_ascii(static_cast<unsigned char>(c & 0x1F));
        return 0;
    }
    if (alt) return bios_code_for_alt(c);
    return bios_code_for_ascii(c);
}

}  // namespace vr
