// The dialog's path arithmetic: see paths.h.
#include "frontend/paths.h"

#include "frontend/veririre.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace vr {

namespace {

constexpr char split_by_blank[] = "A blank in its path would split it for the poster.";
constexpr char holds_control[] = "A control character in its path cannot be posted.";

// How far path and the directory cwd (a full path without a trailing "/", or "/") begin
// with the same names: the length up to and including the "/" after the last of them.
std::size_t shared_front(const char* cwd, const char* path) noexcept {
    std::size_t i = 0, shared = 0;
    // shared moves only at a "/", so a name that matches in part does not count: for cwd
    // "/bbs/text" and path "/bbs/textual/a.txt" the loop stops at 9 and shared stays 5.
    for (; cwd[i] != '\0' && cwd[i] == path[i]; ++i)
        if (cwd[i] == '/') shared = i + 1;
    // The loop ends before it can count cwd's last name, which has no "/" after it. For
    // "/bbs/text/a.txt" this gives 10, one more than cwd's length.
    if (cwd[i] == '\0' && path[i] == '/') shared = i + 1;
    return shared;
}

// How many names path holds between its slashes.
std::size_t names_in(const char* path) noexcept {
    std::size_t n = 0;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p != '/' && (p == path || p[-1] == '/')) ++n;
    return n;
}

}  // namespace

void copy_field(char* field, std::size_t room, const char* text) noexcept {
    const std::size_t n = strnlen(text, room - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

void append_field(char* field, std::size_t room, const char* text) noexcept {
    // len is at most room - 1, which leaves copy_field the one byte or more it needs for the
    // terminator.
    const std::size_t len = strnlen(field, room - 1);
    copy_field(field + len, room - len, text);
}

char* strins(const char* ins, char* str, int pos) noexcept {
    const std::size_t n = std::strlen(ins), m = std::strlen(str);
    // The tail moves first, its '\0' included, or ins would overwrite it; the two ranges may
    // overlap, hence memmove.
    std::memmove(str + pos + n, str + pos, m - static_cast<std::size_t>(pos) + 1);
    std::memcpy(str + pos, ins, n);
    return str;
}

void split_path(const char* path) noexcept {
    drive[0] = dir[0] = file[0] = ext[0] = '\0';
    if (path == nullptr) return;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const std::size_t dirlen = static_cast<std::size_t>(name - path);
    // A room of dirlen + 1 ends the copy right after the last "/": "../DATA/LIST.TXT" gives
    // "../DATA/", "LIST" and ".TXT".
    copy_field(dir, std::min(dirlen + 1, sizeof dir), path);
    // Searched from name on, so a dot in a directory is not taken for the extension's.
    const char* dot = std::strrchr(name, '.');
    const std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    copy_field(file, std::min(base + 1, sizeof file), name);
    copy_field(ext, sizeof ext, dot != nullptr ? dot : "");
}

void posted_path(const char* picked, const char* pattern, char* out, std::size_t room) noexcept {
    if (room == 0) return;
    out[0] = '\0';
    if (picked == nullptr) return;
    char cwd[path_max + 1];
    const bool from_cwd = picked[0] == '/' && pattern != nullptr && pattern[0] != '/' &&
                          getcwd(cwd, sizeof cwd) != nullptr && cwd[0] == '/';
    if (!from_cwd) {
        copy_field(out, room, picked);
        return;
    }
    const std::size_t shared = shared_front(cwd, picked);
    // The bound keeps the pointer on cwd's '\0' when shared is one past it; ups is then 0.
    const std::size_t ups = names_in(cwd + std::min(shared, std::strlen(cwd)));
    const char* rest = picked + shared;
    const std::size_t up_len = std::strlen("../");
    // With cwd "/bbs/text/old", "/bbs/data/list.txt" becomes "../../data/list.txt": 6 + 13
    // characters, so room must be at least 20 for the '\0'.
    if (ups * up_len + std::strlen(rest) >= room) {
        copy_field(out, room, picked);
        return;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < ups; ++i, n += up_len) std::memcpy(out + n, "../", up_len);
    copy_field(out + n, room - n, rest);
}

const char* unpostable(const char* path, const char* pattern) noexcept {
    char posted[path_max + 1];
    posted_path(path, pattern, posted, sizeof posted);
    const char* why = nullptr;
    for (const char* p = posted; *p != '\0'; ++p) {
        // Unsigned, as bytes of UTF-8 from 0x80 up could otherwise be negative and pass for
        // control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c == ' ') return split_by_blank;
        // Only noted, not returned, so that a blank further on still decides the reason.
        if (c < 0x20 || c == 0x7F) why = holds_control;
    }
    return why;
}

}  // namespace vr
