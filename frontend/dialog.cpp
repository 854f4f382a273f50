// The header dialog: sender, kind of recipient and recipient, subject, read access,
// conference and the message text, in the main dialog window, which stays open.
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
#include <cstring>
#include <span>
#include <unistd.h>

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

// The poster gets its command line as one string and splits it into words at blanks: a
// path with a blank would give it the wrong file as the message ("... 1 my note.txt"
// reads "note.txt") or as the list ("/B=my list.txt", two words). Nor does the line
// carry a control character unambiguously: a tab may part words as a blank does, and a
// carriage return or line feed may end the line.
constexpr char split_by_blank[] = "A blank in its path would split it for the poster.";
constexpr char holds_control[] = "A control character in its path cannot be posted.";

// Why the file at path, as the picker would return it, cannot go on the poster's command
// line as posted_path names it there; null when it can. Only what the line carries counts:
// a blank in the current directory's own path does not refuse a file below it.
const char* unpostable(const char* path) noexcept {
    char posted[path_max + 1];
    posted_path(path, text_files, posted, sizeof posted);
    const char* why = nullptr;
    for (const char* p = posted; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == ' ') return split_by_blank;
        if (c < 0x20 || c == 0x7F) why = holds_control;
    }
    return why;
}

// A text file picked: the picker's full path, or null; dir, file and ext hold the split
// of the path the command line gives for it. A file whose path the line cannot carry is
// listed, but picking it says why and leaves the listing open.
char* pick_text_file() {
    wpickfile_refuse(unpostable);
    char* picked = wpickfile(6, 53, 17, 68, 0, list_battr, list_wattr, list_bar, 1, text_files, nullptr);
    char posted[path_max + 1];
    posted_path(picked, text_files, posted, sizeof posted);
    split_path(posted);
    return picked;
}

int pick(int erow, const char* const* table, int start, void (*open)()) {
    return wpickstr(6, 53, erow, 68, 0, list_battr, list_wattr, list_bar, table, start, open);
}

// Copies text into a field of room bytes, cut to fit, always terminated.
void copy(char* field, std::size_t room, const char* text) {
    const std::size_t n = strnlen(text, room - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// Adds text to the string in a field of room bytes, cut to fit.
void append(char* field, std::size_t room, const char* text) {
    const std::size_t len = strnlen(field, room - 1);
    copy(field + len, room - len, text);
}

// How far path and the directory cwd (a full path without a trailing "/", or "/") begin
// with the same names: the length up to and including the "/" after the last of them.
std::size_t shared_front(const char* cwd, const char* path) {
    std::size_t i = 0, shared = 0;
    for (; cwd[i] != '\0' && cwd[i] == path[i]; ++i)
        if (cwd[i] == '/') shared = i + 1;
    if (cwd[i] == '\0' && path[i] == '/') shared = i + 1;
    return shared;
}

// How many names path holds between its slashes.
std::size_t names_in(const char* path) {
    std::size_t n = 0;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p != '/' && (p == path || p[-1] == '/')) ++n;
    return n;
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

char* strins(const char* ins, char* str, int pos) noexcept {
    const std::size_t n = std::strlen(ins), m = std::strlen(str);
    std::memmove(str + pos + n, str + pos, m - static_cast<std::size_t>(pos) + 1);
    std::memcpy(str + pos, ins, n);
    return str;
}

void posted_path(const char* picked, const char* pattern, char* out, std::size_t room) noexcept {
    if (room == 0) return;
    out[0] = '\0';
    if (picked == nullptr) return;
    char cwd[path_max + 1];
    const bool from_cwd = picked[0] == '/' && pattern != nullptr && pattern[0] != '/' &&
                          getcwd(cwd, sizeof cwd) != nullptr && cwd[0] == '/';
    if (!from_cwd) {
        copy(out, room, picked);
        return;
    }
    const std::size_t shared = shared_front(cwd, picked);
    const std::size_t ups = names_in(cwd + std::min(shared, std::strlen(cwd)));
    const char* rest = picked + shared;
    const std::size_t up_len = std::strlen("../");
    if (ups * up_len + std::strlen(rest) >= room) {
        copy(out, room, picked);
        return;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < ups; ++i, n += up_len) std::memcpy(out + n, "../", up_len);
    copy(out + n, room - n, rest);
}

// The directory up to its last "/", the name up to its last ".", the rest with its dot.
// There are no drives. Nothing is cut: a shorter name would name another file.
void split_path(const char* path) noexcept {
    drive[0] = dir[0] = file[0] = ext[0] = '\0';
    if (path == nullptr) return;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const std::size_t dirlen = static_cast<std::size_t>(name - path);
    copy(dir, std::min(dirlen + 1, sizeof dir), path);
    const char* dot = std::strrchr(name, '.');
    const std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    copy(file, std::min(base + 1, sizeof file), name);
    copy(ext, sizeof ext, dot != nullptr ? dot : "");
}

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
        copy(to, sizeof to, dir);    // the posted path's parts: they fit as the path did
        append(to, sizeof to, file);
        append(to, sizeof to, ext);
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
            copy(to, sizeof to, r.stored);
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
