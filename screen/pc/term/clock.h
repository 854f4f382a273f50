// The monotonic clock that every wait of the terminal back end reads. It counts from an
// arbitrary start, never goes back and does not move when the wall clock is set.
#pragma once

#include <cstdint>

namespace vr {

// Milliseconds of the monotonic clock. Async-signal-safe: clock_gettime alone.
uint64_t mono_ms() noexcept;

}  // namespace vr
