#include "screen/pc/term/answers.h"

#include <cstring>
#include <string_view>

namespace vr {

namespace {

// One colour component of 1-4 hex digits, scaled to 0-255; -1 when it is none.
int hex_component(const unsigned char* p, std::size_t n) {
    if (n == 0 || n > 4) return -1;
    unsigned v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + static_cast<unsigned>(d);
    }
    const unsigned max = (1u << (4 * n)) - 1;
    // Adding half of max rounds to nearest, so every width scales alike: "8" gives (2040 + 7) / 15
    // = 136, as does "8888" out of 65535.
    return static_cast<int>((v * 255 + max / 2) / max);
}

struct named_kind {
    const char* name;   // how the version answer begins, after ">|"
    term_kind kind;
};
// Terminals whose name says more than a description of 8 or 16 colours would. xterm
// shows 256 colours (direct ones only through its palette), the others direct colour.
constexpr named_kind version_kinds[] = {
    {"XTerm(", kind_indexed},   {"mlterm(", kind_indexed},  {"kitty(", kind_direct},
    {"foot(", kind_direct},     {"WezTerm ", kind_direct},  {"iTerm2 ", kind_direct},
    {"ghostty ", kind_direct},  {"contour ", kind_direct},  {"tmux ", kind_multiplexer},
};

}  // namespace

term_kind kind_of_version(const unsigned char* p, std::size_t n) {
    if (n < 2 || p[0] != '>' || p[1] != '|') return kind_unknown;
    const std::string_view name(reinterpret_cast<const char*>(p + 2), n - 2);
    for (const named_kind& k : version_kinds)
        if (name.rfind(k.name, 0) == 0) return k.kind;
    return kind_unknown;
}

term_kind kind_of_secondary(int type, int version) {
    switch (type) {
    case 41: return version >= 200 ? kind_indexed : kind_unknown;   // xterm, by its patch level
    case 24: return kind_indexed;                                  // mlterm
    case 65: return kind_direct;                                   // VTE
    case 77: return kind_direct;                                   // mintty
    case 83: case 84: return kind_multiplexer;                     // GNU screen, tmux
    default: return kind_unknown;
    }
}

term_kind kind_with(term_kind a, term_kind b) {
    if (a == kind_multiplexer || b == kind_multiplexer) return kind_multiplexer;
    return a > b ? a : b;
}

bool read_colour_answer(const unsigned char* p, std::size_t n, int& number, uint32_t& value) {
    std::size_t i = 0;
    if (n < 2 || p[0] != '4' || p[1] != ';') return false;
    int index = 0;
    // Stopping once index reaches 256 keeps a long run of digits from overflowing; 16 and up are
    // refused below.
    for (i = 2; i < n && p[i] >= '0' && p[i] <= '9' && index < 256; ++i) index = index * 10 + (p[i] - '0');
    if (i == 2 || index >= 16 || n - i < 5 || std::string_view(reinterpret_cast<const char*>(p + i), 5) != ";rgb:")
        return false;
    i += 5;
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
        std::size_t j = i;
        while (j < n && p[j] != '/') ++j;
        if ((k < 2) != (j < n)) return false;        // two slashes, no more
        if ((rgb[k] = hex_component(p + i, j - i)) < 0) return false;
        i = j + 1;
    }
    // Written only after all three components parsed, so a refused body leaves the caller's values
    // untouched.
    number = index;
    value = static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    return true;
}

}  // namespace vr
