// Presenting frames: the terminal's size, where the PC screen sits on it, how cells are
// drawn there (the frame writer's caps, which only the display keeps), and the frames
// that show the cell buffer there. The 80x25 screen is centred on a larger terminal; on
// one of fewer than 25 rows, but at least the rows the program needs, only those top
// rows show (the rest hold only background); on a smaller one a notice asks for more room
// instead, and no frame goes out until the terminal grows. Frames go out only while the
// session is active (the terminal in our modes); the frame writer keeps what it shows.
#pragma once

#include "screen/pc/term/frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vr {

struct term_place {
    int rows, cols;        // the terminal's size
    int top, left;         // the terminal cell that shows PC cell (0, 0)
    int vis_rows;          // PC rows shown from row 0: 25, or the rows needed
    bool too_small;        // the notice shows instead of the screen
};

// rows_needed: the PC rows from the top that the program draws on (24 or 25).
void display_init(int rows_needed) noexcept;
// How cells are drawn, for the frame writer, the notice and the clear.
const frame_caps& display_caps() noexcept;
// What goes out again when the caps change: nothing; everything, where a repeat went out
// that the new caps say the terminal does not honour (frame_repeats_hold); or everything.
enum class display_repaint { none, if_repeats_failed, all };

// Cells are drawn as c says from the next frame on; what the terminal shows is sent
// again as repaint says.
void display_set_caps(const frame_caps& c, display_repaint repaint);
const term_place& display_place() noexcept;

// A cell of the PC screen, row and column counted from 0.
struct pc_cell {
    int row, col;
};
// The PC cell that terminal cell (row, col), counted from 0, shows where p places the
// screen: moved by where the screen sits, and held within the rows shown and the 80
// columns, so that a pointer in the margin around the screen, or below the rows shown,
// points at the nearest cell of the screen's edge. Pure.
pc_cell display_pc_cell(const term_place& p, int row, int col) noexcept;

// Reads the terminal's size again and places the screen on it.
void display_read_size();
// What the terminal shows is unknown: the next frame sends everything, or the notice.
void display_forget() noexcept;
// Sends what changed since the last frame in one write, then switches mouse reporting
// on. A frame cut short by a stop is forgotten and sent whole at the next one. Where
// neither the cells, the cursor nor the terminal changed since the last frame, nothing
// is compared: a wait for keys costs a comparison of the buffer with its last copy.
void display_present() noexcept;
// The terminal changed size: placed anew and repainted whole.
void display_resized();
// How many bytes the frames have sent so far.
uint64_t display_bytes_sent() noexcept;

// The too-small notice for a terminal of cols x rows that needs need_cols x need_rows, as
// the lines it shows: the words wrapped to fit where it is at least notice_wraps_from
// columns wide, a short "Need WxH" (or "WxH") below that, as many lines as there are
// rows; no line longer than cols. Pure.
constexpr int notice_wraps_from = 20;
std::vector<std::string> display_notice_lines(int need_cols, int need_rows, int cols, int rows);

}  // namespace vr
