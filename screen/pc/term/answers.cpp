/*
 * Reads a palette answer from left to right, checking the prefix, colour number, ";rgb:" and three
 * slash-separated components in turn, and refuses it at the first mismatch.
 */
#include "screen/pc/term/answers.h"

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

}  // namespace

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
