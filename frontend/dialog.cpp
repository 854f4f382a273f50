// The header dialog: sender, kind of recipient and recipient, subject, read access,
// conference and the message text, in the main dialog window, which stays open.
#include "frontend/paths.h"
#include "frontend/veririre.h"
#include "frontend/words.h"

#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/pc/pc.h"
#include "windows/inside.h"
#include "windows/window.h"
#include "windows/wname.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace vr {

namespace {

constexpr int list_battr = 0x1E, list_wattr = 0x1B, list_bar = 0x71;

// The kinds of recipient that take no entry: what the header record stores in to, and
// what the dialog shows for it.
struct fixed_recipient {
    int kind;              // index in to_whom, as tochoice holds it
    const char* stored;
    const char* shown;
};
constexpr fixed_recipient fixed_recipients[] = {
    {2, "@NEW", "New Users"},
    {3, "ALL", "All Users"},
    {5, "@USER", "Caller Online"},
};

constexpr char text_files[] = "*.TXT";

// The picker's question of each text file picked.
const char* unpostable_text(const char* path) noexcept { return unpostable(path, text_files); }

// A text file picked: the picker's full path, or null; dir, file and ext hold the split
// of the path the command line gives for it. A file whose path the line cannot carry is
// listed, but picking it says why and leaves the listing open.
char* pick_text_file() {
    wpickfile_refuse(unpostable_text);
    char* picked = wpickfile(6, 53, 17, 68, 0, list_battr, list_wattr, list_bar, 1, text_files, nullptr);
    char posted[path_max + 1];
    posted_path(picked, text_files, posted, sizeof posted);
    split_path(posted);
    return picked;
}

int pick(int erow, const char* const* table, int start, void (*open)()) {
    return wpickstr(6, 53, erow, 68, 0, list_battr, list_wattr, list_bar, table, start, open);
}

// Room for an editor command's words: more than any VISUAL or EDITOR in practice; a longer
// one counts as one that cannot start.
constexpr std::size_t editor_text_room = 4096;
constexpr std::size_t editor_words_max = 64;

// A Unix program from the words of command, with the message file after them, looked up
// as execvp does; false when there are no words, they cannot be split, or it did not start.
bool start_unix_editor(const char* command) noexcept {
    std::array<char, editor_text_room> buf;
    std::array<const char*, editor_words_max + 2> argv{};   // the words, the file, null
    const int n = split_words(command, buf, std::span(argv).first(editor_words_max));
    if (n <= 0) return false;
    argv[static_cast<std::size_t>(n)] = edited_file;
    argv[static_cast<std::size_t>(n) + 1] = nullptr;
    return pc_spawnp(argv[0], argv.data()) != -1;
}

// edit.com as the PC had it, looked up as the PC's loader did. On Linux usually the
// system's editor instead: these are Unix programs, so the current directory is searched
// only where PATH says so, and an editor planted there is not started by surprise. Each
// is given the file the command line names, as it spells it: on Linux another spelling
// is another file, which the poster would not find.
// False when none could be started.
bool start_editor() noexcept {
    const char* const argv[] = {"edit.com", edited_file, nullptr};
    if (pc_spawn("edit.com", argv) != -1) return true;
    const std::array<const char*, 4> fallbacks = {std::getenv("VISUAL"), std::getenv("EDITOR"), "editor", "vi"};
    for (const char* command : fallbacks)
        if (start_unix_editor(command)) return true;
    return false;
}

// Two seconds, as long as the welcome shows: 37 ticks of 18.2 a second.
constexpr uint32_t notice_ticks = 37;

// Said when no editor could be started: nobody wrote the file the command line names, and
// the sysop may still answer No. It lies over the dialog's empty rows below the answers,
// in the lists' colours, and holds until a key, which it takes, or for two seconds.
void say_no_editor() noexcept {
    wopen(13, 12, 17, 68, 0, list_battr, list_wattr);
    wshadow(0x08);
    wtitle(" No Editor ", 2, list_battr);
    wcenters(0, list_battr, "No editor could be started to write SYSOP.TXT.");
    wcenters(1, list_wattr, "Tried edit.com, $VISUAL, $EDITOR, editor and vi.");
    wcenters(2, list_wattr, "Set VISUAL to yours, for instance: export VISUAL=nano");
    getxch_within(notice_ticks);
    wclose();
}

// The cells from the cursor to the end of its row, less one: text that ends there leaves
// its row to the line feed after it, not to a wrap.
int cells_before_row_end() noexcept {
    int row = 0, col = 0;
    if (_winfo.total == 0 || wreadcur(&row, &col) != 0) return 1;
    return std::max(inside_of(_winfo.active).cols() - col - 1, 1);
}

int cursor_row() noexcept {
    int row = 0, col = 0;
    wreadcur(&row, &col);
    return row;
}

// The label, and the answer that entry reads after it on the same row. An answer that
// fills the row to its last column has already taken the cursor to the next row's start
// by the wrap, and the line feed that ends the entry would leave a blank row: the next
// line goes to the row after the label's either way.
void answer(const char* label, void (*entry)()) noexcept {
    wputs(label);
    const int row = cursor_row();
    entry();
    if (cursor_row() > row + 1) wgotoxy(row + 1, 0);
}

}  // namespace

void title() noexcept { wtitle("READ ACCESS", 2, 0x1E); }
void title2() noexcept { wtitle(" To Whom: ", 2, 0x1E); }
void title3() noexcept { wtitle(" Message ", 2, 0x1E); }

void getheader() noexcept {
    wopen(3, 10, 18, 70, 1, 0x34, 0x31);
    wshadow(0x08);
    wtitle("[ VERIRIRE - Graphical Shell for VARN ]", 2, 0x3B);
    wcenters(0, 0x1B, " -=  Please enter your message header information  =- ");

    wputs("\n\n\n\n");
    capsoff();
    address = 0;
    answer("             From: ", formatname);

    tochoice = pick(14, to_whom, 1, title2);
    switch (tochoice) {
    case 0:
        answer("    To Sec. Level: ", [] { wgets(to, name_room + 1); });
        break;
    case 1:
        address = 1;
        answer("      To Username: ", formatname);
        break;
    case 4:   // with its "#" the number fills the field
        answer("      User Number: ", [] { wgets(to, name_room); });
        strins("#", to, 0);
        break;
    case 6:
        sendlist = pick_text_file();
        copy_field(to, sizeof to, dir);    // the posted path's parts: they fit as the path did
        append_field(to, sizeof to, file);
        append_field(to, sizeof to, ext);
        wputs("               To: File List -> ");
        {   // the display form has a byte a cell, and no row is wider than the screen
            char shown[pc_cols + 1];
            wshowname(to, shown, sizeof shown, cells_before_row_end());
            wprintf("%s\n", shown);
        }
        break;
    default:   // a kind that takes no entry, or none after Esc
        for (const fixed_recipient& r : fixed_recipients) {
            if (r.kind != tochoice) continue;
            copy_field(to, sizeof to, r.stored);
            wprintf("               To: %s\n", r.shown);
        }
        break;
    }

    answer("          Subject: ", [] { wgets(subject, sizeof subject); });
    accesschoice = pick(9, access, 0, title);
    wprintf("      Read Access: %s\n", accesschoice != 0 ? "Private" : "Public");
    answer("     Conference #: ", [] { wgets(conf, sizeof conf); });

    messopt = pick(9, messlist, 0, title3);
    if (messopt == 0) {
        uint16_t* buffer = ssave();
        const bool started = start_editor();
        srestore(buffer);
        if (!started) say_no_editor();
    } else {
        message = pick_text_file();
    }
}

}  // namespace vr
