/*
 * Folds the clock's seconds and nanoseconds into one millisecond count.
 */
#include "screen/pc/term/clock.h"

#include <ctime>

namespace vr {

uint64_t mono_ms() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Rounds down: 2 s and 1999999 ns give 2001.
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace vr
