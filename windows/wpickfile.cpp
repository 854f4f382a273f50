// The file picker: a directory's subdirectories and the files matching a pattern, in a
// pick list; picking a directory lists it, "../" goes up, picking a file ends the call
// with its full path.
//
// Paths are Linux paths of any length. The program's current directory is never changed:
// the pattern's directory is resolved to a full path, and listings read full paths. What
// a list shows is each name as the screen can show it (code page 437, shortened to fit
// the window); what a pick gives back is always the real name.
//
// A file the refusal turns down is answered with a notice over its listing; the listing
// is then shown again from the same names, so a directory is read once for all the picks
// made in it.
#include "windows/window.h"
#include "windows/inside.h"
#include "windows/wresult.h"

#include "screen/ascii.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pc/cp437.h"
#include "screen/pc/pc.h"
#include "screen/utf8.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vr {

namespace {

// The picker's state, static as the title step (a callback without arguments) reads it.
std::string pickpath;                // the directory listed, ending in "/"
std::string name_part;               // the pattern after its directory part
int showspec_arg = 0;
void (*open_arg)() = nullptr;

// The result: one buffer that is never freed or moved, so a pointer from an earlier call
// never dangles (the next call overwrites the text). It holds a path of PATH_MAX
// characters; a listing offers only files whose full path fits, so a pick always does.
std::array<char, PATH_MAX + 1> picked_path{};

bool fits_result(const std::string& dir, const char* name) {
    return dir.size() + std::strlen(name) < picked_path.size();
}
bool room_for_a_name(const std::string& dir) { return dir.size() + 1 < picked_path.size(); }

// Marks where the title leaves out the front of the path. The one-cell mark is AEh,
// code page 437's "«": it points at the cut and means nothing in a path, where a leading
// "~" would read as a home directory ("~letters", the home of a user letters) and a
// leading "." as a hidden directory. "..." only where not even the last directory fits.
constexpr char cut_mark = '\xAE';
constexpr const char* shortened_mark = "...";

// The listing's order is the bytes of the names with their directory mark, the mark
// ordered as the PC's backslash (5Ch) although "/" (2Fh) is shown: so a directory
// comes after the names that continue its name with a digit or a letter ("ABC.TXT"
// before "AB/"). "../" still comes before "./" ("." is below the backslash). Names hold
// no "/" but for the mark; a file named "AB\" ties with the directory "AB/", which
// then goes first.
unsigned char order_byte(char c) { return c == '/' ? 0x5C : static_cast<unsigned char>(c); }

bool listed_before(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (order_byte(a[i]) != order_byte(b[i])) return order_byte(a[i]) < order_byte(b[i]);
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// "*" and "?" within one part of a name, as the directory search has them, any case.
bool glob_part(const char* p, const char* pend, const char* s, const char* send) {
    while (p < pend) {
        if (*p == '*') {
            for (const char* t = send; t >= s; --t)
                if (glob_part(p + 1, pend, t, send)) return true;
            return false;
        }
        if (s == send) return false;
        if (*p != '?' && ascii_upper(static_cast<unsigned char>(*p)) != ascii_upper(static_cast<unsigned char>(*s)))
            return false;
        ++p;
        ++s;
    }
    return s == send;
}

// Name and extension are matched apart; a name without a dot has an empty extension.
bool matches(const std::string& pattern, const char* name) {
    const char* pdot = std::strrchr(pattern.c_str(), '.');
    const char* ndot = std::strrchr(name, '.');
    const char* pend = pattern.c_str() + pattern.size();
    const char* nend = name + std::strlen(name);
    const char* pbase_end = pdot != nullptr ? pdot : pend;
    const char* nbase_end = ndot != nullptr ? ndot : nend;
    const char* pext = pdot != nullptr ? pdot + 1 : pend;
    const char* next = ndot != nullptr ? ndot + 1 : nend;
    return glob_part(pattern.c_str(), pbase_end, name, nbase_end) && glob_part(pext, pend, next, nend);
}

// The name as code page 437 text: UTF-8 decoded, characters without a glyph as "?".
std::string screen_text(const std::string& real) {
    std::string out;
    for (std::size_t i = 0; i < real.size();) {
        const utf8_seq s = utf8_decode(reinterpret_cast<const unsigned char*>(real.data()) + i,
                                       real.size() - i);
        if (s.kind != utf8_seq::complete) {   // not UTF-8: one byte we cannot name
            out += '?';
            ++i;
            continue;
        }
        const int code = s.code < 0x20 ? static_cast<int>(s.code) : cp437_from_unicode(s.code);
        out += code > 0 ? static_cast<char>(code) : '?';
        i += s.len;
    }
    return out;
}

// Shortened to width: the start, a "~", and the end that tells names apart (the
// extension, or a directory's "/").
std::string fit(std::string text, std::size_t width) {
    if (text.size() <= width || width == 0) return text;
    const std::size_t dot = text.rfind('.');
    std::size_t tail = dot != std::string::npos && dot > 0 ? text.size() - dot : 0;
    if (tail == 0 && text.back() == '/') tail = 1;
    tail = std::min(tail, width / 2);
    const std::size_t head = width - 1 - tail;
    return text.substr(0, head) + "~" + text.substr(text.size() - tail);
}

struct listing {
    std::vector<std::string> real;       // names with "/" for directories, sorted
    std::vector<std::string> shown;      // what the list shows for each
};

bool is_directory(const std::string& dir, const dirent* e, bool* exists) {
    *exists = true;
    if (e->d_type == DT_DIR) return true;
    if (e->d_type == DT_REG) return false;
    struct stat st{};
    if (stat((dir + e->d_name).c_str(), &st) != 0) {   // a dangling link is no entry
        *exists = false;
        return false;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) *exists = false;
    return S_ISDIR(st.st_mode);
}

// Reads the directory at pickpath: directories first, then matching files whose full
// path fits the result, at most maxfiles names in all. A directory that cannot be read,
// or whose path leaves no room in the result for a name, offers only its parent.
void collect(listing& l) {
    const std::size_t max = static_cast<std::size_t>(std::max<int>(_winfo.maxfiles, 0));
    const bool root = pickpath == "/";
    std::vector<std::string> dirs, files;
    if (!root) {
        dirs.push_back("../");
        dirs.push_back("./");
    }
    if (DIR* d = room_for_a_name(pickpath) ? opendir(pickpath.c_str()) : nullptr) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;         // ".", ".." and hidden files
            bool exists = false;
            const bool dir = is_directory(pickpath, e, &exists);
            if (!exists) continue;
            if (dir && dirs.size() < max)
                dirs.push_back(std::string(e->d_name) + "/");
            else if (!dir && files.size() < max && matches(name_part, e->d_name) &&
                     fits_result(pickpath, e->d_name))
                files.emplace_back(e->d_name);
        }
        closedir(d);
    } else if (!root) {
        dirs.pop_back();                               // no "./" to stay in
    }
    if (dirs.size() > max) dirs.resize(max);
    files.resize(std::min(files.size(), max - dirs.size()));
    l.real = std::move(dirs);
    l.real.insert(l.real.end(), files.begin(), files.end());
    // "../" and "./" sort among the names: one that begins below "." (" a", "#a", "-a")
    // comes before them, as directory listings have always shown it.
    std::sort(l.real.begin(), l.real.end(), listed_before);
}

// Inside columns of the listing window; 0 when it takes the width of its longest name.
std::size_t inside_width(int srow, int scol, int erow, int ecol, int btype) {
    if (ecol == -1) return 0;
    const int cols = inside_of(srow, scol, erow, ecol, border_for(btype)).cols();
    return static_cast<std::size_t>(std::max(cols, 1));
}

// The search path as the title shows it. When the whole does not fit the top border: the
// cut mark, as many of the last directories as fit and the pattern ("«letters/*.TXT");
// when not even the last directory fits, "..." and the end of the path.
std::string title_text(std::size_t room) {
    std::string path = screen_text(pickpath);
    const std::size_t pattern_at = path.size();
    for (char c : name_part) path += static_cast<char>(ascii_upper(static_cast<unsigned char>(c)));
    if (path.size() <= room) return path;
    // The first "/" whose directories after it fit beside the mark, short of the last "/".
    for (std::size_t slash = path.find('/'); slash != std::string::npos && slash + 1 < pattern_at;
         slash = path.find('/', slash + 1))
        if (path.size() - slash <= room) return cut_mark + path.substr(slash + 1);
    const std::size_t mark = std::strlen(shortened_mark);
    if (room <= mark) return path.substr(path.size() - room);
    std::size_t from = path.size() - (room - mark);
    const std::size_t slash = path.find('/', from);
    if (slash != std::string::npos && slash < path.size() - name_part.size()) from = slash;
    return shortened_mark + path.substr(from);
}

std::string title_buffer;   // the text the window's title points to

void title_step() {
    if (showspec_arg != 0 && _winfo.total > 0) {
        const _wrec_t* w = _winfo.active;
        const int avail = w->ecol - w->scol - 1;
        title_buffer = title_text(static_cast<std::size_t>(std::max(avail, 1)));
        wtitle(title_buffer.c_str(), 2, w->battr);
    }
    if (open_arg != nullptr) open_arg();
}

// The pattern's directory as a full path ending in "/", or false when it is none.
bool resolve_start(const char* pattern) {
    const char* slash = std::strrchr(pattern, '/');
    name_part = slash != nullptr ? slash + 1 : pattern;
    std::string specdir = slash == nullptr ? "." : std::string(pattern, slash);
    if (slash == pattern) specdir = "/";
    char* full = realpath(specdir.c_str(), nullptr);
    if (full == nullptr) return false;
    struct stat st{};
    const bool dir = stat(full, &st) == 0 && S_ISDIR(st.st_mode);
    pickpath = full;
    std::free(full);
    if (!pickpath.empty() && pickpath.back() != '/') pickpath += '/';
    return dir;
}

void go_up() {
    pickpath.pop_back();
    pickpath.erase(pickpath.rfind('/') + 1);
}

// Puts dir and name in the result buffer; false, the buffer untouched, when they would
// not fit (a listing holds no such file).
bool store_result(const std::string& dir, const std::string& name) {
    if (!fits_result(dir, name.c_str())) return false;
    std::memcpy(picked_path.data(), dir.data(), dir.size());
    std::memcpy(picked_path.data() + dir.size(), name.data(), name.size());
    picked_path[dir.size() + name.size()] = '\0';
    return true;
}

// Why the refusal turns down the file name in the directory listed, or null when it takes
// it (or none is set, or the path would not fit the result, which no listing offers).
const char* refusal_of(const std::string& name) {
    if (_winfo.refusal == nullptr || !fits_result(pickpath, name.c_str())) return nullptr;
    return _winfo.refusal((pickpath + name).c_str());
}

// What the notice over a listing says, made before the listing is shown again so that
// drawing it allocates nothing: the refused name as the screen shows it, shortened as the
// list shortens names where the screen is too narrow, and the refusal's text, cut there.
std::string notice_name, notice_reason;

void prepare_notice(const std::string& real, const char* why, int btype) {
    const std::size_t room =
        static_cast<std::size_t>(std::max(_vinfo.cols - 2 * border_for(btype) - 2, 1));
    notice_name = fit(screen_text(real), room);
    notice_reason = why;
    if (notice_reason.size() > room) notice_reason.resize(room);
}

// Takes the next key or click, so that it does not act on the list too. With the mouse
// serving pick lists a release of either button is a click, as a pick list takes a click
// on its release; what the buttons did before, the click that picked among it, is
// forgotten first. Otherwise the key comes from getxch, the mouse's keys with it.
void take_key_or_click() {
    if (!(_mouse & mouse_picks)) {
        getxch();
        return;
    }
    msbclear();
    for (;;) {
        if (kbhit()) {
            getxch();
            return;
        }
        int b = 0, count = 0, row = 0, col = 0;
        for (int button = 0; button <= 1; ++button) {
            msbreles(button, &b, &count, &row, &col);
            if (count > 0) return;
        }
        pc_wait_input();   // nothing yet: sleep until a key or a mouse event
    }
}

// The notice over the listing, the active window, until a key or a click: in the
// listing's border type and attributes, the name on its first row in the border
// attribute and the reason below it in the inside's, both centred, with a blank column
// either side of the longer. Centred on the listing and moved as little as it takes to
// lie on the screen. Closing it puts the listing's cells back. Without memory for it
// there is no notice, and the listing takes the keys at once.
void show_notice() {
    const _wrec_t* list = _winfo.active;
    const int btype = list->btype, battr = list->battr, wattr = list->wattr;
    const int border = border_for(btype);
    const int width = static_cast<int>(std::max(notice_name.size(), notice_reason.size())) + 2 + 2 * border;
    const int height = 2 + 2 * border;
    const int scol = std::clamp(list->scol + (list->ecol - list->scol + 1) / 2 - width / 2, 0,
                                _vinfo.cols - width);
    const int srow = std::clamp(list->srow + (list->erow - list->srow + 1) / 2 - height / 2, 0,
                                _vinfo.rows - height);
    pick_hide_pointer();
    const WINDOW notice = wopen(srow, scol, srow + height - 1, scol + width - 1, btype, battr, wattr);
    if (notice != 0) {
        wcenters(0, battr, notice_name.c_str());
        wcenters(1, wattr, notice_reason.c_str());
    }
    pick_show_pointer();
    if (notice == 0) return;
    take_key_or_click();
    pick_hide_pointer();
    wclose();
    pick_show_pointer();
}

// One listing shown and picked from, and shown again as it was left after each file the
// refusal turns down: the index of a directory or a file taken, or -1 (errno_ set).
int list_and_pick(const char** table, std::size_t slots, bool first, int srow, int scol,
                  int erow, int ecol, int btype, int battr, int wattr, int barattr,
                  std::string* picked) {
    listing l;
    collect(l);
    if (l.real.empty()) {
        if (first) {
            wresult(24);
            return -1;
        }
        l.real.push_back("../");   // the directory vanished: the way back is all there is
    }
    const std::size_t width = inside_width(srow, scol, erow, ecol, btype);
    const std::size_t widest = static_cast<std::size_t>(std::max(_vinfo.cols - scol - 2, 1));
    std::size_t n = 0;
    for (const std::string& r : l.real) l.shown.push_back(fit(screen_text(r), width ? width : widest));
    for (; n < l.shown.size() && n + 1 < slots; ++n) table[n] = l.shown[n].c_str();
    table[n] = nullptr;
    int start = 0, top = -1;
    void (*shown)() = nullptr;
    for (;;) {
        const int index = pick_list(srow, scol, erow, ecol, btype, battr, wattr, barattr, table,
                                    start, &top, title_step, shown);
        if (_winfo.errno_ != 0 || index < 0) return -1;
        const std::string& name = l.real[static_cast<std::size_t>(index)];
        const char* why = name.back() == '/' ? nullptr : refusal_of(name);
        if (why == nullptr) {
            *picked = name;
            return index;
        }
        prepare_notice(name, why, btype);
        start = index;
        shown = show_notice;
    }
}

}  // namespace

void wpickfile_refuse(wpickfile_refusal why) noexcept { _winfo.refusal = why; }

char* wpickfile(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
                int barattr, int showspec, const char* pattern, void (*open)()) noexcept {
    const std::size_t slots = static_cast<std::size_t>(std::max<int>(_winfo.maxfiles, 1)) + 1;
    auto** table = static_cast<const char**>(window_alloc(slots * sizeof(char*)));
    if (table == nullptr) {
        wresult(2);
        return nullptr;
    }
    char* result = nullptr;
    showspec_arg = showspec;
    open_arg = open;
    try {
        if (pattern == nullptr || !resolve_start(pattern)) {
            wresult(26);
        } else {
            for (bool first = true;; first = false) {
                std::string name;
                if (list_and_pick(table, slots, first, srow, scol, erow, ecol, btype, battr,
                                  wattr, barattr, &name) < 0)
                    break;
                if (name == "../") {
                    if (pickpath != "/") go_up();
                } else if (name.back() == '/') {
                    if (name != "./") pickpath += name;
                } else if (store_result(pickpath, name)) {
                    wresult(0);
                    result = picked_path.data();
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        wresult(2);
        result = nullptr;
    }
    std::free(table);
    return result;
}

}  // namespace vr
