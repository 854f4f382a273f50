// The path arithmetic of the dialog: how the poster's command line names a picked file,
// whether it can name it at all, the split of that name into the header record's dir,
// file and ext, and the bounded copies the fields are filled with. The header record
// itself stays in veririre.h.
#pragma once

#include <cstddef>

namespace vr {

// Copies text into a field of room bytes (room > 0), cut to fit, always terminated.
void copy_field(char* field, std::size_t room, const char* text) noexcept;
// Adds text to the string in a field of room bytes, cut to fit.
void append_field(char* field, std::size_t room, const char* text) noexcept;

// Inserts ins into str before pos; the caller guarantees room.
char* strins(const char* ins, char* str, int pos) noexcept;

// The directory up to its last "/", the name up to its last ".", the rest with its dot,
// into the header record's dir, file and ext; drive is left empty, as there are no drives.
// Nothing is cut: a shorter name would name another file. Null gives all empty.
void split_path(const char* path) noexcept;

// How the command line names picked, a file's full path as the file picker returned it
// for pattern, into out, which holds room bytes: the name alone for a file in the current
// directory, else the path from there ("SUB/NOTE.TXT", "../DATA/LIST.TXT"). It is made
// from the names in the two paths as they stand, no link followed, so it leads through
// the directories the sysop went through; the poster, started in the same directory,
// opens the file that was listed. picked stays as it is when pattern is absolute (the
// sysop named the place in full), when the current directory cannot be read, and when
// the path from it would not fit. Null gives "".
void posted_path(const char* picked, const char* pattern, char* out, std::size_t room) noexcept;

// Why the file at path, picked for pattern, cannot go on the poster's command line as
// posted_path names it there; null when it can. The poster splits its line into words at
// blanks, so a blank would give it the wrong file, and a control character (a tab that
// parts words, a line end that ends the line) is not carried unambiguously. Only what the
// line carries counts: a blank in the current directory's own path refuses nothing.
const char* unpostable(const char* path, const char* pattern) noexcept;

}  // namespace vr
