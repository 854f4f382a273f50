// File names as the screen shows them. A Linux name is up to 255 bytes, mostly UTF-8, and
// may hold any byte but "/" and 0, the control codes that steer text output among them;
// the screen has one code page 437 character a cell. Whatever is shown of a name is its
// display form; whatever is started, stored or handed on is the real name.
#pragma once

#include <cstddef>

namespace vr {

// The display form of real for text output (wputs, wprintf), into out, which holds room
// bytes; always terminated, cut to room - 1 bytes. Each UTF-8 character becomes its code
// page 437 character, one cell and one byte; a control code (below 20h, or 7Fh, as a
// byte or as the glyph a character maps to), a character without a glyph and a byte
// that is not UTF-8 become "?", so nothing in it moves the cursor, rings or changes
// the window. Longer than width cells, it is shortened to width: its start, a "~", and
// the end that tells names apart (from the last dot that does not begin the name, or a
// directory's trailing "/"), that end at most half the width. width 0 or less: not
// shortened.
void wshowname(const char* real, char* out, std::size_t room, int width) noexcept;

}  // namespace vr
