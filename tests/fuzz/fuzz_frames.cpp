// The frame writer against libvterm, a terminal emulator, on changes the fuzzer chooses:
// the run of the unit test in tests/vterm (cells, runs of one glyph, rows ending in
// blanks, windows, the cursor, a program run in between, resizes), each frame through
// frame_encode with a real terminfo description and into libvterm, which must then show
// the cells, black around them, and the cursor on the PC cursor.
//
// Input: a byte choosing the case (the entry, UTF-8 or the line-drawing set, repeats),
// then one byte for each choice (two where there are more than 256); the run ends when
// they are used up.
#include "tests/vterm/vterm_diff.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int frames_max = 200;   // bounds the time an input takes

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vr::test;
    if (size < 1) return 0;
    const named_diff_case& c = diff_cases[data[0] % diff_case_count];
    choices pick(data + 1, size - 1);
    std::string report;
    if (run_diff(c.k, pick, frames_max, report) == diff_result::failed) {
        std::fprintf(stderr, "frames: %s\n", report.c_str());
        std::abort();
    }
    return 0;
}
