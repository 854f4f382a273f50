#include "screen/pc/term/display.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/terminfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/ioctl.h>

namespace vr {

namespace {

int min_rows = pc_rows;        // fewer rows than this get the notice
frame_caps caps{};
frame_state frame{};           // what the terminal shows
term_place place{0, 0, 0, 0, pc_rows, false};
bool notice_shown = false;     // the too-small notice is on the screen
// The cell buffer and cursor as the last frame sent them, while that frame stands: a
// present that finds them the same has nothing to send.
uint16_t presented[pc_rows * pc_cols];
uint16_t shown[pc_rows * pc_cols];    // the cells to show now: pc_vram with the pointer
int presented_row = -1, presented_col = -1;
bool presented_valid = false;
uint64_t bytes_sent = 0;

// The notice's lines, each centred, the block in the middle of the terminal.
void draw_notice(std::string& s) {
    const std::vector<std::string> lines = display_notice_lines(pc_cols, min_rows, place.cols, place.rows);
    s += caps.sgr0;
    s += caps.clear;
    const int top = (place.rows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int len = static_cast<int>(lines[i].size());
        s += caps.cup(top + static_cast<int>(i), (place.cols - len) / 2);
        s += lines[i];
    }
    s += caps.civis;
}

}  // namespace

std::vector<std::string> display_notice_lines(int need_cols, int need_rows, int cols, int rows) {
    std::vector<std::string> lines;
    if (cols <= 0 || rows <= 0) return lines;
    char text[96];
    if (cols < notice_wraps_from) {
        std::snprintf(text, sizeof text, "Need %dx%d", need_cols, need_rows);
        std::string line = text;
        if (static_cast<int>(line.size()) > cols) line.erase(0, 5);   // "WxH" alone
        if (static_cast<int>(line.size()) <= cols) lines.push_back(line);
        return lines;
    }
    std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d now).",
                  need_cols, need_rows, cols, rows);
    std::string line;
    const char* p = text;
    while (*p != '\0') {
        const char* end = std::strchr(p, ' ');
        if (end == nullptr) end = p + std::strlen(p);
        std::string word(p, end);
        p = *end == ' ' ? end + 1 : end;
        while (static_cast<int>(word.size()) > cols) {   // longer than a line: cut
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, static_cast<std::size_t>(cols)));
            word.erase(0, static_cast<std::size_t>(cols));
        }
        if (word.empty()) continue;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    return lines;
}

void display_init(int rows_needed) noexcept { min_rows = std::clamp(rows_needed, 1, pc_rows); }

const frame_caps& display_caps() noexcept { return caps; }

void display_set_caps(const frame_caps& c, display_repaint repaint) {
    caps = c;
    presented_valid = false;
    if (repaint == display_repaint::all ||
        (repaint == display_repaint::if_repeats_failed && !frame_repeats_hold(frame, caps)))
        display_forget();
}
const term_place& display_place() noexcept { return place; }

pc_cell display_pc_cell(const term_place& p, int row, int col) noexcept {
    return {std::clamp(row - p.top, 0, p.vis_rows - 1), std::clamp(col - p.left, 0, pc_cols - 1)};
}

// The size as the terminal or its description gives it, bounded: a frame paints every
// cell around the PC screen, and no terminal is larger than this, so a size from a
// broken description (cols#2147483647) or a driver cannot make a frame of gigabytes.
constexpr int largest_side = 1000;

void display_read_size() {
    winsize ws{};
    if (ioctl(session_output_fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        place.rows = ws.ws_row;
        place.cols = ws.ws_col;
    } else {
        place.rows = std::max(ti_num("lines"), pc_rows);
        place.cols = std::max(ti_num("cols"), pc_cols);
    }
    place.rows = std::min(place.rows, largest_side);
    place.cols = std::min(place.cols, largest_side);
    place.too_small = place.rows < min_rows || place.cols < pc_cols;
    place.vis_rows = place.rows >= pc_rows ? pc_rows : min_rows;
    place.top = place.too_small ? 0 : (place.rows - place.vis_rows) / 2;
    place.left = place.too_small ? 0 : (place.cols - pc_cols) / 2;
}

void display_forget() noexcept {
    frame_forget(frame);
    notice_shown = false;
    presented_valid = false;
}

void display_present() noexcept {
    if (!session_active()) return;
    if (output_take_lost()) frame_forget(frame), presented_valid = false;
    int crow = 0, ccol = 0;
    pc_read_cursor(&crow, &ccol);
    pc_shown_cells(shown);
    if (presented_valid && crow == presented_row && ccol == presented_col &&
        std::memcmp(presented, shown, sizeof presented) == 0) {
        output_mouse_reporting(true);
        return;
    }
    std::string s;
    if (place.too_small) {
        if (!notice_shown) draw_notice(s);
        notice_shown = true;
        frame_forget(frame);
    } else {
        notice_shown = false;
        const frame_place fp{place.rows, place.cols, place.top, place.left, place.vis_rows};
        frame_encode(frame, caps, fp, shown, crow, ccol, s, [](std::string& piece) {
            bytes_sent += piece.size();
            out(piece, true);   // cut: the frame is forgotten, and the next is whole
            piece.clear();
        });
    }
    bytes_sent += s.size();
    if (!out(s, true)) return;
    if (!place.too_small) {
        std::memcpy(presented, shown, sizeof presented);
        presented_row = crow;
        presented_col = ccol;
        presented_valid = true;
    }
    output_mouse_reporting(true);
}

uint64_t display_bytes_sent() noexcept { return bytes_sent; }

void display_resized() {
    display_read_size();
    display_forget();
    display_present();
}

}  // namespace vr
