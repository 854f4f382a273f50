// The virtual PC: the PC services with a scripted keyboard and mouse, a virtual clock and
// a record of what the program asked of the machine. Every unit test runs on it.
//
// Input comes in batches. A batch scripted with after_ms 0 arrives at the program's next
// wait for input; one with after_ms > 0 arrives that long after the batch before it, at
// whatever wait or poll the clock has then reached (holding a button over several ticks);
// the first pending batch counts from the moment it was scripted.
// vpc_now feeds events at once, as if they happened before the call under test.
// The clock moves only when the program waits: pauses and tick waits advance it at once.
// A wait for input with nothing scripted is a test that forgot an answer: it is recorded
// (vpc().starved) and answered with Esc, and after many such answers the test aborts.
#pragma once

#include "screen/pc/pc.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vr {

struct vpc_event {
    enum kind_t { key, move, press, release } kind;
    uint16_t code;      // key
    int button;         // press, release: 0 left, 1 right
    int row, col;       // move, press, release: the real pointer's cell
};

constexpr vpc_event vkey(uint16_t code) { return {vpc_event::key, code, 0, 0, 0}; }
constexpr vpc_event vmove(int row, int col) { return {vpc_event::move, 0, 0, row, col}; }
constexpr vpc_event vpress(int button, int row, int col) {
    return {vpc_event::press, 0, button, row, col};
}
constexpr vpc_event vrelease(int button, int row, int col) {
    return {vpc_event::release, 0, button, row, col};
}

struct vpc_spawn_record {
    std::string name;                  // the name to look up
    int lookup;                        // spawn_dos or spawn_unix
    std::vector<std::string> argv;
    std::string cwd;
    bool full_screen;                  // full-screen mode was still held
    std::vector<uint16_t> screen;      // the cell buffer as the program started
};

struct vpc_state {
    uint64_t clock_ms;                 // since midnight
    int osmajor;                       // 6 unless set
    bool mouse_vector;                 // true unless set
    bool mouse_present;                // true unless set
    // The screen shows no pointer of its own (false unless set), as the Linux console
    // under gpm: the driver draws its text cursor into the cells shown.
    bool draws_pointer;
    // The keyboard's Caps Lock (off unless set): while it is on, a letter key gives the
    // other case, as a console's keymap makes it. The back end's Caps Lock off clears it.
    bool caps_lock;
    int spawn_result;                  // what a started program hands back (0)
    std::vector<vpc_spawn_record> spawns;
    int bells;
    std::string stdout_text;           // other characters sent to standard output
    bool console_cleared;
    int exit_code;                     // -1 until the program ends
    unsigned sleeps;                   // seconds paused in all
    int starved;                       // waits for input with nothing scripted
    int presents;
    std::function<void()> on_wait;     // called at each wait for input, before it is answered
    std::function<void()> on_tick_wait;   // the same for each wait with a deadline (a tick's)
    std::function<void()> on_sleep;    // called at each pause, before the clock moves
    // Plays the started program: its result is what the start hands back (spawn_result
    // when not set). It may draw on the cell buffer as a program on the real screen would.
    std::function<int(const vpc_spawn_record&)> on_spawn;
};

void vpc_start() noexcept;             // a fresh machine, selected as the back end
vpc_state& vpc() noexcept;
void vpc_now(std::initializer_list<vpc_event> events);
void vpc_script(std::initializer_list<vpc_event> events, unsigned after_ms = 0);
void vpc_script(const std::vector<vpc_event>& events, unsigned after_ms = 0);
void vpc_type(const char* text);       // one batch per ASCII character, US key codes
std::size_t vpc_pending() noexcept;    // batches not yet delivered

}  // namespace vr
