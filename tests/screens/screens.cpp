// veririre_screens: pictures of one whole run, taken from the virtual PC's cell buffer at
// each stage and written as SVG files: the welcome window, the header dialog with the
// To Whom list open, the file picker, the command line in the confirmation window, and
// the farewell.
//
//   veririre_screens DIR           writes DIR/01-welcome.svg ... DIR/05-farewell.svg
//   veririre_screens --check DIR   makes them afresh and compares them byte for byte with
//                                  those in DIR; exit status 1 naming each file that
//                                  differs (the fresh one is left in a scratch
//                                  directory), is missing or is extra
//
// The run is scripted keys on the virtual clock, in a scratch directory whose listing has
// fixed names, so the pictures are the same on every machine: the picker's title has room
// for the last directory only ("«bbs/*.TXT"), never for the scratch directory's random
// name above it.
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;
using screen_cells = std::vector<uint16_t>;
using svg_files = std::vector<std::pair<std::string, std::string>>;   // file name, text

// ---- A screen as SVG -------------------------------------------------------------------

constexpr int cell_w_px = 9, cell_h_px = 16;
constexpr int baseline_px = 12;        // below a cell's top
constexpr int font_px = 15;            // a monospace font's 0.6 em advance is then a cell

// The PC's sixteen colours, as the VGA palette has them.
constexpr std::array<const char*, 16> vga_colour = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

int attr_of(uint16_t cell) { return cell >> 8; }
int foreground(uint16_t cell) { return attr_of(cell) & 0x0F; }
int background(uint16_t cell) { return (attr_of(cell) >> 4) & 0x07; }   // bit 7 is blink
char32_t glyph(uint16_t cell) { return cp437_unicode[cell & 0xFF]; }
bool blank(uint16_t cell) { return glyph(cell) == U' ' || glyph(cell) == U'\u00A0'; }

uint16_t at(const screen_cells& s, int row, int col) {
    return s[static_cast<std::size_t>(row * pc_cols + col)];
}

// A rectangle of one background colour, in cells, both corners included.
struct fill_rect {
    int row0, col0, row1, col1, colour;
};

// One row's runs of one background colour, left to right.
std::vector<fill_rect> background_runs(const screen_cells& s, int row) {
    std::vector<fill_rect> runs;
    for (int c = 0; c < pc_cols;) {
        const int colour = background(at(s, row, c));
        int end = c;
        while (end + 1 < pc_cols && background(at(s, row, end + 1)) == colour) ++end;
        runs.push_back({row, c, row, end, colour});
        c = end + 1;
    }
    return runs;
}

// The backgrounds as few rectangles: each row's runs, and a run that spans the same
// columns in the same colour as one on the row above grows that one down (a window's
// inside, a shadow's column). They tile the screen without overlapping.
std::vector<fill_rect> background_rects(const screen_cells& s) {
    std::vector<fill_rect> open, done;
    for (int r = 0; r < pc_rows; ++r) {
        std::vector<fill_rect> next;
        for (const fill_rect& run : background_runs(s, r)) {
            const auto above = std::find_if(open.begin(), open.end(), [&](const fill_rect& o) {
                return o.col0 == run.col0 && o.col1 == run.col1 && o.colour == run.colour;
            });
            if (above == open.end()) {
                next.push_back(run);
                continue;
            }
            next.push_back(*above);
            next.back().row1 = r;
            open.erase(above);
        }
        done.insert(done.end(), open.begin(), open.end());   // these stopped above row r
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::sort(done.begin(), done.end(), [](const fill_rect& a, const fill_rect& b) {
        return a.row0 != b.row0 ? a.row0 < b.row0 : a.col0 < b.col0;
    });
    return done;
}

void put_rect(std::string& out, const fill_rect& r) {
    out += "<rect x=\"" + std::to_string(r.col0 * cell_w_px) + "\" y=\"" + std::to_string(r.row0 * cell_h_px) +
           "\" width=\"" + std::to_string((r.col1 - r.col0 + 1) * cell_w_px) + "\" height=\"" +
           std::to_string((r.row1 - r.row0 + 1) * cell_h_px) + "\" fill=\"" +
           vga_colour[static_cast<std::size_t>(r.colour)] + "\"/>\n";
}

void put_glyph(std::string& out, char32_t u) {
    switch (u) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    default: out += utf8(u);
    }
}

// One text element: the glyphs of cells [c0, c1] of a row, each at its own cell's x so
// the grid holds whatever the font's advance. A renderer that takes only the first x
// (librsvg does) still places a run well, as the font advances about a cell a glyph.
void put_text_run(std::string& out, const screen_cells& s, int row, int c0, int c1) {
    std::string xs, glyphs;
    for (int c = c0; c <= c1; ++c) {
        if (c > c0) xs += ' ';
        xs += std::to_string(c * cell_w_px);
        put_glyph(glyphs, glyph(at(s, row, c)));
    }
    out += "<text x=\"" + xs + "\" y=\"" + std::to_string(row * cell_h_px + baseline_px) + "\" fill=\"" +
           vga_colour[static_cast<std::size_t>(foreground(at(s, row, c0)))] + "\">" + glyphs + "</text>\n";
}

// A row's glyphs in runs of one foreground colour; a blank cell ends a run and is not
// drawn (its background is the whole cell).
void put_row_text(std::string& out, const screen_cells& s, int row) {
    for (int c = 0; c < pc_cols;) {
        if (blank(at(s, row, c))) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < pc_cols && !blank(at(s, row, end + 1)) &&
               foreground(at(s, row, end + 1)) == foreground(at(s, row, c)))
            ++end;
        put_text_run(out, s, row, c, end);
        c = end + 1;
    }
}

std::string screen_svg(const screen_cells& s, const std::string& title) {
    const std::string w = std::to_string(pc_cols * cell_w_px), h = std::to_string(pc_rows * cell_h_px);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
        "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\">\n"
        "<title>" + title + "</title>\n"
        "<!-- The 80x25 text cells of VERIRire's screen on the virtual PC, 9x16 px each: the\n"
        "     cell buffer as it stood, shadows included. A blinking cell (attribute bit 7)\n"
        "     is drawn in its colours, without blinking. Made by veririre_screens. -->\n"
        "<g shape-rendering=\"crispEdges\">\n";
    for (const fill_rect& r : background_rects(s)) put_rect(out, r);
    out += "</g>\n<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, Liberation Mono, monospace\""
           " font-size=\"" + std::to_string(font_px) + "\">\n";
    for (int r = 0; r < pc_rows; ++r) put_row_text(out, s, r);
    out += "</g>\n</svg>\n";
    return out;
}

// ---- The run ---------------------------------------------------------------------------

struct picture {
    const char* file;
    const char* title;
    screen_cells cells;                // empty until the stage was seen
};

void key(uint16_t code) { vpc_script({vkey(code)}); }
void line(const char* text) {
    vpc_type(text);
    key(key_enter);
}

// The directory the run is made in: fixed names inside a fresh directory under the
// system's temporary one, removed again when done.
struct scratch_dir {
    fs::path old = fs::current_path(), root;
    bool made = false;
    scratch_dir() {
        std::string tmpl = (fs::temp_directory_path() / "veririre-screens-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) return;
        root = fs::canonical(tmpl);
        made = true;
    }
    ~scratch_dir() {
        std::error_code ec;
        fs::current_path(old, ec);
        if (made) fs::remove_all(root, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
};

void make_board_dir(const fs::path& bbs) {
    fs::create_directories(bbs / "ARCHIVE");
    for (const char* name : {"MEETING.TXT", "NEWS.TXT", "RULES.TXT"}) std::ofstream(bbs / name) << "text\n";
    std::ofstream(bbs / "ARCHIVE" / "OLD.TXT") << "text\n";
}

bool titled(const char* suffix) {
    if (_winfo.total == 0 || _winfo.active->title == nullptr) return false;
    const std::size_t n = std::strlen(_winfo.active->title), m = std::strlen(suffix);
    return n >= m && std::strcmp(_winfo.active->title + n - m, suffix) == 0;
}

// What the run must end with, and the picker's title: only the last directory of the
// scratch directory's path, so that no picture depends on where that is.
constexpr char expected_command[] = "/F=Board_Sysop /T=Ann_Lee /S=Meeting on Friday 0 2 MEETING.TXT";
constexpr char expected_picker_title[] = "\xAE" "bbs/*.TXT";

void script_the_run() {
    line("board sysop");
    key(key_enter);                                  // Specific User, where the bar starts
    line("ann lee");
    line("Meeting on Friday");
    key(key_enter);                                  // Public
    line("2");
    key(key_down);                                   // Picklist
    key(key_enter);
    for (int i = 0; i < 3; ++i) key(key_down);       // ../ ./ ARCHIVE/ MEETING.TXT
    key(key_enter);
    key(bios_code_for_ascii('y'));
}

// One whole run: a message from Board Sysop to a specific user, its text picked from a
// file, sent. Each picture is the screen at the last wait or the pause of its stage.
bool take_pictures(std::vector<picture>& pics) {
    vpc_fixture pc;
    std::string picker_title;
    vpc().on_sleep = [&, sleeps = 0]() mutable {
        static constexpr int stage_at_pause[] = {0, 3, 4};   // welcome, command line, farewell
        if (sleeps < 3) pics[static_cast<std::size_t>(stage_at_pause[sleeps])].cells = pc.cells();
        ++sleeps;
    };
    vpc().on_wait = [&] {
        if (titled(" To Whom: ")) pics[1].cells = pc.cells();
        if (titled("/*.TXT")) {
            pics[2].cells = pc.cells();
            picker_title = _winfo.active->title;
        }
    };
    script_the_run();
    run();
    const bool complete =
        std::all_of(pics.begin(), pics.end(), [](const picture& p) { return !p.cells.empty(); });
    if (vpc().starved != 0 || !complete || std::strcmp(command, expected_command) != 0) {
        std::fprintf(stderr, "veririre_screens: the scripted run went otherwise (command line \"%s\")\n",
                     command);
        return false;
    }
    if (picker_title != expected_picker_title) {
        std::fprintf(stderr, "veririre_screens: the picker's title shows more than the last directory "
                             "(\"%s\"): the picture would differ from machine to machine\n",
                     picker_title.c_str());
        return false;
    }
    return true;
}

// The pictures as SVG text, by file name; empty after a failure (reported).
svg_files make_svgs() {
    std::vector<picture> pics = {
        {"01-welcome.svg", "VERIRire: the welcome window", {}},
        {"02-header.svg", "VERIRire: the header dialog with the To Whom list open", {}},
        {"03-picker.svg", "VERIRire: the file picker choosing the message file", {}},
        {"04-command.svg", "VERIRire: the poster's command line in the confirmation window", {}},
        {"05-farewell.svg", "VERIRire: the farewell", {}},
    };
    scratch_dir d;
    std::error_code ec;
    if (!d.made) {
        std::perror("veririre_screens: a scratch directory");
        return {};
    }
    make_board_dir(d.root / "bbs");
    fs::current_path(d.root / "bbs", ec);
    if (ec || !take_pictures(pics)) return {};
    svg_files svgs;
    for (const picture& p : pics) svgs.emplace_back(p.file, screen_svg(p.cells, p.title));
    return svgs;
}

// ---- Writing and checking ---------------------------------------------------------------

bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    f.close();
    if (!f) std::fprintf(stderr, "veririre_screens: cannot write %s\n", path.c_str());
    return static_cast<bool>(f);
}

std::string read_file(const fs::path& path, bool& found) {
    std::ifstream f(path, std::ios::binary);
    found = static_cast<bool>(f);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

int write_all(const fs::path& dir, const svg_files& svgs) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& [name, text] : svgs)
        if (!write_file(dir / name, text)) return 1;
    return 0;
}

// Compares the fresh pictures with those in dir; a fresh one that differs is left in a
// scratch directory to be looked at.
int check_all(const fs::path& dir, const svg_files& svgs, const char* self, const char* dir_arg) {
    int wrong = 0;
    std::set<std::string> made;
    fs::path kept;
    for (const auto& [name, text] : svgs) {
        made.insert(name);
        bool found = false;
        if (read_file(dir / name, found) == text) continue;
        ++wrong;
        if (kept.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "veririre-screens-new-XXXXXX").string();
            if (mkdtemp(tmpl.data()) != nullptr) kept = tmpl;
        }
        if (!kept.empty()) write_file(kept / name, text);
        const std::string fresh = kept.empty() ? "" : " (the fresh one: " + (kept / name).string() + ")";
        std::fprintf(stderr, "%s: %s%s\n", (dir / name).c_str(),
                     found ? "differs from the fresh picture" : "missing", fresh.c_str());
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".svg" && made.count(entry.path().filename().string()) == 0) {
            ++wrong;
            std::fprintf(stderr, "%s: not a picture of the run any more\n", entry.path().c_str());
        }
    if (wrong != 0)
        std::fprintf(stderr, "The pictures are out of date. To write them anew: %s %s\n", self, dir_arg);
    return wrong != 0 ? 1 : 0;
}

}  // namespace
}  // namespace vr::test

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "Usage: veririre_screens [--check] DIR\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::absolute(argv[argc - 1]);
    const auto svgs = vr::test::make_svgs();
    if (svgs.empty()) return 1;
    return check ? vr::test::check_all(dir, svgs, argv[0], argv[2]) : vr::test::write_all(dir, svgs);
}
