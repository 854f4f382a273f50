// Letters as the PC's C library saw them in its default locale: only a-z have capitals.
#pragma once

namespace vr {

constexpr int ascii_upper(int c) noexcept { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

static_assert(ascii_upper('q') == 'Q' && ascii_upper('Q') == 'Q' && ascii_upper(0x82) == 0x82);

}  // namespace vr
