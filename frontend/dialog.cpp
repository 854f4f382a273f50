// The header dialog: sender, kind of recipient and recipient, subject, read access,
// conference and the message text, in the main dialog window, which stays open.
#include "frontend/veririre.h"

#include "screen/cells.h"
#include "screen/keys.h"
#include "screen/pc/pc.h"
#include "windows/window.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vr {

namespace {

constexpr int list_battr = 0x1E, list_wattr = 0x1B, list_bar = 0x71;

char* pick_text_file() {
    return wpickfile(6, 53, 17, 68, 0, list_battr, list_wattr, list_bar, 1, "*.TXT", nullptr);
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

// argv from the words of a command such as VISUAL's, with "sysop.txt" after them; no
// shell is involved.
bool start_with_words(const char* words) {
    if (words == nullptr) return false;
    std::vector<std::string> parts;
    for (const char* p = words; *p != '\0';) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        if (p > start) parts.emplace_back(start, p);
    }
    if (parts.empty()) return false;
    std::vector<const char*> argv;
    for (const std::string& w : parts) argv.push_back(w.c_str());
    argv.push_back("sysop.txt");
    argv.push_back(nullptr);
    return pc_spawn(argv[0], argv.data()) != -1;
}

// edit.com as the PC had it; on Linux usually the system's editor instead.
void start_editor() {
    const char* const argv[] = {"edit.com", "sysop.txt", nullptr};
    if (pc_spawn("edit.com", argv) != -1) return;
    if (start_with_words(std::getenv("VISUAL"))) return;
    if (start_with_words(std::getenv("EDITOR"))) return;
    if (start_with_words("editor")) return;
    start_with_words("vi");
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

    wputs("\n\n\n\n             From: ");
    capsoff();
    address = 0;
    formatname();

    tochoice = pick(14, to_whom, 1, title2);
    switch (tochoice) {
    case 0:
        wputs("    To Sec. Level: ");
        wgets(to, name_room + 1);
        break;
    case 1:
        wputs("      To Username: ");
        address = 1;
        formatname();
        break;
    case 2:
        copy(to, sizeof to, "@NEW");
        wprintf("               To: New Users\n");
        break;
    case 3:
        copy(to, sizeof to, "ALL");
        wprintf("               To: All Users\n");
        break;
    case 4:
        wputs("      User Number: ");
        wgets(to, name_room);        // with its "#" the number fills the field
        strins("#", to, 0);
        break;
    case 5:
        copy(to, sizeof to, "@USER");
        wprintf("               To: Caller Online\n");
        break;
    case 6:
        sendlist = pick_text_file();
        split_path(sendlist);
        copy(to, sizeof to, file);   // a file name's two parts: they fit as the name did
        copy(to + std::strlen(to), sizeof to - std::strlen(to), ext);
        wprintf("               To: File List -> %s\n", to);
        break;
    default:
        break;
    }

    wputs("          Subject: ");
    wgets(subject, sizeof subject);
    accesschoice = pick(9, access, 0, title);
    wprintf("      Read Access: %s\n", accesschoice != 0 ? "Private" : "Public");
    wputs("     Conference #: ");
    wgets(conf, sizeof conf);

    messopt = pick(9, messlist, 0, title3);
    if (messopt == 0) {
        uint16_t* buffer = ssave();
        start_editor();
        srestore(buffer);
    } else {
        message = pick_text_file();
        split_path(message);
    }
}

}  // namespace vr
