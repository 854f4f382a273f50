#include "screen/pc/term/shown.h"

#include "screen/pc/term/input.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/probe.h"
#include "screen/pc/term/session.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <termios.h>

namespace vr {

namespace {

constexpr int least_bound_ms = shown_drain_ms;
constexpr int most_bound_ms = 30000;

int outstanding = 0;          // reports asked and not answered
uint64_t bound = 0;           // when the wait ends without them

// Bits a second on the line, as the driver has it; 0 where it does not say.
unsigned line_bits_per_second() {
    termios t{};
    if (tcgetattr(session_output_fd(), &t) != 0) return 0;
    switch (cfgetospeed(&t)) {
    case B300: return 300;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

}  // namespace

bool shown_ask(uint64_t bytes, uint64_t now_ms) {
    if (!output_modes().ansi || !probe_may_answer()) return false;
    const unsigned bps = line_bits_per_second();
    const uint64_t line_ms = bps == 0 ? 0 : bytes * 10 * 1000 / bps;   // ten bits a byte
    bound = now_ms + std::clamp<uint64_t>(least_bound_ms + line_ms, least_bound_ms, most_bound_ms);
    if (!out("\x1b[6n", false)) return false;
    ++outstanding;
    input_expect_more_positions(1);
    return true;
}

bool shown_waiting(uint64_t now_ms) noexcept { return outstanding > 0 && now_ms < bound; }
bool shown_answered() noexcept { return outstanding == 0; }
uint64_t shown_bound_ms() noexcept { return bound; }

void shown_reply() noexcept {
    if (outstanding > 0) --outstanding;
}

int shown_unsent() noexcept {
    int n = 0;
    return ioctl(session_output_fd(), TIOCOUTQ, &n) == 0 ? std::max(n, 0) : 0;
}

}  // namespace vr
