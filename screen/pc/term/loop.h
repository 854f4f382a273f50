// The back end's waiting: the clock, the waits of the PC services, and what the signal
// handlers recorded (signals.h), acted on each time round before anything is read. A
// stop gives the terminal back and takes it again after; a resize repaints; an ending
// signal ends the program with the terminal given back. Input is read and delivered
// (input.h) as it comes. When the answers to the start's queries change what we know of
// the terminal, the change is applied (findings.h) and the screen is shown again as it
// is then drawn.
#pragma once

#include <cstdint>

namespace vr {

constexpr uint64_t no_deadline = ~uint64_t{0};

// Starts the clock: milliseconds since local midnight, as the run began, then
// monotonic.
void loop_init() noexcept;
uint64_t loop_now_ms() noexcept;

// Reads whatever input has arrived, without blocking.
void loop_pump() noexcept;
// Shows the screen, then blocks until input is delivered (true) or the clock reaches
// until_ms (false; no_deadline waits for input alone).
bool loop_wait(uint64_t until_ms) noexcept;
// Shows the screen and lets seconds pass, reading input meanwhile.
void loop_sleep(unsigned seconds) noexcept;

}  // namespace vr
