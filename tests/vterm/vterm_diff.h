// The frame writer checked against libvterm, a terminal emulator: random changes of the
// cell buffer, the cursor, the terminal's size and the terminal's state (a program run
// in between) go through frame_encode with the capabilities caps_read finds in a real
// terminfo description, and after every frame the emulator must show what the cells
// say, as that description renders them: the glyph, the colours (or bold and reverse
// where there are none), blink; black around the PC screen; the cursor on the PC cursor,
// hidden off the shown rows. The unit test runs it from a fixed seed, the fuzz target
// from the fuzzer's bytes.
//
// The terminal repeats as xterm does, where it repeats at all: CSI n b repeats the glyph
// right before it, and after any control function in between (a colour, a move, a report
// query, CR, another repeat) it does nothing; a terminal that does not repeat ignores
// every one. libvterm repeats after all of those, so a repeat not right after its glyph
// is taken out of what libvterm gets, and is a fault.
//
// Where libvterm (0.1.4) falls short, the run makes up for it and says so here: its
// repeat (CSI n b) leaves the cursor past the last column when a repeat ends just before
// it, and never goes on past it, so repeats go in written out as their glyph again (in a
// row, or on over its end where the terminal answered that its repeats do); it erases in
// the current background always, so for a description without bce an erased cell counts
// as the terminal's own colours; its resize breaks after a scroll, so a resize is a new
// emulator holding the character sets, pen and cursor; and it does not know the Linux
// console's cursor size (CSI ? n c in its civis and cnorm), which is let pass.
//
// Glyphs in the line-drawing set are checked as what the writer meant: the letter acsc
// gives for the glyph, shown through the VT100's graphics table, which is what libvterm
// draws for the set (for a letter a terminal draws its own way, as urxvt does its arrows,
// that is the letter). A blank's foreground does not show, and terminals differ in what
// an erase leaves there: for blanks only what shows is compared, the background (with
// reverse) and underlining.
#pragma once

#include "screen/pc/term/frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vr::test {

struct diff_case {
    const char* term;   // the terminfo entry
    bool utf8;          // glyphs in UTF-8; else the line-drawing set and ASCII stand-ins
    bool rep;           // the terminal answered that it repeats glyphs (CSI n b)
    bool rep_wraps;     // and that a repeat goes on past the last column
    bool late = false;  // its answers come after the first frames: until then the writer
                        // repeats where the description has a repeat, and from a random
                        // frame on as rep says; where a repeat that went out did nothing,
                        // the screen then goes again whole
};

// Every entry in UTF-8 and with the line-drawing set; xterm-256color also as a terminal
// that answered that it repeats glyphs, within a row and on past its last column, and
// as one whose answers came late, saying that it repeats or that it does not.
struct named_diff_case {
    diff_case k;
    const char* name;                   // letters, digits and underscores
};
extern const named_diff_case diff_cases[];
extern const std::size_t diff_case_count;

// Where the random choices come from: a seeded generator, or a fuzzer's bytes. From
// bytes every choice takes one (two above 256 choices), and 0 once they are used up.
class choices {
public:
    explicit choices(uint64_t seed) noexcept : state_(seed) {}
    choices(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size), bytes_(true) {}
    int below(int n) noexcept;   // 0 .. n-1, n from 1 to 65536
    bool used_up() const noexcept { return bytes_ && at_ >= size_; }

private:
    unsigned next_byte() noexcept;
    uint64_t state_ = 0;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0, at_ = 0;
    bool bytes_ = false;
};

enum class diff_result { ok, skipped, failed };

// Runs frames frames (fewer when the bytes run out). report gets why the case was
// skipped, the first difference in full (the operations of the last frames, the cells,
// the last frame's bytes), or for a run that passed what libvterm did not know and was
// let pass. The terminfo descriptions are read once per process and kept.
diff_result run_diff(const diff_case& k, choices& pick, int frames, std::string& report);

// A run of frames given by the caller, on a terminal placed as p.
struct diff_session;
struct diff_session_deleter {
    void operator()(diff_session* s) const noexcept;
};
using diff_session_ptr = std::unique_ptr<diff_session, diff_session_deleter>;

// Null, and report says why, when the case cannot run here.
diff_session_ptr diff_start(const diff_case& k, const frame_place& p, std::string& report);
// One frame of cells (80x25) with the PC cursor at (crow, ccol); false, and report holds
// the differences, when the terminal then shows something else.
bool diff_frame(diff_session& s, const uint16_t* cells, int crow, int ccol, std::string& report);
// The same for bytes given in place of the writer's frame (after which the writer
// repaints everything): false, and report says why, when the terminal then shows other
// cells or a repeat is out of place.
bool diff_bytes(diff_session& s, const uint16_t* cells, int crow, int ccol, const std::string& bytes,
                std::string& report);

}  // namespace vr::test
