// PC services: the text cell buffer, cursor, scrolling, keyboard, timer ticks, mouse driver,
// character output, DOS version, pauses, program start and program end, in place of the
// BIOS, MS-DOS and the mouse driver.
//
// The cell buffer, cursor, scrolling, keyboard buffer and flags and the mouse driver's
// state are kept here, the same for every back end. A back end (pc_backend) supplies what
// differs: where input comes from, the clock, waiting, showing the cell buffer, starting
// programs and ending the run. One back end serves at a time, chosen once with pc_use
// before anything else runs: the terminal for the program, the virtual PC for tests.
//
// Rows and columns are zero-based screen cells, row first. Mouse positions are in driver
// units, x across and y down, 8 to a cell each way. Every call is noexcept; nothing here
// reports an error except where a result says so. The same holds for a back end: each of
// its functions is noexcept, which the function pointer types of pc_backend require
// (noexcept is part of a function's type), and returns only what its comment there says.
#pragma once

#include <cstdint>

namespace vr {

constexpr int pc_rows = 25;
constexpr int pc_cols = 80;
constexpr int pc_cells = pc_rows * pc_cols;
constexpr int mouse_units_per_cell = 8;
constexpr int mouse_max_x = pc_cols * mouse_units_per_cell - 1;   // 639
constexpr int mouse_max_y = pc_rows * mouse_units_per_cell - 1;   // 199

// Ticks come about 18.2 a second, exactly ticks_per_day a day, and restart at 0 at midnight.
constexpr uint32_t ticks_per_day = 0x1800B0;

// The text cell buffer: character in the low byte, attribute in the high byte, row by row.
// What is stored here is what the screen shows at the next wait.
extern uint16_t pc_vram[pc_cells];

// How a program name is looked up. spawn_dos: the current directory first, then PATH,
// also with ".COM" and ".EXE", as the PC's loader did (the poster and edit.com are
// documented that way). spawn_unix: as execvp does, PATH only and the name as it stands.
constexpr int spawn_dos = 0;
constexpr int spawn_unix = 1;

// ---- What a back end supplies ----------------------------------------------------------
struct pc_backend {
    // Reads whatever input has arrived, without blocking, and feeds it to pc_key_push and
    // the pc_mouse_feed_* calls.
    void (*pump)() noexcept;
    // Shows the cell buffer and cursor, then blocks until input arrives (true) or, when
    // until_ms is not ~0, until the clock reaches until_ms (false). Input that arrives is
    // fed as by pump.
    bool (*wait)(uint64_t until_ms) noexcept;
    // Milliseconds since local midnight of the day the run began; never goes back.
    uint64_t (*now_ms)() noexcept;
    // Sends the cell buffer's changes to the display now.
    void (*present)() noexcept;
    // Pause of whole seconds; the display is brought up to date first.
    void (*sleep)(unsigned seconds) noexcept;
    // Looks name up as a program (lookup: spawn_dos or spawn_unix) and starts it with
    // argv, waits, returns its exit status, 128 + n when signal n ended it; -1 when none
    // was found or it could not start.
    // The display is handed back around it and shown again afterwards, unless
    // full-screen mode was already left.
    int (*spawn)(const char* name, const char* const* argv, int lookup) noexcept;
    // Leaves full-screen mode for good and clears the real screen, cursor top-left.
    void (*console_clear)() noexcept;
    // Ends the run with code; the terminal is given back. The virtual PC records it.
    void (*exit)(int code) noexcept;
    // One character to standard output; 7 rings the bell.
    void (*stdoutch)(int ch) noexcept;
    int (*osmajor)() noexcept;          // DOS major version
    bool (*mouse_vector)() noexcept;    // the mouse interrupt's vector is not 0000:0000
    // The driver is being reset: true when a mouse can report, and from then on it does.
    bool (*mouse_reset)() noexcept;
    // Caps Lock off on the keyboard itself, its light with it, where the machine lets a
    // program do that; elsewhere nothing.
    void (*capslock_off)() noexcept;
    // The screen shows no mouse pointer of its own (the Linux console under gpm): the
    // driver's text cursor is drawn into the cells shown, as the PC's driver drew it.
    bool (*draws_pointer)() noexcept;
};

// Makes be the back end for the rest of the run (or of a test); resets the shared state.
void pc_use(const pc_backend* be) noexcept;

// ---- Video service (page 0) ------------------------------------------------------------
void pc_set_cursor(int row, int col) noexcept;
void pc_read_cursor(int* row, int* col) noexcept;
// Moves the rows of the rectangle up (or down) by lines and blanks the freed rows with
// attr; lines 0, or at least the rectangle's height, blanks it all. The cursor stays.
void pc_scroll_up(int lines, int attr, int srow, int scol, int erow, int ecol) noexcept;
void pc_scroll_down(int lines, int attr, int srow, int scol, int erow, int ecol) noexcept;

// ---- Keyboard --------------------------------------------------------------------------
// bioskey(0): waits for a keystroke, removes it and returns scan code << 8 | character.
// bioskey(1): the waiting keystroke's code without removing it, 0 when none waits.
// bioskey(2): the keyboard flags.
int bioskey(int cmd) noexcept;
int kbhit() noexcept;                 // nonzero while a keystroke waits
constexpr uint8_t kbflag_capslock = 0x40;
uint8_t& pc_kbflags() noexcept;       // the keyboard flags byte (bit 6 Caps Lock)
// Clears the Caps Lock flag, and the back end switches the keyboard's Caps Lock off, as
// the BIOS did when the flag was cleared: letters typed from then on are as the keys say.
void pc_capslock_off() noexcept;
// Queues a keystroke from the back end; false when the buffer is full (the key is lost).
bool pc_key_push(uint16_t code) noexcept;

// ---- Timer -----------------------------------------------------------------------------
uint32_t pc_ticks() noexcept;         // ticks since midnight
// Blocks until the tick count has moved on by n (n >= 1), reading input meanwhile.
void pc_wait_ticks(uint32_t n) noexcept;
// Blocks until input arrives: a keystroke or any mouse event. Shows the screen first.
void pc_wait_input() noexcept;
void pc_present() noexcept;           // shows the cell buffer now

// ---- Mouse driver (interrupt 33h) ------------------------------------------------------
int pc_mouse_reset() noexcept;                                 // 0: nonzero with a mouse
void pc_mouse_show() noexcept;                                 // 1
void pc_mouse_hide() noexcept;                                 // 2
void pc_mouse_status(int* buttons, int* x, int* y) noexcept;   // 3
void pc_mouse_move(int x, int y) noexcept;                     // 4
int pc_mouse_press_data(int button) noexcept;                  // 5: presses since, cleared
void pc_mouse_release_data(int button, int* buttons, int* count, int* x, int* y) noexcept; // 6
void pc_mouse_text_cursor(int type, int smask, int cmask) noexcept; // 0Ah
// What the back end saw: a move of the real pointer to a screen cell, and a button going
// down or up on a cell. button 0 is left, 1 right.
void pc_mouse_feed_motion(int row, int col) noexcept;
void pc_mouse_feed_button(int button, bool down, int row, int col) noexcept;
// The text cursor, where the back end draws it: on the cell under the mouse while the
// pointer shows (show count 0, software cursor), that cell's word ANDed with the screen
// mask and XORed with the cursor mask. It lies only in what is shown, never in pc_vram,
// so that cells read, saved and put back while it shows never carry it along. While it
// shows, motion puts it on the real pointer's cell, and it comes up there: a click lands
// where it is seen.
int pc_mouse_pointer_at() noexcept;              // the cell's index, or -1 when none is drawn
void pc_shown_cells(uint16_t* out) noexcept;     // pc_vram as shown, pc_cells words
// The driver's state, for the back ends and tests.
struct pc_mouse_state {
    bool reset;              // a reset found a mouse
    int show_count;          // the pointer shows only at 0
    int x, y;                // driver units
    int buttons;             // bit 0 left, bit 1 right
    int presses[2], releases[2];
    int release_x[2], release_y[2];
    int cursor_type, screen_mask, cursor_mask;
};
const pc_mouse_state& pc_mouse() noexcept;

// ---- MS-DOS ----------------------------------------------------------------------------
void pc_stdoutch(int ch) noexcept;   // function 02h
int pc_osmajor() noexcept;
bool pc_mouse_vector() noexcept;     // function 35h, AL 33h: vector not 0000:0000
void pc_sleep(unsigned seconds) noexcept;
// Looks name up (current directory, then PATH; see the back end) and starts it with argv
// (argv[0] the program's own name, null-terminated), waits: its exit status (128 + n
// when signal n ended it), or -1 when none was found or it could not start.
int pc_spawn(const char* name, const char* const* argv) noexcept;
// The same for a Unix program (the system's editor): looked up as execvp does.
int pc_spawnp(const char* name, const char* const* argv) noexcept;
void pc_console_clear() noexcept;
void pc_exit(int code) noexcept;     // does not return on the terminal

}  // namespace vr
