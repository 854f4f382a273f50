// The terminal's description, read once at start. Only this file's .cpp includes the
// terminfo header, whose macros would otherwise take over common names.
#pragma once

#include <string>

namespace vr {

// Reads the description of term for the terminal on fd. false when there is none.
bool ti_setup(const char* term, int fd) noexcept;
std::string ti_str(const char* cap);            // "" when the terminal has none
int ti_num(const char* cap);                    // -1 when absent
bool ti_flag(const char* cap);
// cap with the numbers a and b; "" when absent, or when it takes anything but up to two
// numbers (a string parameter, a third parameter), as no terminal we can draw on needs.
std::string ti_parm(const char* cap, int a, int b = 0);
// The parameterised string s with the numbers a and b, as ti_parm gives a cap; "" for
// null or one that takes anything but up to two numbers. Needs no description.
std::string ti_format(const char* s, int a, int b);
// Whether s takes nothing but numbers, nparams of them at most.
bool ti_takes_numbers(const char* s, int nparams) noexcept;
// Frees the description made current by the last ti_setup (a new one does not free the
// one before); the capability functions must not be called until the next ti_setup.
void ti_release() noexcept;

}  // namespace vr
