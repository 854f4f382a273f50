// veririre_cells: the virtual PC's screens through one scripted run, for the end-to-end
// runs that judge a real terminal's cells by them.
//
//   veririre_cells [--mouse] [--caps] BATCH...
//
// The run goes as the program's would, in the current directory; programs it starts
// are recorded, not run, and come back with status 0. --mouse gives the machine a mouse
// whose pointer it draws, as the Linux console under gpm (it has none otherwise, as on a
// terminal that reports none); --caps has its Caps Lock on at the start. Each BATCH is input that arrives together, at one wait: events
// joined by "+", each one of
//   k:NAME       a key: Enter, Esc, Up, Down, Left, Right, Home, End, PgUp, PgDn, Backspace
//   c:HH         the key that types the ASCII character of hex code HH
//   m:R,C        the pointer moved to row R, column C (counted from 0)
//   p:B,R,C      button B (0 left, 1 right) pressed there; r:B,R,C released
//
// On standard output, one line each, in the order they happened:
//   wait N CELLS   the screen at the wait that takes batch N (from 0)
//   pause CELLS    the screen at a pause
//   spawn ARG...   a program started, each argument in hex
//   exit CODE      the run's end
//   unscripted     after the wait for a batch beyond the last: the run is left there
// CELLS are the 80x25 cells as shown, the pointer drawn, in hex, a byte for the character and one for the attribute
// each, row by row, as /dev/vcsa holds a console's. Exit status 0, or 2 for a batch it
// cannot read.
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vr::test {
namespace {

struct named_key {
    const char* name;
    uint16_t code;
};
constexpr named_key keys[] = {
    {"Enter", key_enter}, {"Esc", key_esc},   {"Up", key_up},     {"Down", key_down},
    {"Left", key_left},   {"Right", key_right}, {"Home", key_home}, {"End", key_end},
    {"PgUp", key_pgup},   {"PgDn", key_pgdn}, {"Backspace", key_backspace},
};

bool key_event(const std::string& name, vpc_event& e) {
    for (const named_key& k : keys)
        if (name == k.name) {
            e = vkey(k.code);
            return true;
        }
    return false;
}

// Up to three numbers, comma-separated, all of them there.
bool numbers(const std::string& s, int* n, int count) {
    const char* p = s.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        n[i] = static_cast<int>(std::strtol(p, &end, 10));
        if (end == p || *end != (i + 1 < count ? ',' : '\0')) return false;
        p = end + 1;
    }
    return true;
}

bool event_of(const std::string& s, vpc_event& e) {
    if (s.size() < 3 || s[1] != ':') return false;
    const std::string arg = s.substr(2);
    int n[3] = {};
    switch (s[0]) {
    case 'k': return key_event(arg, e);
    case 'c': {
        char* end = nullptr;
        const long ch = std::strtol(arg.c_str(), &end, 16);
        if (*end != '\0' || ch < 0 || ch > 0x7F) return false;
        e = vkey(bios_code_for_ascii(static_cast<unsigned char>(ch)));
        return true;
    }
    case 'm':
        if (!numbers(arg, n, 2)) return false;
        e = vmove(n[0], n[1]);
        return true;
    case 'p':
    case 'r':
        if (!numbers(arg, n, 3)) return false;
        e = s[0] == 'p' ? vpress(n[0], n[1], n[2]) : vrelease(n[0], n[1], n[2]);
        return true;
    default: return false;
    }
}

bool batch_of(const char* arg, std::vector<vpc_event>& out) {
    std::string s = arg;
    for (std::size_t start = 0;;) {
        const std::size_t plus = s.find('+', start);
        vpc_event e{};
        if (!event_of(s.substr(start, plus - start), e)) return false;
        out.push_back(e);
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

void put_cells(const char* what) {
    std::fputs(what, stdout);
    uint16_t shown[pc_cells];
    pc_shown_cells(shown);
    for (const uint16_t cell : shown) std::printf("%02X%02X", cell & 0xFF, cell >> 8);
    std::fputc('\n', stdout);
}

void put_hex(const std::string& s) {
    std::fputc(' ', stdout);
    if (s.empty()) std::fputc('-', stdout);
    for (const unsigned char ch : s) std::printf("%02X", ch);
}

}  // namespace
}  // namespace vr::test

int main(int argc, char** argv) {
    using namespace vr;
    using namespace vr::test;
    vpc_fixture pc;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--mouse") == 0) continue;
        if (std::strcmp(argv[first], "--caps") == 0) continue;
        std::fprintf(stderr, "veririre_cells: no option %s\n", argv[first]);
        return 2;
    }
    vpc().mouse_present = false;
    for (int i = 1; i < first; ++i) {
        if (std::strcmp(argv[i], "--mouse") == 0) vpc().mouse_present = vpc().draws_pointer = true;
        if (std::strcmp(argv[i], "--caps") == 0) vpc().caps_lock = true;
    }
    for (int i = first; i < argc; ++i) {
        std::vector<vpc_event> batch;
        if (!batch_of(argv[i], batch)) {
            std::fprintf(stderr, "veririre_cells: cannot read the batch \"%s\"\n", argv[i]);
            return 2;
        }
        vpc_script(batch);
    }
    const std::size_t batches = vpc_pending();
    // Every batch comes at the wait that finds it first, whether for input alone or for
    // a tick as well.
    const auto at_wait = [batches] {
        const std::string what = "wait " + std::to_string(batches - vpc_pending()) + " ";
        put_cells(what.c_str());
    };
    vpc().on_wait = [at_wait] {
        at_wait();
        if (vpc_pending() != 0) return;
        std::puts("unscripted");
        std::fflush(stdout);
        std::_Exit(0);
    };
    vpc().on_tick_wait = [at_wait] {
        if (vpc_pending() != 0) at_wait();
    };
    vpc().on_sleep = [] { put_cells("pause "); };
    const int code = run();
    for (const vpc_spawn_record& s : vpc().spawns) {
        std::fputs("spawn", stdout);
        for (const std::string& a : s.argv) put_hex(a);
        std::fputc('\n', stdout);
    }
    std::printf("exit %d\n", code);
    return 0;
}
