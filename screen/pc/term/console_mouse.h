// The Linux console's mouse, taken from the gpm daemon: its connection, its reports and
// the events they make. Only on a virtual console (console_keyboard.h says which) and
// only where gpm runs; elsewhere nothing here does anything.
//
// gpm's library is loaded only once its daemon is found (its socket, /dev/gpmctl), so the
// program starts where gpm is not installed. gpm gives its events to the clients of the
// console shown. Ours asks for every motion, press and release, with any modifiers held,
// and leaves none to gpm's own handling: gpm then neither draws its pointer on our cells
// nor selects or pastes over them. The connection is held only while we hold the
// terminal, so a program we start, or the shell during a stop, has gpm as it was; a
// daemon that goes away is let go until the terminal is next taken. gpm counts cells
// from 1; its reports become mouse driver events on the PC screen where display_place()
// shows it, and the wheel becomes the Up and Down keys, as from other terminals.
#pragma once

#include "screen/pc/term/decode.h"

namespace vr {

// gpm's event types and buttons, as its reports carry them (bits).
constexpr int gpm_move = 1, gpm_drag = 2, gpm_down = 4, gpm_up = 8;
constexpr int gpm_right = 1, gpm_middle = 2, gpm_left = 4, gpm_wheel_up = 16, gpm_wheel_down = 32;

// One report, as much of it as matters here.
struct gpm_report {
    int type;        // gpm_move ... gpm_up; the click counts and the rest are left out
    int buttons;     // of a press or a release: the buttons that went down or up
    int x, y;        // the pointer's cell, column and row counted from 1
    int wdy;         // wheel notches, up (away from the user) positive
};

// What a report means, as terminal events (cells counted from 0), into out; how many.
// A motion, with a button held or not, is a move; a press or release of the left or
// right button is that button's; each wheel notch is the Up or Down key; the middle
// button gives nothing. Events beyond room are dropped.
int console_mouse_events(const gpm_report& r, term_event* out, int room) noexcept;

// The mouse driver is being reset: true when gpm serves this console. From then on its
// events are taken while the terminal is ours.
bool console_mouse_enable() noexcept;
// The terminal was taken: connects to gpm, when the driver wants it.
void console_mouse_take() noexcept;
// The terminal is being handed back: disconnects.
void console_mouse_give() noexcept;
// gpm's descriptor while connected, else -1 (which poll passes over).
int console_mouse_fd() noexcept;
// Takes the reports that have come and gives them to the PC services; true when any
// event was given. A daemon that went away is disconnected.
bool console_mouse_read() noexcept;

}  // namespace vr
