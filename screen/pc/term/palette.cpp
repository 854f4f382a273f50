#include "screen/pc/term/palette.h"

#include "screen/pc/term/glyphs.h"

#include <algorithm>
#include <array>

namespace vr {

const uint32_t pc_palette[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

namespace {

// The fifth root of a in (0, 1], by Newton's method from above, where it falls steadily.
constexpr double fifth_root(double a) {
    double y = 1;
    for (int i = 0; i < 200; ++i) {
        const double y4 = y * y * y * y;
        const double next = (4 * y + a / y4) / 5;
        if (next >= y) break;
        y = next;
    }
    return y;
}

// sRGB's transfer function undone: the light of a component 0-255, on a scale of 0 to 1.
// x to the 2.4 is x squared times the fifth root of x squared.
constexpr double linear_of(unsigned v) {
    const double c = v / 255.0;
    if (c <= 0.04045) return c / 12.92;
    const double x = (c + 0.055) / 1.055, x2 = x * x;
    return x2 * fifth_root(x2);
}

constexpr std::array<double, 256> linear_table = [] {
    std::array<double, 256> t{};
    for (unsigned v = 0; v < 256; ++v) t[v] = linear_of(v);
    return t;
}();
static_assert(linear_table[255] == 1.0);

double linear(unsigned v) { return linear_table[v & 0xFF]; }

double luminance(uint32_t rgb) {
    return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

// Runs from 1 for equal luminance to 21 for black on white, so it can safely be a divisor.
double contrast(uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A PC colour number (blue 1, red 4, 8-15 bright) as its ANSI one.
int ansi_of(int pc) { return pc_to_ansi[static_cast<std::size_t>(pc & 7)] + (pc & 8); }

int square(int v) { return v * v; }

int distance(uint32_t a, uint32_t b) {
    return square(static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF)) +
           square(static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF)) +
           square(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
}

// The colour of a 256-colour index from 16 on, as xterm defines the cube and the ramp.
uint32_t indexed_rgb(int index) {
    if (index >= 232) {
        const auto v = static_cast<uint32_t>(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    // Base-6 digits, red first: 124 gives 108, digits 3, 0, 0, hence 0xAF0000.
    const int i = index - 16;
    const auto level = [](int k) { return static_cast<uint32_t>(k == 0 ? 0 : 55 + 40 * k); };
    return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

}  // namespace

unsigned colours_drawn(const uint8_t* attrs, std::size_t n) noexcept {
    // Attribute 0x1F, bright white on blue, sets bits 15 and 4: 0x8010.
    unsigned mask = 0;
    for (std::size_t i = 0; i < n; ++i)
        mask |= 1u << ansi_of(attrs[i] & 0x0F) | 1u << ansi_of(attrs[i] >> 4 & 7);
    return mask;
}

double contrast_kept(const uint32_t theme[16], const uint8_t* attrs, std::size_t n, uint8_t* worst) noexcept {
    // Starting at 1 caps the result, and worst stays unwritten unless some pair loses contrast, so
    // the caller must initialise it.
    double least = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const int fg = ansi_of(attrs[i] & 0x0F), bg = ansi_of(attrs[i] >> 4 & 0x07);
        const double kept = contrast(theme[fg], theme[bg]) / contrast(pc_palette[fg], pc_palette[bg]);
        if (kept < least) {
            least = kept;
            if (worst != nullptr) *worst = attrs[i];
        }
    }
    return least;
}

int nearest_indexed(uint32_t rgb) noexcept {
    // The strict comparison below keeps the lower index on a tie; 0xAAAAAA gives 248 (0xA8A8A8,
    // distance 12), not the cube's 0xAFAFAF (75).
    int best = 16;
    for (int i = 17; i < 256; ++i)
        if (distance(indexed_rgb(i), rgb) < distance(indexed_rgb(best), rgb)) best = i;
    return best;
}

}  // namespace vr
