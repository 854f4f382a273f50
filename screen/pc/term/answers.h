// The terminal's answers to our queries, told apart from what the user typed. We ask in
// one write that ends with a primary device attributes query (CSI c), which every known
// terminal answers, so its answer marks the end of the batch. Pure: bytes in, answers
// and the rest out, tested without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

struct term_answers {
    static constexpr int max_reports = 8;
    int cpr_row = 0, cpr_col = 0;   // the last cursor position report, 1-based; 0 none
    int cpr_rows[max_reports] = {}, cpr_cols[max_reports] = {};   // the first ones, in order
    int ncpr = 0;
    int keyboard_flags = -1;        // the answer to CSI ? u (the keyboard protocol), or -1
    uint32_t palette[16] = {};      // colour n of the palette as 0xRRGGBB, where answered
    unsigned palette_known = 0;     // bit n: colour n was answered (OSC 4 ; n ; rgb:...)
    bool device_attributes = false; // the answer to CSI c came: nothing more to wait for
};

// Scans bytes for cursor position reports (CSI row ; col R), keyboard protocol answers
// (CSI ? flags u), device attributes answers (CSI ? ... c) and palette answers (OSC 4 ;
// n ; rgb:r/g/b, each of 1-4 hex digits, ended by BEL or ST); any other whole OSC string
// is dropped, as no key sends one. What is none of these (keys typed meanwhile, an
// answer cut short at the end) is appended to rest in order, for the key decoder.
void scan_answers(const unsigned char* bytes, std::size_t n, term_answers& got, std::string& rest);

}  // namespace vr
