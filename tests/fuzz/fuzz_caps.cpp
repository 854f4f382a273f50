// Capability strings as a crafted or broken description may hold them, formatted with
// two numbers as the caps reader formats cup, cub, setaf and the like. What must hold:
// nothing crashes or reads memory it should not (tiparm takes what the %-codes say it
// takes, so every string the check lets through must take numbers only), and a string
// the check refuses formats to nothing.
//
// Input: two bytes for the numbers, then the string (up to the first NUL).
#include "screen/pc/term/terminfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2 || size > 512) return 0;
    const int a = data[0], b = data[1] - 128;
    const std::string s(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string out = vr::ti_format(s.c_str(), a, b);
    if (!vr::ti_takes_numbers(s.c_str(), 2) && !out.empty()) {
        std::fprintf(stderr, "a refused string was formatted: %s\n", out.c_str());
        std::abort();
    }
    return 0;
}
