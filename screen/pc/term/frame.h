// The frame writer: what changed in the cell buffer since the last frame, as the bytes
// that make the terminal show it. Cursor moves and colours come from the terminal's
// description; runs of changed cells go out together; a short stretch of unchanged cells
// between two changes is written again when that is shorter than a cursor move; colours
// are sent only when they change, and nothing is reset at the end of a frame.
//
// A blank's foreground does not show: a blank goes out in whatever colours are current
// where their background (and blink and reverse) are its own, but for the cell the
// cursor is left on, as a block cursor takes that cell's colours.
//
// The writer keeps what the terminal shows (cells, cursor, colours). Anything that
// leaves the terminal in an unknown state (a resize, a program started, a stop) calls
// frame_forget, and the next frame clears the screen, makes the cells around the PC
// screen black (what a PC monitor shows around its picture) and sends every cell. Only
// the PC screen's cells are kept: the surround is drawn on those full frames alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vr {

struct frame_caps {
    std::string (*cup)(int row, int col);   // cursor to a terminal cell, zero-based
    std::string (*cub)(int n);              // n cells left, "" when the terminal has none
    std::string (*cuf)(int n);              // n cells right, ""
    std::string (*cuu)(int n);              // n rows up, ""
    std::string (*cud)(int n);              // n rows down, ""
    std::string cub1;                       // one cell left (often a backspace), or ""
    std::string setaf[16], setab[8];        // ANSI colour numbers; setaf 8-15 only with 16
    std::string sgr0, bold, blink, rev;     // "" when the terminal has none
    bool sgr_join;                          // all of these are CSI p m: one sequence will do
    std::string setaf_param[16], setab_param[8], bold_param, blink_param, rev_param;
    std::string el;                         // erase to the end of the row, "" when none
    std::string clear;                      // whole screen blank, cursor top left
    std::string civis, cnorm;               // cursor hidden, shown
    std::string smacs, rmacs;               // line-drawing set on and off; "" in UTF-8
    char acs_map[128];                      // line-drawing letter -> terminal character;
                                            // 0: not in its set, the ASCII stand-in goes
    bool utf8;                              // glyphs as UTF-8, else line drawing and ASCII
    int ncolours;                           // 16 or more: bright as colours 8-15; 8: bold
    bool bce;                               // erasing fills with the current background
    bool corner_scrolls;                    // writing the terminal's last cell scrolls it
    bool am;                                // after the last column the next glyph goes
                                            // to the next row's first cell
    bool rep_ascii;                         // CSI n b repeats a one-byte glyph n times
    bool rep_glyph;                         // and a UTF-8 one (both as the terminal showed)
    bool rep_wraps;                         // a repeat goes on past the last column
    bool blank_fg_free;                     // a blank may go out in any foreground: not
                                            // where the screen's cells are read back
};

// Where the PC screen sits on the terminal.
struct frame_place {
    int term_rows, term_cols;               // the terminal's size, at least top+rows, left+80
    int top, left;                          // the terminal cell showing PC cell (0, 0)
    int rows;                               // PC rows shown from row 0: 25, or 24
};

struct frame_state {
    uint16_t shown[25 * 80];                // what the terminal shows, where known: a
                                            // blank in the attribute it went out in
    bool known[25 * 80];                    // false: not sent since the screen was cleared
    bool valid;                             // false: the next frame sends everything
    int row, col;                           // the terminal's cursor; -1 unknown
    int attr;                               // the PC attribute the terminal draws in; -1 unknown
    bool acs;                               // the line-drawing set is on
    bool wrap_pending;                      // at (row, col) past the last column: only
                                            // the next row's first cell is reached free
    bool cursor_visible;
    int cursor_known;                       // 0 until the visibility was sent once
    unsigned repeats_used;                  // since the clear: frame_rep_ascii, ...
};

// The kinds of repeat a frame may use, as bits of frame_state::repeats_used.
constexpr unsigned frame_rep_ascii = 1, frame_rep_glyph = 2, frame_rep_wraps = 4;

void frame_forget(frame_state& f) noexcept;
// Whether what the terminal shows still holds under caps c: every kind of repeat that
// went out since the clear is one that c says the terminal honours. Where one does not
// (it was assumed before the terminal said), the cells after it may stand anywhere.
bool frame_repeats_hold(const frame_state& f, const frame_caps& c) noexcept;

// Writes what out gathered so far, and clears it. A full frame on a terminal far larger
// than the PC screen, without an erase in the current background, gathers blanks for the
// whole surround: given a flush, it goes out in pieces of about frame_piece_bytes, so
// that memory stays bounded whatever the terminal's size.
using frame_flush = void (*)(std::string& out);
constexpr std::size_t frame_piece_bytes = 64 * 1024;

// Appends to out the bytes that turn what f shows into cells (80x25), placed on the
// terminal as p says, with the PC cursor at (crow, ccol) (hidden when off the shown
// rows). f then holds the new state.
void frame_encode(frame_state& f, const frame_caps& caps, const frame_place& p,
                  const uint16_t* cells, int crow, int ccol, std::string& out,
                  frame_flush flush = nullptr);

}  // namespace vr
