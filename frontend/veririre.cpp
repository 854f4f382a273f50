/*
 * Carries one run from the first screen to the poster's exit code. The stages run() calls leave
 * their answers in the globals defined here, and format_line turns those into the command line,
 * once for display and once for the poster, so both show the same fields. A poster that cannot
 * start is recorded in poster_failed, which tells the caller to print the reason after the run.
 */
#include "frontend/veririre.h"

#include "screen/cells.h"
#include "screen/mouse.h"
#include "screen/pc/pc.h"

#include "screen/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <cstring>

namespace vr {

char from[name_room + 1];
char to[path_max + 1];
char subject[subject_room + 1];
char conf[conf_room + 1];
int tochoice;
int accesschoice;
int messopt;
char* sendlist;
char* message;
char drive[3];
char dir[path_max + 1];
char file[file_name_max + 1];
char ext[file_name_max + 1];
char yesno;
bool poster_failed;
char command[command_room + 1];

// The order is fixed: tochoice is an index here, and switch_format and the dialog test it by
// number.
const char* const to_whom[] = {"Security Level", "Specific User", "New User", "All Users",
                               "User Number",    "Caller Online", "File List", nullptr};
const char* const access[] = {"Public", "Private", nullptr};
const char* const messlist[] = {"Create", "Picklist", nullptr};

namespace {

// The formats differ only in the recipient's switch, so one argument list serves them all; -1
// after Esc takes the default.
const char* switch_format(int choice) {
    switch (choice) {
    case 0: return "/F=%s /L=%s /S=%s %d %s %s%s";
    case 6: return "/F=%s /B=%s /S=%s %d %s %s%s";
    default: return "/F=%s /T=%s /S=%s %d %s %s%s";
    }
}

// The line itself; prefix goes before it (the display form) or is empty. A picked message
// file's name goes with its directory, as the split left it: empty for the current one.
void format_line(char* out, std::size_t room, const char* prefix) {
    // After an edited message, dir, file and ext may still hold the recipient list's path, so they
    // are used only when this is false.
    const bool edited = messopt == 0;
    char name[sizeof dir + sizeof file];
    std::snprintf(name, sizeof name, "%s%s", dir, file);
    const int n = std::snprintf(out, room, "%s", prefix);
    // Without this return the unsigned room - n could wrap to a huge size.
    if (n < 0 || static_cast<std::size_t>(n) >= room) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // For example John_Smith, "@NEW", Hi, 0, conference 1 and an edited message give
    // "/F=John_Smith /T=@NEW /S=Hi 0 1 SYSOP.TXT".
    std::snprintf(out + n, room - static_cast<std::size_t>(n), switch_format(tochoice), from, to,
                  subject, accesschoice, conf, edited ? edited_file : name, edited ? "" : ext);
#pragma GCC diagnostic pop
}

}  // namespace

void makecommand() noexcept { format_line(command, sizeof command, ""); }

void makedisplay(char* out, std::size_t room) noexcept { format_line(out, room, display_prefix); }

void clear_header() noexcept {
    from[0] = to[0] = subject[0] = conf[0] = '\0';
    tochoice = accesschoice = messopt = 0;
    sendlist = message = nullptr;
    drive[0] = dir[0] = file[0] = ext[0] = '\0';
    yesno = 0;
    poster_failed = false;
    command[0] = '\0';
    address = count = lastcharwasspace = 0;
    ch = 0;
}

int run() noexcept {
    msinit();
    mssupport(3);
    fill_(0, 0, 24, 79, background_char, background_attr);
    welcome();
    getheader();
    yesno = confirm();
    // Only 'N' stops the run; 0 after Esc goes on to post.
    if (yesno == 'N') {
        cancelsend();
        return 0;
    }
    // Writes into the window confirm() left open, so it must come before farewell() closes it.
    showcommand();
    makecommand();
    farewell();
    cclrscrn(7);
    // The poster's output must stay readable after we end: leave full-screen mode and
    // clear the real screen before it starts.
    pc_console_clear();
    const char* const argv[] = {"varn", command, nullptr};
    // The whole line travels as a single argument, blanks included.
    const int status = pc_spawn("varn", argv);
    poster_failed = status == -1;
    return poster_failed ? exit_no_poster : status;
}

void say_no_poster(std::FILE* out) noexcept {
    char cwd[path_max + 1];
    const bool here_known = getcwd(cwd, sizeof cwd) != nullptr;
    const char* path = std::getenv("PATH");
    const std::string here = here_known ? " (" + utf8_visible(cwd) + ")" : "";
    const std::string along = path != nullptr ? " or along PATH (" + utf8_visible(path) + ")" : ", and PATH is not set";
    std::fprintf(out,
                 "veririre: cannot start varn: no varn, varn.COM or varn.EXE that could be run was "
                 "found in the current directory%s%s; nothing was posted\n",
                 here.c_str(), along.c_str());
}

}  // namespace vr
