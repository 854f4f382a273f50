// The terminal's answers to the start's queries, gathered as they come (the decoder
// tells them from keys: decode.h). Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

// Who the terminal said it is, as far as that decides the colours: a kind known to take
// 256 indexed colours or direct colour whatever its description says, or a multiplexer,
// which answers for itself and shows what the terminal outside it can show.
enum term_kind : uint8_t { kind_unknown, kind_indexed, kind_direct, kind_multiplexer };

struct term_answers {
    static constexpr int max_reports = 8;
    int cpr_rows[max_reports] = {}, cpr_cols[max_reports] = {};   // cursor reports, in order
    int ncpr = 0;
    int keyboard_flags = -1;        // the answer to CSI ? u (the keyboard protocol), or -1
    uint32_t palette[16] = {};      // colour n of the palette as 0xRRGGBB, where answered
    unsigned palette_known = 0;     // bit n: colour n was answered (OSC 4 ; n ; rgb:...)
    uint8_t kind = kind_unknown;    // from the answers to CSI > q and CSI > c
    bool device_attributes = false; // the answer to CSI c came: nothing more to wait for
};

// The kind a version answer names: the body of a DCS string (what stands between ESC P
// and its end), n bytes, ">|" and the terminal's name and version, as XTVERSION gives
// it ("XTerm(379)", "kitty(0.26.5)", "tmux 3.3a"). kind_unknown for any other body.
term_kind kind_of_version(const unsigned char* body, std::size_t n);
// The kind a secondary device attributes answer (CSI > Pp ; Pv ; Pc c) names by its
// terminal type Pp and version Pv.
term_kind kind_of_secondary(int type, int version);
// The two answers together: a multiplexer in either is one; else the more colours.
term_kind kind_with(term_kind a, term_kind b);

// The body of an OSC string (what stands between ESC ] and its end), n bytes: true when
// it is a palette answer "4;n;rgb:r/g/b" for one of the sixteen colours, each component
// of 1-4 hex digits, scaled to a byte; number and rgb (0xRRGGBB) then say which and what.
bool read_colour_answer(const unsigned char* body, std::size_t n, int& number, uint32_t& rgb);

}  // namespace vr
