#include "screen/pc/term/glyphs.h"

#include <string_view>

namespace vr {

namespace {

constexpr std::array<char, 256> make_ascii() {
    std::array<char, 256> a{};
    const char* low = " oO******oomfdd*><|!PS_|^v><L-^v";       // 00h-1Fh
    for (int i = 0; i < 0x20; ++i) a[static_cast<std::size_t>(i)] = low[i];
    for (int i = 0x20; i < 0x7F; ++i) a[static_cast<std::size_t>(i)] = static_cast<char>(i);
    a[0x7F] = '^';
    const char* high =
        "CueaaaaceeeiiiAA"      // 80h
        "EaAooouuyOUcLYPf"      // 90h
        "aiounNao?--//!<>"      // A0h
        ".:#|++++++|+++++";     // B0h
    for (int i = 0; i < 0x40; ++i) a[static_cast<std::size_t>(0x80 + i)] = high[i];
    const char* boxes =
        "++++-++++++++=++"      // C0h
        "+++++++++++#####"      // D0h
        "aBGpSsutFODd8fen"      // E0h
        "=+><()/~o..vn2# ";     // F0h
    for (int i = 0; i < 0x40; ++i) a[static_cast<std::size_t>(0xC0 + i)] = boxes[i];
    return a;
}

// Which way each box-drawing code 0B3h-0DAh connects, as its single-line acsc letter.
constexpr const char* box_acs = "xuuukkuxkjjjk" "mvwtqnttmlvwtqn" "vvwwmmllnnjl";

}  // namespace

const std::array<char, 256> cp437_ascii = make_ascii();

char cp437_acs(uint8_t code) noexcept {
    if (code >= 0xB3 && code <= 0xDA) return box_acs[code - 0xB3];
    switch (code) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';   // shades: the checker board
    case 0xDB: return '0';                         // full block
    case 0x18: case 0x1E: return '-';              // up arrows
    case 0x19: case 0x1F: return '.';              // down arrows
    case 0x1A: case 0x10: return '+';              // right arrows
    case 0x1B: case 0x11: return ',';              // left arrows
    case 0x04: return '`';                         // diamond
    case 0x07: case 0xF9: case 0xFA: return '~';   // bullets
    case 0xF8: return 'f';                         // degree
    case 0xF1: return 'g';                         // plus-minus
    case 0xF3: return 'y';                         // less or equal
    case 0xF2: return 'z';                         // greater or equal
    case 0xE3: return '{';                         // pi
    case 0x9C: return '}';                         // pound
    default: return 0;
    }
}

bool sixteen_colours(const char* term, int colors, bool family_env, bool colorterm) noexcept {
    if (colors >= 16) return true;
    if (colors < 8) return false;
    const std::string_view name = term != nullptr ? term : "";
    // The Linux console has 8, and bold is its bright; VTE_VERSION, MLTERM or COLORTERM
    // there were only handed down from the terminal the session was started in.
    if (name.starts_with("linux")) return false;
    if (family_env || colorterm) return true;
    // xterm, rxvt and mlterm have 16 whatever TERM says; tmux and screen pass them on,
    // or map them for the terminal they run in.
    for (const std::string_view family : {"xterm", "rxvt", "mlterm", "tmux", "screen"})
        if (name.starts_with(family)) return true;
    return false;
}

}  // namespace vr
