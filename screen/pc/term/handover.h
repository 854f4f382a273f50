// Taking the terminal and handing it back: at start, around a started program, around a
// stop, and for good before the poster runs. Taking it puts our modes on whatever the
// program before us left (see output_set_modes) and repaints everything; handing it back
// turns reporting and paste off, drops the reports still in flight up to the answer of
// a device attributes query (so that none reaches the shell or the next program as
// typed text), leaves full-screen mode and puts the terminal's modes back as found.
#pragma once

namespace vr {

// Our terminal modes, from those found at start; the terminal is then taken.
void handover_start();
// Whether full-screen mode is wanted: from the start until handover_leave.
bool handover_held() noexcept;
// Gives the terminal back, while it is ours.
void handover_give();
// Takes it again, placed and repainted, while full-screen mode is wanted.
void handover_take_back();
// Ctrl-Z: gives it back, stops until continued, and takes it back.
void handover_stop();
// Leaves full-screen mode for good; the frame that would go out now is never seen.
void handover_leave();

}  // namespace vr
