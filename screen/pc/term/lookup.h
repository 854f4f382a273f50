// Finding a program to start, as the PC's loader looked for one: a name without a
// directory part is sought in the current directory, then in each PATH directory in
// order (an empty entry is the current directory); in each, a name without an extension
// is tried as is, then with ".COM", then ".EXE", and a name with one only as is. Only a
// regular file that we may execute counts; links are followed.
#pragma once

#include <string>

namespace vr {

// The path to start, or "" when nothing was found. path_env may be null.
std::string find_program(const char* name, const char* path_env);

// A Unix program, found as execvp finds it: a name holding "/" as it stands, else in each
// PATH directory in order (an empty entry is the current directory), the name as it
// stands, no suffixes. With PATH unset, the C library's default path. "" when none.
std::string find_unix_program(const char* name, const char* path_env);

}  // namespace vr
