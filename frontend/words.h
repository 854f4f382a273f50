// Word splitting for command lines taken from the environment, such as VISUAL's.
#pragma once

#include <span>

namespace vr {

// The words of a command such as VISUAL's, split as a POSIX shell splits a simple command
// but with no shell behind it: nothing is expanded ($, `, ~ and globs stay as they are)
// and no character is an operator. Blanks, tabs and newlines separate words; '...' is
// literal; inside "..." a backslash takes a following " \ $ or ` as it is and is literal
// before anything else; outside quotes a backslash takes any next character as it is. A
// backslash-newline goes, inside double quotes too. Quoted parts next to other text join
// it in one word, and "" alone is an empty word.
// The words go into buf one after another, each ended by '\0', their starts into words.
// Returns how many (0 for blank text or null), or -1 when text cannot be split (a quote
// left open, a lone backslash at the end) or the words do not fit buf or words; buf and
// words are then meaningless. Nothing is allocated.
int split_words(const char* text, std::span<char> buf, std::span<const char*> words) noexcept;

}  // namespace vr
