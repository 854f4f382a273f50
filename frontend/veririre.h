// The main module: the run sequence, the header record that the dialog stages fill in,
// the option tables and the poster's command line.
//
// The header record is module-level and all zero at start; each field is written by one
// stage and read by the later ones. Text fields hold at most their room; the command line
// has room for the longest line the fields can give, so it is never cut.
#pragma once

#include <cstddef>
#include <cstdio>

namespace vr {

constexpr std::size_t name_room = 40;       // a name, typed
constexpr std::size_t subject_room = 40;
constexpr std::size_t conf_room = 4;
constexpr std::size_t file_name_max = 255;  // a file name on Linux, extension included
constexpr std::size_t path_max = 4096;

extern char from[name_room + 1];            // sender, words capitalised, blanks as "_"
extern char to[path_max + 1];               // recipient text; a list file as posted_path names it
extern char subject[subject_room + 1];
extern char conf[conf_room + 1];
extern int tochoice;                        // index in to_whom, -1 after Esc
extern int accesschoice;                    // index in access, -1 after Esc
extern int messopt;                         // index in messlist, -1 after Esc
extern char* sendlist;                      // picked recipient list file, the picker's buffer
extern char* message;                       // picked message file, the picker's buffer
extern char drive[3];                       // last path split: always empty on Linux
extern char dir[path_max + 1];              // ... directory with its trailing "/", or empty
extern char file[file_name_max + 1];        // ... name up to its last "."
extern char ext[file_name_max + 1];         // ... the rest, with its dot
extern char yesno;                          // 'Y', 'N', or 0 after Esc
extern bool poster_failed;                  // no poster could be started

// What the run draws: the shaded background over the whole screen, and every window
// within the rows above the last, which only ever holds background.
constexpr int background_char = 0xB0;       // light shade
constexpr int background_attr = 0x7B;       // light cyan on light grey
constexpr int rows_drawn = 24;
// Every attribute the run's screens draw in: the background, the welcome window, the
// dialog, the lists, the confirmation and the shadows. The terminal judges by these
// whether its theme keeps the screens readable.
constexpr unsigned char screen_attrs[] = {0x7B, 0x1E, 0x1B, 0x1C, 0x34, 0x31,
                                          0x3B, 0x71, 0x17, 0x1F, 0x08};

// The file a message written in the editor goes into, as the command line names it.
constexpr char edited_file[] = "SYSOP.TXT";

// Fixed parts of the longest format, "/F=%s /L=%s /S=%s %d %s %s%s", plus each field at
// its fullest (a list file and the message file each a whole path) and the widest int.
constexpr std::size_t command_room =
    14 + name_room + path_max + subject_room + 11 + conf_room + path_max;
extern char command[command_room + 1];

extern const char* const to_whom[];
extern const char* const access[];
extern const char* const messlist[];

// Formats the header record into command with the command format for tochoice.
void makecommand() noexcept;
// The same line in its display form ("\n Command Line:\n >> VARN " and the line) into out.
void makedisplay(char* out, std::size_t room) noexcept;
// What the display form puts before the command line.
constexpr char display_prefix[] = "\n Command Line:\n >> VARN ";

// Name entry: the module's working variables, and the entry itself (into from when
// address is 0, else into to).
extern int address;
extern int count;
extern int lastcharwasspace;
extern char ch;
void formatname() noexcept;

// The dialog's pick lists' title callbacks.
void title() noexcept;
void title2() noexcept;
void title3() noexcept;

// The stages of the run, in order.
void welcome() noexcept;
void getheader() noexcept;
char confirm() noexcept;
void cancelsend() noexcept;
void showcommand() noexcept;
void farewell() noexcept;

// The exit code of a run whose poster could not be started, as a shell gives for a
// command it cannot find; poster_failed tells it from a poster that ended with 127.
constexpr int exit_no_poster = 127;

// The whole run on whichever PC back end is in use. Returns the exit code: 0 after the
// answer No; else the poster's exit status (128 + n when signal n ended it), or
// exit_no_poster with poster_failed set when none could be started. The screen is
// cleared and the terminal given back before the poster starts, so the caller may write
// to the standard streams.
int run() noexcept;

// Why nothing was posted, and where the poster was looked for, as one line to out: the
// current directory and PATH with every control byte made visible, as they are of
// outside origin. For after the run, once the terminal has been given back.
void say_no_poster(std::FILE* out) noexcept;

// Sets the header record and name entry back to their start values (for tests).
void clear_header() noexcept;

}  // namespace vr
