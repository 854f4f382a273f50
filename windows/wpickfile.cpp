// The file picker: a directory's subdirectories and the files matching a pattern, in a
// pick list; picking a directory lists it, "../" goes up, picking a file ends the call
// with its full path.
//
// Paths are Linux paths of any length. The program's current directory is never changed:
// the pattern's directory is resolved to a full path, and listings read full paths. What
// a list shows is each name as the screen can show it (code page 437, shortened to fit
// the window, by wshowname); what a pick gives back is always the real name.
//
// A file the refusal turns down is answered with a notice over its listing; the listing
// is then shown again from the same names, so a directory is read once for all the picks
// made in it.
//
// Memory. The names, paths and listings are std::string and std::vector, whose
// allocations throw std::bad_alloc (nothing else here throws: the file system is reached
// through its C interface). wpickfile is noexcept, and so is the pick list it runs, so
// no exception may leave either: wpickfile catches bad_alloc and gives 2, the window
// layer's code for too little memory. That leaves the screen and the window stack as
// they were, because nothing that allocates runs while a window of the picker is open:
// each listing, its title's text and a notice's text are made before the pick list
// opens its window, and the steps the pick list calls back (the title, the notice) only
// write what was made for them. Whatever holds memory or a descriptor frees it as it
// goes out of scope, on the exception's way too. (The windows themselves come from
// window_alloc, which gives null rather than throw.)
#include "windows/window.h"
#include "windows/inside.h"
#include "windows/wname.h"
#include "windows/wresult.h"

#include "screen/ascii.h"
#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pc/pc.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vr {

namespace {

// ---- The result ------------------------------------------------------------------------

// One buffer that is never freed or moved, so a pointer from an earlier call never
// dangles (the next call overwrites the text). It holds a path of PATH_MAX characters; a
// listing offers only files whose full path fits, so a pick always does.
std::array<char, PATH_MAX + 1> picked_path{};

bool fits_result(const std::string& dir, const char* name) {
    return dir.size() + std::strlen(name) < picked_path.size();
}
bool room_for_a_name(const std::string& dir) { return dir.size() + 1 < picked_path.size(); }

// Puts dir and name in the result buffer; false, the buffer untouched, when they would
// not fit (a listing holds no such file).
bool store_result(const std::string& dir, const std::string& name) {
    if (!fits_result(dir, name.c_str())) return false;
    std::memcpy(picked_path.data(), dir.data(), dir.size());
    std::memcpy(picked_path.data() + dir.size(), name.data(), name.size());
    picked_path[dir.size() + name.size()] = '\0';
    return true;
}

// ---- One call ----------------------------------------------------------------------------

// Frees what malloc (window_alloc, realpath) gave, as its owner goes out of scope.
struct free_memory {
    void operator()(void* p) const noexcept { std::free(p); }
};

// What one call of wpickfile works with, from its start to its end. The pick list calls
// its steps back without arguments, so while a list is open `current` names the call
// it belongs to; wpickfile sets it and puts back what it was (a step may itself call
// wpickfile).
struct pick_call {
    // As the caller gave them: each listing's window, whether it is titled, and the
    // caller's step for each listing window.
    struct {
        int srow, scol, erow, ecol, btype, battr, wattr, barattr;
    } win;
    bool showspec;
    void (*open)();

    // The table of strings the pick list shows: window_alloc's, slots pointers, so that
    // too little memory for it is the window layer's failure; freed with the call.
    std::unique_ptr<const char*[], free_memory> table;
    std::size_t slots = 0;

    // Where the search stands.
    std::string dir;       // the directory listed: a full path ending in "/"
    std::string pattern;   // the pattern's last part, which files must match

    // Made before each list opens, for the steps it calls back, which allocate nothing.
    std::string title_path;    // dir as the screen shows it, then the pattern in capitals
    std::vector<char> title;   // the title as drawn: title_path's length, a mark, and a 0
    std::string notice_name;   // the refused name as the screen shows it, shortened
    std::string notice_reason; // the refusal's text, cut to the screen
};

pick_call* current = nullptr;

// ---- Names -------------------------------------------------------------------------------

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

// The display form of real, shortened to width cells (0: not shortened), as the pick
// list, the titles and the notice show it: cell by cell, so every code is a glyph (see
// wname.h). It has no more bytes than real, so real's length is room enough.
std::string shown_form(const std::string& real, std::size_t width) {
    std::string out(real.size(), '\0');
    wshowname(real.c_str(), out.data(), out.size() + 1, static_cast<int>(width),
              name_output::cells);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// ---- Reading a directory -------------------------------------------------------------------

struct listing {
    std::vector<std::string> real;    // names with "/" for directories, sorted
    std::vector<std::string> shown;   // what the list shows for each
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

// An open directory, closed as it goes out of scope.
struct close_dir {
    void operator()(DIR* d) const noexcept { closedir(d); }
};
using open_dir = std::unique_ptr<DIR, close_dir>;

// Reads the directory listed: directories first, then matching files whose full path
// fits the result, at most maxfiles names in all. A directory that cannot be read, or
// whose path leaves no room in the result for a name, offers only its parent.
void collect(const pick_call& c, listing& l) {
    const std::size_t max = static_cast<std::size_t>(std::max<int>(_winfo.maxfiles, 0));
    const bool root = c.dir == "/";
    std::vector<std::string> dirs, files;
    if (!root) {
        dirs.push_back("../");
        dirs.push_back("./");
    }
    const open_dir d(room_for_a_name(c.dir) ? opendir(c.dir.c_str()) : nullptr);
    if (d != nullptr) {
        while (const dirent* e = readdir(d.get())) {
            if (e->d_name[0] == '.') continue;         // ".", ".." and hidden files
            bool exists = false;
            const bool is_dir = is_directory(c.dir, e, &exists);
            if (!exists) continue;
            if (is_dir && dirs.size() < max)
                dirs.push_back(std::string(e->d_name) + "/");
            else if (!is_dir && files.size() < max && matches(c.pattern, e->d_name) &&
                     fits_result(c.dir, e->d_name))
                files.emplace_back(e->d_name);
        }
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
std::size_t inside_width(const pick_call& c) {
    if (c.win.ecol == -1) return 0;
    const window_inside in =
        inside_of(c.win.srow, c.win.scol, c.win.erow, c.win.ecol, border_for(c.win.btype));
    const int cols = in.cols();
    return static_cast<std::size_t>(std::max(cols, 1));
}

// ---- The title -----------------------------------------------------------------------------

// Marks where the title leaves out the front of the path. The one-cell mark is AEh,
// code page 437's "«": it points at the cut and means nothing in a path, where a leading
// "~" would read as a home directory ("~letters", the home of a user letters) and a
// leading "." as a hidden directory. "..." only where not even the last directory fits.
constexpr char cut_mark[] = "\xAE";
constexpr const char* shortened_mark = "...";

// The search path of the directory listed, for its title: the directory as the screen
// shows it, not shortened, then the pattern with its letters in capitals. c.title gets
// room for the longest text title_text makes of it: the longer mark, the whole path and
// a 0.
void prepare_title(pick_call& c) {
    c.title_path = shown_form(c.dir, 0);
    for (char ch : c.pattern)
        c.title_path += static_cast<char>(ascii_upper(static_cast<unsigned char>(ch)));
    c.title.assign(c.title_path.size() + std::strlen(shortened_mark) + 1, '\0');
}

// The search path as the title shows it in room cells, written into c.title. When the
// whole does not fit: the cut mark, as many of the last directories as fit and the
// pattern ("«letters/*.TXT"); when not even the last directory fits, "..." and the end of
// the path. It only copies within what prepare_title made, so it allocates nothing.
const char* title_text(pick_call& c, std::size_t room) noexcept {
    const std::string& path = c.title_path;
    const std::size_t pattern_at = path.size() - c.pattern.size();
    // mark, then the path from from: no more than the path and the longer mark.
    const auto put = [&](const char* mark, std::size_t from) {
        const std::size_t m = std::strlen(mark), n = path.size() - from;
        std::memcpy(c.title.data(), mark, m);
        std::memcpy(c.title.data() + m, path.data() + from, n);
        c.title[m + n] = '\0';
        return c.title.data();
    };
    if (path.size() <= room) return put("", 0);
    // The first "/" whose directories after it fit beside the mark, short of the last "/".
    for (std::size_t slash = path.find('/'); slash != std::string::npos && slash + 1 < pattern_at;
         slash = path.find('/', slash + 1))
        if (path.size() - slash <= room) return put(cut_mark, slash + 1);
    const std::size_t mark = std::strlen(shortened_mark);
    if (room <= mark) return put("", path.size() - room);
    std::size_t from = path.size() - (room - mark);
    const std::size_t slash = path.find('/', from);
    if (slash != std::string::npos && slash < pattern_at) from = slash;
    return put(shortened_mark, from);
}

// The pick list's open step: titles the listing's window with the search path, when the
// caller asked for it, then calls the caller's own open step.
void title_step() noexcept {
    pick_call& c = *current;
    if (c.showspec && _winfo.total > 0) {
        const _wrec_t* w = _winfo.active;
        const int avail = w->ecol - w->scol - 1;
        wtitle(title_text(c, static_cast<std::size_t>(std::max(avail, 1))), 2, w->battr);
    }
    if (c.open != nullptr) c.open();
}

// ---- A refused file --------------------------------------------------------------------------

// Why the refusal turns down the file name in the directory listed, or null when it takes
// it (or none is set, or the path would not fit the result, which no listing offers).
const char* refusal_of(const pick_call& c, const std::string& name) {
    if (_winfo.refusal == nullptr || !fits_result(c.dir, name.c_str())) return nullptr;
    return _winfo.refusal((c.dir + name).c_str());
}

// What the notice over a listing says, made before the listing is shown again so that
// drawing it allocates nothing: the refused name as the screen shows it, shortened as the
// list shortens names where the screen is too narrow, and the refusal's text, cut there.
void prepare_notice(pick_call& c, const std::string& real, const char* why) {
    const std::size_t room =
        static_cast<std::size_t>(std::max(_vinfo.cols - 2 * border_for(c.win.btype) - 2, 1));
    c.notice_name = shown_form(real, room);
    c.notice_reason = why;
    if (c.notice_reason.size() > room) c.notice_reason.resize(room);
}

// Takes the next key or click, so that it does not act on the list too. With the mouse
// serving pick lists a release of either button is a click, as a pick list takes a click
// on its release; what the buttons did before, the click that picked among it, is
// forgotten first. Otherwise the key comes from getxch, the mouse's keys with it.
void take_key_or_click() noexcept {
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

// The pick list's shown step after a refusal: the notice over the listing, the active
// window, until a key or a click. In the listing's border type and attributes, the name
// on its first row in the border attribute and the reason below it in the inside's, both
// centred, with a blank column either side of the longer. Centred on the listing and
// moved as little as it takes to lie on the screen. Closing it puts the listing's cells
// back. Without memory for it there is no notice, and the listing takes the keys at once.
void show_notice() noexcept {
    const pick_call& c = *current;
    const _wrec_t* list = _winfo.active;
    const int btype = list->btype, battr = list->battr, wattr = list->wattr;
    const int border = border_for(btype);
    const int width = static_cast<int>(std::max(c.notice_name.size(), c.notice_reason.size())) + 2 + 2 * border;
    const int height = 2 + 2 * border;
    const int scol = std::clamp(list->scol + (list->ecol - list->scol + 1) / 2 - width / 2, 0,
                                _vinfo.cols - width);
    const int srow = std::clamp(list->srow + (list->erow - list->srow + 1) / 2 - height / 2, 0,
                                _vinfo.rows - height);
    pick_hide_pointer();
    const WINDOW notice = wopen(srow, scol, srow + height - 1, scol + width - 1, btype, battr, wattr);
    if (notice != 0) {
        wcenters(0, battr, c.notice_name.c_str());
        wcenters(1, wattr, c.notice_reason.c_str());
    }
    pick_show_pointer();
    if (notice == 0) return;
    take_key_or_click();
    pick_hide_pointer();
    wclose();
    pick_show_pointer();
}

// ---- The search ----------------------------------------------------------------------------

// The pattern's directory as a full path ending in "/", and its last part; 0, or 26 when
// it names no directory, 2 when there is no memory to find out.
int resolve_start(pick_call& c, const char* pattern) {
    const char* slash = std::strrchr(pattern, '/');
    c.pattern = slash != nullptr ? slash + 1 : pattern;
    std::string specdir = slash == nullptr ? "." : std::string(pattern, slash);
    if (slash == pattern) specdir = "/";
    const std::unique_ptr<char, free_memory> full(realpath(specdir.c_str(), nullptr));
    if (full == nullptr) return errno == ENOMEM ? 2 : 26;
    struct stat st{};
    const bool is_dir = stat(full.get(), &st) == 0 && S_ISDIR(st.st_mode);
    c.dir = full.get();
    if (!c.dir.empty() && c.dir.back() != '/') c.dir += '/';
    return is_dir ? 0 : 26;
}

void go_up(pick_call& c) {
    c.dir.pop_back();
    c.dir.erase(c.dir.rfind('/') + 1);
}

// One listing shown and picked from, and shown again as it was left after each file the
// refusal turns down: the index of a directory or a file taken, its name in picked; or
// -1 (errno_ set).
int list_and_pick(pick_call& c, bool first, std::string* picked) {
    listing l;
    collect(c, l);
    if (l.real.empty()) {
        if (first) {
            wresult(24);
            return -1;
        }
        l.real.push_back("../");   // the directory vanished: the way back is all there is
    }
    const std::size_t width = inside_width(c);
    const std::size_t widest = static_cast<std::size_t>(std::max(_vinfo.cols - c.win.scol - 2, 1));
    for (const std::string& r : l.real) l.shown.push_back(shown_form(r, width ? width : widest));
    std::size_t n = 0;
    for (; n < l.shown.size() && n + 1 < c.slots; ++n) c.table[n] = l.shown[n].c_str();
    c.table[n] = nullptr;
    prepare_title(c);
    int start = 0, top = -1;
    void (*shown)() = nullptr;
    for (;;) {
        const int index = pick_list(c.win.srow, c.win.scol, c.win.erow, c.win.ecol, c.win.btype,
                                    c.win.battr, c.win.wattr, c.win.barattr, c.table.get(), start,
                                    &top, title_step, shown);
        if (_winfo.errno_ != 0 || index < 0) return -1;
        const std::string& name = l.real[static_cast<std::size_t>(index)];
        const char* why = name.back() == '/' ? nullptr : refusal_of(c, name);
        if (why == nullptr) {
            *picked = name;
            return index;
        }
        prepare_notice(c, name, why);
        start = index;
        shown = show_notice;
    }
}

// The whole call, from the pattern to a file picked or a list's failure; the result, or
// null with errno_ set. Any step may throw std::bad_alloc, but never while a window of
// the picker is open (see the top of this file).
char* run_call(pick_call& c, const char* pattern) {
    if (pattern == nullptr) {
        wresult(26);
        return nullptr;
    }
    if (const int code = resolve_start(c, pattern); code != 0) {
        wresult(code);
        return nullptr;
    }
    for (bool first = true;; first = false) {
        std::string name;
        if (list_and_pick(c, first, &name) < 0) return nullptr;
        if (name == "../") {
            if (c.dir != "/") go_up(c);
        } else if (name.back() == '/') {
            if (name != "./") c.dir += name;
        } else if (store_result(c.dir, name)) {
            wresult(0);
            return picked_path.data();
        }
    }
}

}  // namespace

void wpickfile_refuse(wpickfile_refusal why) noexcept { _winfo.refusal = why; }

char* wpickfile(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
                int barattr, int showspec, const char* pattern, void (*open)()) noexcept {
    char* result = nullptr;
    pick_call* const outer = current;
    try {
        pick_call c{};
        c.win = {srow, scol, erow, ecol, btype, battr, wattr, barattr};
        c.showspec = showspec != 0;
        c.open = open;
        c.slots = static_cast<std::size_t>(std::max<int>(_winfo.maxfiles, 1)) + 1;
        c.table.reset(static_cast<const char**>(window_alloc(c.slots * sizeof(char*))));
        if (c.table == nullptr) {
            wresult(2);
        } else {
            current = &c;
            result = run_call(c, pattern);
        }
    } catch (const std::bad_alloc&) {
        wresult(2);
        result = nullptr;
    }
    current = outer;
    return result;
}

}  // namespace vr
