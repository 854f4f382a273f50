// The terminal's answers to the start's queries, gathered as they come (the decoder
// tells them from keys: decode.h). Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

struct term_answers {
    static constexpr int max_reports = 8;
    int cpr_rows[max_reports] = {}, cpr_cols[max_reports] = {};   // cursor reports, in order
    int ncpr = 0;
    int keyboard_flags = -1;        // the answer to CSI ? u (the keyboard protocol), or -1
    uint32_t palette[16] = {};      // colour n of the palette as 0xRRGGBB, where answered
    unsigned palette_known = 0;     // bit n: colour n was answered (OSC 4 ; n ; rgb:...)
    bool device_attributes = false; // the answer to CSI c came: nothing more to wait for
};

// The body of an OSC string (what stands between ESC ] and its end), n bytes: true when
// it is a palette answer "4;n;rgb:r/g/b" for one of the sixteen colours, each component
// of 1-4 hex digits, scaled to a byte; number and rgb (0xRRGGBB) then say which and what.
bool read_colour_answer(const unsigned char* body, std::size_t n, int& number, uint32_t& rgb);

}  // namespace vr
