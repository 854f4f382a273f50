// veririre: asks the system operator for a message header and starts the poster.
#include "frontend/veririre.h"
#include "screen/pc/pc.h"
#include "screen/pc/term/term.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "Usage: veririre [--help] [--version]\n"
    "Asks for the header of a message (sender, recipient, subject, read access,\n"
    "conference and message text) and starts the VARN poster with its command line.\n"
    "Keys: arrows, Enter and Esc, or the mouse. The poster \"varn\" and the editor\n"
    "\"edit.com\" are looked for in the current directory, then along PATH.\n";

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("veririre %s\n", VERIRIRE_VERSION);
            return 0;
        }
    }
    char why[256];
    if (vr::term_start(why, sizeof why) != 0) {
        std::fprintf(stderr, "veririre: %s\n", why);
        return 1;
    }
    const int code = vr::run();
    vr::pc_exit(code);
    return code;
}
