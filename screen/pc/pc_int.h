// Shared between the PC services' own files; not for callers of the services.
#pragma once

namespace vr {

void pc_mouse_driver_reset_state() noexcept;   // as before any driver reset
bool pc_mouse_backend_present() noexcept;      // the back end can report a mouse
void pc_mouse_backend_pump() noexcept;         // takes in input that has arrived
bool pc_mouse_backend_draws_pointer() noexcept;   // the screen has no pointer of its own

}  // namespace vr
