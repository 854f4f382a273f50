// The decoder's reading of the terminal's answers to the start's queries: cursor position
// reports, device attributes (primary and secondary), the keyboard protocol's flags, and
// the OSC and DCS strings (a palette colour, a version). decode.h says which sequences
// are answers and how they are told from keys; answers.h what their bodies mean. Only the
// decoder calls these, each with what has come of one sequence, from its ESC; the
// replies they make are appended to out.
#pragma once

#include "screen/pc/term/decode.h"

#include <cstddef>
#include <vector>

namespace vr {

// A parse's result that says what came is the start of a sequence: wait for its rest.
constexpr std::size_t parse_incomplete = 0;
// A CSI longer than this is garbage, and is dropped whole.
constexpr std::size_t csi_max = 32;

// Whether the n bytes at p, from an ESC, begin what only a terminal's answer begins with:
// ESC ] and a number (OSC 4 ; ...), ESC P and a number or > (a version, a setting), CSI ?
// or CSI > (device attributes, the keyboard's flags). No key begins so.
bool starts_an_answer(const unsigned char* p, std::size_t n) noexcept;

// A report of the terminal's, CSI and a private marker (< = > ?) up to its final byte
// fin, p the n bytes before fin. The answers among them are replies: device attributes
// (CSI ? ... c, of any length: xterm's names a dozen features), the keyboard protocol's
// flags (CSI ? flags u) and the secondary device attributes (CSI > type ; version ; ...
// c); any other report gives nothing.
void decode_report(const unsigned char* p, std::size_t n, unsigned char fin, std::vector<term_event>& out);

// A CSI of plain parameters ending in fin: nparams of them in params, the last with
// last_subs sub-values after ':'. True when it is a cursor position report (CSI row ; col
// R, no sub-values) while reports are still to come (d.positions_expected, one fewer
// now): it is then a reply. Else it is left to be read as a key, since xterm sends
// Shift-F3 as CSI 1 ; 2 R.
bool decode_position(key_decoder& d, unsigned char fin, const int* params, int nparams, int last_subs,
                     std::vector<term_event>& out);

// An OSC string (ESC ]) or a DCS string (ESC P), n bytes from its ESC, final when no
// more will come: how many of the bytes it takes, or parse_incomplete. alt_key is set
// when it was no string but Alt-] or Alt-P typed, which its first 2 bytes then are.
std::size_t decode_string(const unsigned char* p, std::size_t n, bool final, bool& alt_key,
                          std::vector<term_event>& out);

}  // namespace vr
