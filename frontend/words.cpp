// The word splitter. Words are stored as they are read, straight into the caller's
// buffers; a word begins at its first character or quote and ends at a separator.
#include "frontend/words.h"

#include <cstddef>
#include <cstring>

namespace vr {

namespace {

// The words stored so far: len bytes of buf, count starts in words.
struct word_store {
    std::span<char> buf;
    std::span<const char*> words;
    std::size_t len, count;
    bool open;                        // a word has begun and has not been ended
};

bool begin_word(word_store& s) noexcept {
    if (s.open) return true;
    if (s.count == s.words.size()) return false;
    s.words[s.count++] = s.buf.data() + s.len;
    s.open = true;
    return true;
}

// Adds c to the open word, beginning one if none is; false when it does not fit.
bool store(word_store& s, char c) noexcept {
    if (!begin_word(s) || s.len == s.buf.size()) return false;
    s.buf[s.len++] = c;
    return true;
}

// Ends the open word with its '\0'; false when that does not fit.
bool end_word(word_store& s) noexcept {
    if (!s.open) return true;
    if (s.len == s.buf.size()) return false;
    s.buf[s.len++] = '\0';
    s.open = false;
    return true;
}

// The inside of '...' whose opening quote is at p: its closing quote, or null when there
// is none or the text does not fit.
const char* single_quoted(word_store& s, const char* p) noexcept {
    if (!begin_word(s)) return nullptr;
    for (++p; *p != '\''; ++p)
        if (*p == '\0' || !store(s, *p)) return nullptr;
    return p;
}

// The inside of "..." whose opening quote is at p, as single_quoted.
const char* double_quoted(word_store& s, const char* p) noexcept {
    if (!begin_word(s)) return nullptr;
    for (++p; *p != '"'; ++p) {
        if (*p == '\0') return nullptr;
        if (*p == '\\' && p[1] == '\n') {
            ++p;
            continue;
        }
        if (*p == '\\' && p[1] != '\0' && std::strchr("\"\\$`", p[1]) != nullptr) ++p;
        if (!store(s, *p)) return nullptr;
    }
    return p;
}

}  // namespace

int split_words(const char* text, std::span<char> buf, std::span<const char*> words) noexcept {
    if (text == nullptr) return 0;
    word_store s{buf, words, 0, 0, false};
    for (const char* p = text; *p != '\0'; ++p) {
        bool ok = true;
        if (*p == ' ' || *p == '\t' || *p == '\n') {
            ok = end_word(s);
        } else if (*p == '\\') {
            ++p;                              // the escaped character, or the newline to drop
            if (*p == '\0') return -1;
            if (*p != '\n') ok = store(s, *p);
        } else if (*p == '\'') {
            ok = (p = single_quoted(s, p)) != nullptr;
        } else if (*p == '"') {
            ok = (p = double_quoted(s, p)) != nullptr;
        } else {
            ok = store(s, *p);
        }
        if (!ok) return -1;
    }
    return end_word(s) ? static_cast<int>(s.count) : -1;
}

}  // namespace vr
