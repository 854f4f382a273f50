// The file picker on arbitrary file names: bytes of every value but "/" and zero,
// control characters, invalid UTF-8, names of any length up to the file system's limit,
// hidden names, directories among them. The names are created in a scratch directory,
// listed with "*.*", and keys pick one file (or a directory, then the file inside it).
// What must hold: the path given back is that file's real name in its real directory;
// while a list waits, nothing outside its window has changed, the inside holds only
// item and bar cells, and a plain name that fits is shown as it is; once the picker
// returns, the screen and the current directory are as they were.
//
// Input: the window (low 2 bits: the dialog's, as wide as the longest name, a small one
// without a border; bit 2 no title), which entry to pick (bit 7: a directory), the
// number of keys moving the bar first and those keys, then the entries, separated by
// "/": each one's first byte says file (even) or directory (odd), the rest is its name.
#include "screen/keys.h"
#include "screen/pc/pc.h"
#include "screen/pc/virt/virt.h"
#include "windows/window.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The fuzzer's own checks get no coverage hooks; a replay built by another compiler has
// none anyway.
#if defined(__clang__)
#define checks_only [[clang::no_sanitize("coverage")]]
#else
#define checks_only
#endif

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "file picker: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string base;     // the scratch directory; the entries go into base/d

void remove_base() { fs::remove_all(base); }

constexpr struct { int srow, scol, erow, ecol, btype; } windows[] = {
    {6, 53, 17, 68, 0}, {2, 5, 20, -1, 1}, {0, 0, 4, 6, 5}, {6, 53, 17, 68, 3},
};
constexpr int wattr = 0x1B, barattr = 0x71;

// Keys that move the bar or search, never end the list.
constexpr uint16_t moves[] = {vr::key_down, vr::key_up, vr::key_left, vr::key_right,
                              vr::key_pgdn, vr::key_pgup, vr::key_home, vr::key_end,
                              0x1E61, 0x2C5A, 0x342E, 0x297E, 0x0082, 0x0031};

void vpc_script_key(uint16_t code) { vr::vpc_script({vr::vkey(code)}); }

std::vector<uint16_t> screen() { return {vr::pc_vram, vr::pc_vram + vr::pc_cells}; }

bool plain(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

struct entry {
    std::string name;
    bool dir;
};

// The list as the picker must order it: every name by its bytes, directories with their
// "/" counted as a backslash (5Ch), and "../" and "./" among them; a file named with a
// backslash where a directory has its mark comes after that directory.
std::vector<std::string> listing(const std::vector<entry>& entries) {
    std::vector<std::string> l{"../", "./"};
    for (const entry& e : entries) l.push_back(e.name + (e.dir ? "/" : ""));
    std::sort(l.begin(), l.end(), [](const std::string& a, const std::string& b) {
        std::string ka = a, kb = b;
        std::replace(ka.begin(), ka.end(), '/', '\\');
        std::replace(kb.begin(), kb.end(), '/', '\\');
        return ka != kb ? ka < kb : a < b;
    });
    return l;
}

void pick_at(std::size_t index) {
    vpc_script_key(vr::key_home);
    for (std::size_t i = 0; i < index; ++i) vpc_script_key(vr::key_right);
    vpc_script_key(vr::key_enter);
}

// While a list waits: nothing outside its window changed, its inside holds only item
// and bar cells, never a zero character, and the bar is on one row at most. Gives the
// bar's text. (The checks are the fuzzer's: no coverage hooks, so its time goes to the
// code under test.)
checks_only std::string check_list_screen(const std::vector<uint16_t>& before,
                                                                 const vr::_wrec_t* w) {
    int bar_rows = 0;
    std::string bar;
    for (int r = 0; r < vr::pc_rows; ++r) {
        bool bar_here = false;
        for (int c = 0; c < vr::pc_cols; ++c) {
            const int i = r * vr::pc_cols + c;
            const uint16_t cell = vr::pc_vram[i];
            const bool in_rect = r >= w->srow && r <= w->erow && c >= w->scol && c <= w->ecol;
            const bool inside = r >= w->srow + w->border && r <= w->erow - w->border &&
                                c >= w->scol + w->border && c <= w->ecol - w->border;
            if (!in_rect && cell != before[static_cast<std::size_t>(i)])
                fail("a cell outside the list's window changed");
            if (!inside) continue;
            const int attr = cell >> 8, ch = cell & 0xFF;
            if (ch == 0) fail("a zero character in the list");
            if (attr != wattr && attr != barattr) fail("an inside cell neither item nor bar");
            if (attr == barattr) {
                bar_here = true;
                bar += static_cast<char>(ch);
            }
        }
        bar_rows += bar_here;
    }
    if (bar_rows > 1) fail("the bar on more than one row");
    return bar;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/veririre-fuzz-pick-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) fail("no scratch directory in", tmpl);
    base = tmpl;
    std::atexit(remove_base);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto& win = windows[data[0] & 3];
    const int showspec = (data[0] & 4) ? 0 : 1;
    const uint8_t which = data[1];
    std::size_t at = 3;
    const std::size_t nmoves = std::min<std::size_t>(data[2] % 16, size - at);
    const uint8_t* move_bytes = data + at;
    at += nmoves;

    // The entries, created in a fresh directory "d"; those the file system refuses
    // (too long, already there) are not entries.
    const std::string d_path = base + "/d";
    fs::remove_all(d_path);
    if (mkdir(d_path.c_str(), 0755) != 0) fail("cannot make", d_path);
    const int dfd = open(d_path.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<entry> entries;   // listed ones: not hidden
    std::vector<std::string> files, dirs;
    for (std::size_t i = at; i < size && entries.size() < 60;) {
        std::size_t end = i;
        while (end < size && data[end] != '/') ++end;
        const bool dir = (data[i] & 1) != 0;
        std::string name;
        for (std::size_t k = i + 1; k < end; ++k)
            if (data[k] != 0) name += static_cast<char>(data[k]);
        i = end + 1;
        if (name.empty() || name == "." || name == "..") continue;
        bool made = false;
        if (dir) {
            made = mkdirat(dfd, name.c_str(), 0755) == 0;
            if (made) {
                const int sub = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY);
                const int f = openat(sub, "x.txt", O_CREAT | O_WRONLY, 0644);
                close(f);
                close(sub);
            }
        } else {
            const int f = openat(dfd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            made = f >= 0;
            if (made) close(f);
        }
        if (!made || name[0] == '.') continue;
        entries.push_back({name, dir});
        (dir ? dirs : files).push_back(name);
    }
    close(dfd);

    vr::windows_reset();
    vr::vpc_start();
    for (int i = 0; i < vr::pc_cells; ++i)
        vr::pc_vram[i] = static_cast<uint16_t>(0x0700 | (i % 94 + 33));
    const std::vector<uint16_t> before = screen();
    const std::vector<std::string> shown_order = listing(entries);

    // The keys: the bar moved about, then the entry to pick from the start of the list.
    for (std::size_t i = 0; i < nmoves; ++i) vpc_script_key(moves[move_bytes[i] % std::size(moves)]);
    const fs::path cwd = fs::current_path();
    std::string want;   // the path, relative to base
    std::string picked_shown;   // the picked entry's name, as the list holds it
    std::size_t enter_batch = 0;
    if ((which & 0x80) && !dirs.empty()) {
        const std::string& d = dirs[which % dirs.size()];
        picked_shown = d + "/";
        pick_at(static_cast<std::size_t>(std::find(shown_order.begin(), shown_order.end(), picked_shown) -
                                          shown_order.begin()));
        enter_batch = vr::vpc_pending() - 1;
        pick_at(2);                  // ../ ./ x.txt
        want = "d/" + d + "/x.txt";
    } else if (!files.empty()) {
        const std::string& f = files[which % files.size()];
        picked_shown = f;
        pick_at(static_cast<std::size_t>(std::find(shown_order.begin(), shown_order.end(), f) -
                                          shown_order.begin()));
        enter_batch = vr::vpc_pending() - 1;
        want = "d/" + f;
    } else {
        vpc_script_key(vr::key_esc);
    }
    const std::size_t batches = vr::vpc_pending();

    vr::vpc().on_wait = [&] {
        const vr::_wrec_t* w = vr::_winfo.active;
        if (vr::_winfo.total != 1 || w == nullptr) fail("a list waits without its one window");
        if (w->srow != win.srow || w->scol != win.scol || w->erow != win.erow ||
            (win.ecol != -1 && w->ecol != win.ecol))
            fail("the list's window is not where it was asked for");
        std::string bar = check_list_screen(before, w);
        if (batches - vr::vpc_pending() == enter_batch && !want.empty()) {
            const int inside_width = w->ecol - w->scol + 1 - 2 * w->border;
            while (bar.size() > picked_shown.size() && bar.back() == ' ') bar.pop_back();
            if (plain(picked_shown) && static_cast<int>(picked_shown.size()) <= inside_width &&
                bar != picked_shown)
                fail("a plain name that fits is not shown as it is:", bar + " for " + picked_shown);
        }
    };
    char* path = vr::wpickfile(win.srow, win.scol, win.erow, win.ecol, win.btype, 0x1E, wattr,
                               barattr, showspec, (d_path + "/*.*").c_str(), nullptr);
    vr::vpc().on_wait = nullptr;

    if (fs::current_path() != cwd) fail("the current directory changed");
    if (screen() != before) fail("the screen is not as it was");
    if (vr::vpc().starved != 0) fail("the picker wanted more keys than a pick takes");
    if (want.empty()) {
        if (path != nullptr || vr::_winfo.errno_ != 1) fail("Esc did not give null with 1");
        return 0;
    }
    if (path == nullptr) fail("no path for a pick, errno_", std::to_string(vr::_winfo.errno_));
    if (std::string(path) != base + "/" + want) fail("not the name picked:", path);
    struct stat st{};
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) fail("not a real file:", path);
    return 0;
}
