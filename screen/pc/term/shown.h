// Whether the terminal has shown what was sent: the timed pauses (the welcome, the
// command line, the farewell) count from then, not from when the bytes were handed to
// the kernel, which over a slow line or a far link is long before the sysop sees them.
//
// After the frame, a cursor position report is asked; the terminal answers it once it
// has drawn everything before it, and the pause starts when the answer comes. Where the
// terminal answers no queries, or the answer does not come within a bound (the frame's
// bytes at the line's speed and a few seconds more), the pause starts once the driver
// has sent what it holds (its output queue is empty), within the same bound. Keys typed
// meanwhile are kept as at any other time.
#pragma once

#include <cstdint>

namespace vr {

// Asks the terminal to say when it has shown what was sent; false when it is not asked
// (the terminal answers no queries). bytes: what the frames sent since the last ask.
bool shown_ask(uint64_t bytes, uint64_t now_ms);
// The answer is still awaited, within its bound.
bool shown_waiting(uint64_t now_ms) noexcept;
// Every report asked was answered.
bool shown_answered() noexcept;
// When the wait for the answer ends, answered or not.
uint64_t shown_bound_ms() noexcept;
// How long the wait for the driver's queue to empty may take, where no answer came.
constexpr int shown_drain_ms = 3000;
// A cursor position report that is not the start's: the answer.
void shown_reply() noexcept;
// Bytes the driver still holds for the terminal, 0 when it cannot tell.
int shown_unsent() noexcept;

}  // namespace vr
