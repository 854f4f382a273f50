/*
 * Finds the file to run for a typed name, by DOS-like or Unix rules. Both searches take a name
 * with a slash as a path and otherwise try directories in order until a runnable file turns up. An
 * empty result means none was found.
 */
#include "screen/pc/term/lookup.h"

#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vr {

namespace {

// The regular file check matters because directories usually have execute permission too.
bool runnable(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Only the last path component counts: "../games/run" has no extension despite its dots.
bool has_extension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return base.find('.') != std::string_view::npos;
}

std::string in_dir(std::string_view dir, std::string_view name) {
    // Returning here also keeps back() below from being called on an empty string.
    if (dir.empty()) return "./" + std::string(name);
    std::string p(dir);
    if (p.back() != '/') p += '/';
    return p + std::string(name);
}

// The name as typed wins, then .COM before .EXE; the suffixes are tried in capitals only.
std::string try_names(const std::string& base, bool extension) {
    if (runnable(base)) return base;
    if (extension) return {};
    for (const char* suffix : {".COM", ".EXE"})
        if (runnable(base + suffix)) return base + suffix;
    return {};
}

// PATH's directories in order; an empty entry is the current directory.
std::vector<std::string_view> path_dirs(const char* path_env) {
    // The views point into path_env, which must stay unchanged while they are used.
    std::vector<std::string_view> dirs;
    if (path_env == nullptr) return dirs;
    std::string_view rest(path_env);
    for (;;) {
        const std::size_t colon = rest.find(':');
        // Without a colon, substr takes all that is left: "a::b" gives "a", an empty entry and
        // "b".
        dirs.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

}  // namespace

std::string find_program(const char* name, const char* path_env) {
    if (name == nullptr || name[0] == '\0') return {};
    const std::string_view n(name);
    const bool extension = has_extension(n);
    if (n.find('/') != std::string_view::npos) return try_names(std::string(n), extension);
    std::vector<std::string_view> dirs{std::string_view{}};   // the current directory first
    for (const std::string_view d : path_dirs(path_env)) dirs.push_back(d);
    for (const std::string_view d : dirs) {
        const std::string found = try_names(in_dir(d, n), extension);
        if (!found.empty()) return found;
    }
    return {};
}

std::string find_unix_program(const char* name, const char* path_env) {
    if (name == nullptr || name[0] == '\0') return {};
    const std::string_view n(name);
    if (n.find('/') != std::string_view::npos) return runnable(name) ? std::string(n) : std::string();
    // Unlike find_program, this looks in the current directory only where PATH names it or has an
    // empty entry.
    for (const std::string_view d : path_dirs(path_env != nullptr ? path_env : "/bin:/usr/bin")) {
        const std::string p = in_dir(d, n);
        if (runnable(p)) return p;
    }
    return {};
}

}  // namespace vr
