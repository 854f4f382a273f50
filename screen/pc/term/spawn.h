// Program starts: a program looked up (lookup.h), started with the signal dispositions
// we found, and waited for. The terminal is handed to it in its own modes and taken back
// afterwards, repainted, unless full-screen mode was left for good before. While it runs,
// Ctrl-C and Ctrl-\ are its alone and Ctrl-Z stops us with it (signals.h).
#pragma once

namespace vr {

// lookup: spawn_dos or spawn_unix (pc.h). The program's exit status, 128 + n when
// signal n ended it, or -1 when none was found or it could not be started.
int spawn_program(const char* name, const char* const* argv, int lookup) noexcept;

}  // namespace vr
