// File names as the screen shows them. A Linux name is up to 255 bytes, mostly UTF-8, and
// may hold any byte but "/" and 0, the control codes that steer text output among them;
// the screen has one code page 437 character a cell. Whatever is shown of a name is its
// display form; whatever is started, stored or handed on is the real name.
#pragma once

#include <cstddef>

namespace vr {

// What a display form is written with, which decides what becomes of the codes that text
// output acts on (below 20h, and 7Fh).
enum class name_output {
    // Text output (wputs, wprintf), which rings, moves the cursor or changes the window
    // on those codes: none of them may stand in the form.
    text,
    // Cell by cell (printc, prints, wprintc, wcenters, a title), where every code is a
    // glyph: the pick list, the file picker's titles and its notice.
    cells,
};

// The display form of real, into out, which holds room bytes; always terminated, cut to
// room - 1 bytes. Each UTF-8 character becomes its code page 437 character, one cell and
// one byte; a character without a glyph and a byte that is not UTF-8 become "?". A
// control code is what `to` makes of it:
//  - text: a control code (below 20h, or 7Fh, as a byte or as the glyph a character
//    maps to) becomes "?", so nothing in the form moves the cursor, rings or changes the
//    window;
//  - cells: a byte 01h-1Fh stays that code and shows as its glyph (ESC as the arrow
//    U+2190), and a character whose glyph is 01h-1Fh or 7Fh (U+263A, U+2302) becomes that
//    code; the byte 7Fh, which code page 437 gives no character of its own, is "?".
// Either way the form has one byte a cell, and as many cells as the name has characters
// and stray bytes. Longer than width cells, it is shortened to width: its start, a "~",
// and the end that tells names apart (from the last dot that does not begin the name, or
// a directory's trailing "/"), that end at most half the width. width 0 or less: not
// shortened. The bytes of the form are never more than those of real, so room
// strlen(real) + 1 always holds it whole.
void wshowname(const char* real, char* out, std::size_t room, int width,
               name_output to = name_output::text) noexcept;

}  // namespace vr
