// Terminal input to PC input: bytes as the terminal sends them become BIOS key codes
// (scan code << 8 | character) and mouse events. Decoding takes bytes and the time they
// arrived, never a descriptor, so every sequence can be fed from a table.
//
// A sequence cut short waits for its rest until esc_delay_ms after its last byte, then
// what was held counts as typed: a lone ESC is the Esc key. Sequences that are complete
// but mean nothing here (focus reports, unknown keys) are dropped whole, so that no part
// of them arrives as typed text. Nothing is held beyond hold_max bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

struct term_event {
    enum kind_t { key, mouse_move, mouse_button } kind;
    uint16_t code;     // key: the BIOS key code
    int button;        // mouse_button: 0 left, 1 right
    bool down;         // mouse_button: pressed (true) or released
    int row, col;      // mouse: the terminal cell, zero-based
};

struct key_decoder {
    static constexpr std::size_t hold_max = 64;
    unsigned char held[hold_max];     // the start of a sequence not yet complete
    std::size_t nheld;
    uint64_t last_byte_ms;            // when the last held byte arrived
    int esc_delay_ms;
    bool utf8;                        // bytes 80h and up are UTF-8; else ISO 8859-1
    int x10_buttons;                  // buttons down, for the old report's bare release
    std::vector<std::pair<std::string, uint16_t>> extra;   // the terminal's own key strings
};

void decoder_init(key_decoder& d, bool utf8, int esc_delay_ms) noexcept;
// Teaches the decoder one more key string (from terminfo); complete matches come first.
void decoder_add(key_decoder& d, const char* seq, uint16_t code);
// Decodes bytes that arrived at now_ms, appending events to out.
void decoder_feed(key_decoder& d, const unsigned char* bytes, std::size_t n, uint64_t now_ms,
                  std::vector<term_event>& out);
// When held bytes are due to be given up as typed, or ~0 when nothing is held.
uint64_t decoder_deadline(const key_decoder& d) noexcept;
// Gives up held bytes whose wait has ended by now_ms.
void decoder_timeout(key_decoder& d, uint64_t now_ms, std::vector<term_event>& out);

}  // namespace vr
