// Text windows. Rows and columns are zero-based screen cells, row first; a window's
// rectangle includes its one-cell border (none for border type 5) and must lie on the
// 80x25 screen. Window-relative positions count from the first cell inside the border.
//
// Open windows form a stack with _winfo.active on top; every operation but wopen acts on
// the active window, and windows close in the reverse order of opening. Each open window
// owns its record, the save buffer of the cells it covers and, while shadowed, the saved
// cells under its shadow; wclose frees all three and puts the cells back. Titles stay the
// caller's text.
//
// Every operation stores its result in _winfo.errno_: 0 ok, 1 Esc, 2 out of memory, 4 no
// window open, 5 invalid coordinates, 8 text too long, 9 invalid border type. Nothing is
// ever written outside the screen, nor outside the active window's inside by text output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

using WINDOW = int16_t;            // window handle; 0 names no window

struct _menu_t;                    // menus, help and forms are not part of this system:
struct _help_t;                    // their pointers stay null
struct _form_t;

struct _wrec_t {
    _wrec_t* prev;                 // the window below (opened before), null for the bottom one
    _wrec_t* next;                 // the window above; null for the active window
    _form_t* form;                 // always null
    uint16_t* wbuf;                // save buffer of the covered cells (wsave format)
    uint16_t* wsbuf;               // saved cells under the shadow; null while unshadowed
    const char* title;             // the caller's title text, only tested for null
    int16_t whandle;
    int16_t help;                  // always 0
    uint8_t srow, scol, erow, ecol;  // the rectangle, border included
    uint8_t btype;                 // border type 0-5
    uint8_t wattr;                 // attribute of the inside as filled, and of scrolled-in lines
    uint8_t battr;                 // border attribute
    uint8_t border;                // 1 with a border, 0 for type 5
    uint8_t row, column;           // the window's cursor, screen coordinates
    uint8_t attr;                  // current text attribute
    uint8_t tpos;                  // title position: 1 left, 2 centred, other right; 0 untitled
    uint8_t tattr;                 // title attribute, once titled
    uint8_t wsattr;                // shadow attribute while shadowed, 255 after wshadoff
    uint16_t nshadow;              // cells in wsbuf: the shadow as clipped to the screen
};

// Asked by the file picker of each file picked; see wpickfile_refuse.
using wpickfile_refusal = const char* (*)(const char* path) noexcept;

struct _winfo_t {
    _wrec_t* active;               // top of the stack, null when no window is open
    _wrec_t* hidden;               // always null
    _menu_t* menu;                 // always null
    _menu_t* cmenu;                // always null
    _help_t* helptr;               // always null
    int16_t handle;                // last handle given out; only grows
    int16_t maxfiles;              // most names the file picker collects
    int16_t help;                  // always 0
    int16_t errno_;                // result of the last operation; spelled so because
                                   // errno is the C library's macro
    int16_t total;                 // open windows; operations test this, not active
    int16_t mlevel, ilevel;        // always 0
    uint8_t esc;                   // 1: Esc cancels wgetchf and pick lists
    uint8_t tabwidth;              // tab stop distance; 0 counts as 1
    uint8_t fillch;                // character that fills and clears insides
    // Set with wpickfile_refuse; kept here, after the fields the built-in settings name,
    // so that windows_reset takes it back to null with the rest.
    wpickfile_refusal refusal = nullptr;
};
extern _winfo_t _winfo;

// Border sets by type: 13 characters each (corners, edges, then cross and tees).
extern const char* const _box_table[6];

// ---- Window stack --------------------------------------------------------------------
// The new window's handle, or 0 with errno_ 9 (border type), 5 (corners reversed, too
// small, or off the screen) or 2 (no memory; nothing changed).
WINDOW wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr) noexcept;
int wclose() noexcept;                        // 0, or 4
uint16_t* wsave(int srow, int scol, int erow, int ecol) noexcept;   // null without memory
void wrestore(uint16_t* buf) noexcept;        // puts the cells back and frees buf
void box_(int srow, int scol, int erow, int ecol, int btype, int attr) noexcept;
// 1 when outside the active window's inside, else 0; 4, stored in errno_ too, with no
// window open. Only that failure is stored.
int wchkrow(int wrow) noexcept;
int wchkcol(int wcol) noexcept;
int wchkcoord(int wrow, int wcol) noexcept;
int wgotoxy(int wrow, int wcol) noexcept;     // 0; 4; 5 with the cursor kept
int wreadcur(int* wrow, int* wcol) noexcept;  // 0, or 4
int wtextattr(int attr) noexcept;             // 0, or 4

// ---- Titles and shadows --------------------------------------------------------------
int wtitle(const char* str, int tpos, int tattr) noexcept;   // 0; 2; 4. null removes it
// Shades the cells right of and below the window that lie on the screen, blink bits kept.
int wshadow(int attr) noexcept;               // 0; 2; 4. A second call changes nothing
int wshadoff() noexcept;                      // 0; 4. Puts back exactly the cells it shaded

// ---- Text output ---------------------------------------------------------------------
int wputc(int ch) noexcept;                   // teletype rules: 7 bell, 8, 9, 10, 13
int wputs(const char* str) noexcept;          // ... and ESC sequences
// Formats as vsnprintf into 256 characters (longer output is cut) and writes with wputs.
[[gnu::format(printf, 1, 2)]] int wprintf(const char* fmt, ...) noexcept;
int wprintc(int wrow, int wcol, int attr, int ch) noexcept;   // moves no cursor
int wcenters(int wrow, int attr, const char* str) noexcept;   // 0; 4; 5; 8
int wdupc(int ch, int count) noexcept;
int wclreol() noexcept;
int wclreos() noexcept;
int wcclear(int attr) noexcept;               // blanks the inside in attr, cursor home
int wscroll(int count, int direction) noexcept;   // direction 0 down, other up
// The next multiple of tabwidth after col; a width below 1 counts as 1.
int tabstop(int col, int tabwidth) noexcept;

// ---- Keyboard input ------------------------------------------------------------------
int wgetc() noexcept;                         // the key's character, printable ones echoed
int wgetchf(const char* allowed, int dflt) noexcept;   // upper-cased; 0 after Esc
// Reads a line into str, which holds room bytes: at most room - 1 characters are taken,
// and printable keys beyond that are refused. 0, or 4 (str untouched).
int wgets(char* str, std::size_t room) noexcept;
int wgetyn(int dflt) noexcept;                // 'Y', 'N', or 0 after Esc

// ---- Pick list -------------------------------------------------------------------------
// Offers the strings of table (ended by a null pointer) in a window over the rectangle
// (ecol -1: as wide as the longest string), the bar first on start (0 when out of range);
// open, when not null, is called once the window is open. The index picked with errno_ 0,
// or -1 with errno_ 1 (Esc or a right click), 8 (no strings, no inside columns, or a
// string wider than the inside), 5 (no inside rows) or what wopen stored; the window is
// closed again. A click on a scroll arrow scrolls one row; holding it, one row per tick.
int wpickstr(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
             int barattr, const char* const* table, int start, void (*open)()) noexcept;

// ---- File picker -----------------------------------------------------------------------
// Lists the directory of pattern (a path whose last part may hold "*" and "?"; name
// and extension, the part after the last dot, are matched apart and in any case, so
// "*.TXT" takes note.txt) in pick lists with the rectangle, border and attributes given,
// entering directories as they are picked, until a file is picked. The result is the
// file's full path with errno_ 0, in one static buffer of PATH_MAX + 1 bytes that every
// call returns and the next success overwrites (it is never freed); or null with errno_
// 1 (Esc), 2 (no memory: the screen, the windows and the buffer as before the call), 24
// (nothing to list), 26 (no such directory) or what the pick list stored. Only files
// whose full path fits the buffer are offered, and a directory whose path leaves no
// room there for a name offers only its parent. Listings are in byte order, the
// directory mark "/" ordered as the PC's backslash (5Ch). showspec titles each listing
// with its search path, its front left out where it does not fit; open, when not null,
// is called for each listing window after that. The current directory never changes.
//
// With a refusal set, a file it refuses is listed but never returned, and the buffer keeps
// what it held: picking it shows a notice over the listing, in the listing's border and
// attributes, with the name as the screen shows it and the refusal's text, until a key or
// a click, which the notice takes; then the same listing is back as it was left, the bar
// on that name, to pick again from (titled again, and open called again, as its window
// is new).
char* wpickfile(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr,
                int barattr, int showspec, const char* pattern, void (*open)()) noexcept;
// Sets what wpickfile asks of each file picked, with the full path it would return: null
// takes the file; a text refuses it, and the notice gives it as the reason (one line, cut
// to the screen's width; copied, so it may be the refusal's own buffer). A null why takes
// every file, as at the start.
void wpickfile_refuse(wpickfile_refusal why) noexcept;

// ---- Memory ----------------------------------------------------------------------------
// The window layer's one allocation seam. Tests let `after` allocations succeed and make
// the next one fail.
void* window_alloc(std::size_t bytes) noexcept;
void windows_fail_alloc(int after) noexcept;

// Back to the start of a run: no windows, handles from 1, built-in settings (for tests).
void windows_reset() noexcept;

}  // namespace vr
