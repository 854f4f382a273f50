// veririre: asks the system operator for a message header and starts the poster.
#include "frontend/veririre.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/term.h"
#include "screen/utf8.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace {

constexpr const char* usage =
    "Usage: veririre [--colours=auto|pc|terminal] [-h|--help] [--version]\n"
    "Asks for the header of a message (sender, recipient, subject, read access,\n"
    "conference and message text) and starts the VARN poster with its command line.\n"
    "The poster \"varn\" and the editor \"edit.com\" are looked for in the current\n"
    "directory, then along PATH.\n"
    "\n"
    "Keys:\n"
    "  typed lines    characters, Backspace, Enter\n"
    "  lists          arrows, Home, End, PgUp, PgDn and first letters move the bar;\n"
    "                 Enter takes, Esc leaves\n"
    "  Send Message   Y, N, or Enter for Yes\n"
    "  mouse          moving it gives arrows, the left button Enter, the right one\n"
    "                 Esc; lists take clicks, the wheel and their scroll arrows\n"
    "  Ctrl-C ends at once, nothing posted; Ctrl-Z suspends; a paste is typed in.\n"
    "\n"
    "Colours:\n"
    "  --colours=pc        the PC's own colours, where the terminal takes 256 or\n"
    "                      direct colours\n"
    "  --colours=terminal  the terminal's 16 colours, as its theme has them\n"
    "  --colours=auto      the PC's where the theme would make the screens hard to\n"
    "                      read, else the terminal's (the default)\n"
    "\n"
    "Exit status: the poster's (128+n when signal n ended it); 127 when no poster\n"
    "could be started; 0 after the answer No, --help or --version; 1 without a\n"
    "usable terminal; 2 for an option or a --colours it does not know; 128+n when\n"
    "signal n ended veririre. See veririre(1).\n";

// The value of --colours=WHAT (or --colors=WHAT): a colours_* setting, or -1.
int colours_setting(const char* what) {
    if (std::strcmp(what, "auto") == 0) return vr::colours_auto;
    if (std::strcmp(what, "pc") == 0) return vr::colours_pc;
    if (std::strcmp(what, "terminal") == 0) return vr::colours_terminal;
    return -1;
}

// The value of --colours=WHAT or --colors=WHAT, "" when either stands alone (no setting
// is called that), else null.
const char* colours_option(const char* arg) {
    for (const char* name : {"--colours", "--colors"}) {
        const std::size_t n = std::strlen(name);
        if (std::strncmp(arg, name, n) != 0) continue;
        if (arg[n] == '\0') return arg + n;
        if (arg[n] == '=') return arg + n + 1;
    }
    return nullptr;
}

// A word starting with "-" that is no option we know: the usage line on stderr, status 2.
int unknown_option(const char* arg) {
    std::fprintf(stderr, "veririre: unknown option %s\n", vr::utf8_visible(arg).c_str());   // shown, not obeyed
    std::fwrite(usage, 1, std::strchr(usage, '\n') + 1 - usage, stderr);
    std::fputs("veririre --help tells more.\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");   // the character set is all the program needs of it
    int colours = vr::colours_auto;
    // Left to right: the first --help, --version or word in error decides. A lone "-" is
    // an ordinary argument, and so is every word after "--"; those are ignored.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        if (arg[0] != '-' || arg[1] == '\0') continue;
        if (const char* what = colours_option(arg)) {
            if ((colours = colours_setting(what)) < 0) {
                std::fprintf(stderr, "veririre: --colours takes auto, pc or terminal\n");
                return 2;
            }
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("veririre %s\n", VERIRIRE_VERSION);
            return 0;
        } else {
            return unknown_option(arg);
        }
    }
    char why[256];
    const vr::term_screen screen{vr::rows_drawn, static_cast<uint8_t>(vr::background_char), vr::screen_attrs,
                                 std::size(vr::screen_attrs), colours};
    if (vr::term_start(screen, why, sizeof why) != 0) {
        std::fprintf(stderr, "veririre: %s\n", why);
        return 1;
    }
    const int code = vr::run();
    if (vr::poster_failed) vr::say_no_poster(stderr);
    vr::pc_exit(code);
    return code;
}
