// Terminal input to PC input: bytes as the terminal sends them become BIOS key codes
// (scan code << 8 | character) and mouse events. Decoding takes bytes and the time they
// arrived, never a descriptor, so every sequence can be fed from a table.
//
// A sequence cut short waits for its rest until esc_delay_ms after its last byte, then
// what was held counts as typed: a lone ESC is the Esc key. Sequences that are complete
// but mean nothing here (focus reports, unknown keys, a terminal's OSC answers that came
// too late to be told from keys at start: ESC ] to BEL or ST) are dropped whole, so that
// no part of them arrives as typed text. Nothing is held beyond hold_max bytes. The events never
// depend on how the reads split the bytes, only on where a wait ran out.
//
// A character beyond ASCII (UTF-8, or a byte 80h and up in ISO 8859-1) becomes its code
// page 437 code with no scan code. One without a glyph there, or whose glyph stands at a
// control code (below 20h, or 7Fh: the arrows, the note at 0Dh), is dropped, since that
// code would act as Enter, Esc or Backspace. Control bytes themselves are keys.
//
// Mouse reports come as SGR (ESC [ < b ; x ; y, then M, or m for a release) or in the
// old X10 form (ESC [ M and three bytes, each value + 32). In b the low two bits are the
// button (0 left, 1 middle, 2 right, 3 none); 4 Shift, 8 Meta and 16 Ctrl never change
// which button it is; 32 marks motion, 64 the wheel (64 up, 65 down, 66-67 its tilt), 128
// the extra buttons. Motion, and an SGR 'M' of no button, is a move and never a click,
// whichever of the three buttons is held. A release of no button is of the one that was
// down: in SGR nothing when none was, in X10 (whose every release names no button) the
// left one. A wheel notch is the Up or Down key, once per press; middle, tilt and the
// extra buttons give nothing.
//
// The terminal's answers to the start's queries are no keys: they come as replies. What
// begins as only an answer begins (ESC ] and a number, ESC P and a number or >, CSI ? and
// CSI >) waits for its end past the Esc wait, for answer_silence_ms after its last byte,
// however slowly it comes, and none of it is ever a key. A
// device attributes answer (CSI ? ... c), a keyboard protocol answer (CSI ? flags u) and
// a palette answer (OSC 4 ; n ; rgb:r/g/b, answers.h) always are; a cursor position
// report (CSI row ; col R) is one only while reports are still to come
// (positions_expected), since xterm sends Shift-F3 as CSI 1 ; 2 R.
//
// Bracketed paste: between ESC [ 200 ~ and ESC [ 201 ~ printable characters go in as
// typed; control bytes are dropped (a pasted line's newline is not Enter), and so is an
// ESC that does not begin a marker, or a whole CSI but for Ctrl-C, Ctrl-\ and Ctrl-Z as
// the keyboard protocol sends them, which act. The markers give no key; a start marker
// inside a paste changes nothing. The end marker is found however the reads and the
// gaps between them split it; a paste whose end never comes is over once the terminal
// has sent nothing for paste_silence_ms, and keys are keys again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// What a reply answers.
enum reply_kind : uint16_t {
    reply_position, reply_keyboard, reply_attributes, reply_colour, reply_version, reply_secondary,
};

struct term_event {
    enum kind_t { key, mouse_move, mouse_button, reply } kind;
    uint16_t code;     // key: the BIOS key code; reply: its reply_kind
    int button;        // mouse_button: 0 left, 1 right; reply_colour: the colour's number
    bool down;         // mouse_button: pressed (true) or released
    int row, col;      // mouse: the terminal cell, zero-based; reply_position: 1-based
    uint32_t value = 0;   // reply_colour: 0xRRGGBB; reply_keyboard: the protocol's flags;
                          // reply_version, reply_secondary: the term_kind it names
};

struct key_decoder {
    static constexpr std::size_t hold_max = 64;
    static constexpr uint64_t paste_silence_ms = 1000;
    static constexpr uint64_t answer_silence_ms = 1000;   // a held answer's wait
    unsigned char held[hold_max];     // the start of a sequence not yet complete
    std::size_t nheld;
    uint64_t last_byte_ms;            // when the last held byte arrived
    int esc_delay_ms;
    bool utf8;                        // bytes 80h and up are UTF-8; else ISO 8859-1
    int buttons_down;                 // 1 left, 4 right: for a release that names no button
    bool in_paste;                    // between the start and end markers of a paste
    int positions_expected;           // cursor position reports still to come
    std::vector<std::pair<std::string, uint16_t>> extra;   // the terminal's own key strings
};

void decoder_init(key_decoder& d, bool utf8, int esc_delay_ms) noexcept;
// Teaches the decoder one more key string (from terminfo), ESC and at least one byte more.
// These come before the built-in sequences; the longest that came whole wins, and while
// what came is the start of a longer one it waits for the rest like any cut sequence.
void decoder_add(key_decoder& d, const char* seq, uint16_t code);
// Decodes bytes that arrived at now_ms, appending events to out.
void decoder_feed(key_decoder& d, const unsigned char* bytes, std::size_t n, uint64_t now_ms,
                  std::vector<term_event>& out);
// When held bytes are due to be given up as typed, or ~0 when nothing is held.
uint64_t decoder_deadline(const key_decoder& d) noexcept;
// Gives up held bytes whose wait has ended by now_ms.
void decoder_timeout(key_decoder& d, uint64_t now_ms, std::vector<term_event>& out);

}  // namespace vr
