/*
 * Turns mouse reports into events with console_mouse_events and compares their text form with what
 * is expected, so order and number count as well as kind. A table covers motion, buttons and the
 * wheel, each report on its own, and a last test covers an output array too small for the result.
 */
#include "screen/pc/term/console_mouse.h"
#include "tests/screen/events_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vr::test {
namespace {

// What a report gives, as text (events_text.h).
std::string events_of(const gpm_report& r, int room = 8) {
    // Room must stay at or below 8, the size of this array, since it is passed on as the limit on
    // events written.
    term_event out[8];
    const int n = console_mouse_events(r, out, room);
    return events_text(out, static_cast<std::size_t>(n));
}

TEST(consolemouse, ReportsBecomeTheDriversEvents) {
    struct row {
        const char* what;
        // The third and fourth numbers are column and row from 1, while the text gives row then
        // column from 0: 3, 7 becomes 6,2.
        gpm_report report;
        const char* events;
    };
    static const row rows[] = {
        {"a motion, counted from 1", {gpm_move, 0, 1, 1, 0}, "move 0,0"},
        {"a motion to the far corner", {gpm_move, 0, 80, 25, 0}, "move 24,79"},
        {"a drag is a motion too", {gpm_drag, gpm_left, 10, 5, 0}, "move 4,9"},
        {"left press", {gpm_down, gpm_left, 3, 7, 0}, "down0 6,2"},
        {"left release", {gpm_up, gpm_left, 3, 7, 0}, "up0 6,2"},
        {"right press", {gpm_down, gpm_right, 40, 12, 0}, "down1 11,39"},
        {"right release", {gpm_up, gpm_right, 40, 12, 0}, "up1 11,39"},
        {"a double click's press is a press", {gpm_down | 32, gpm_left, 2, 2, 0}, "down0 1,1"},
        {"both buttons at once", {gpm_down, gpm_left | gpm_right, 5, 5, 0}, "down0 4,4 down1 4,4"},
        {"the middle button gives nothing", {gpm_down, gpm_middle, 5, 5, 0}, ""},
        {"...nor does its release", {gpm_up, gpm_middle, 5, 5, 0}, ""},
        {"the wheel up, reported as a count", {gpm_move, 0, 5, 5, 1}, "move 4,4 4800"},
        {"the wheel down, two notches", {gpm_move, 0, 5, 5, -2}, "move 4,4 5000 5000"},
        {"the wheel up, reported as a button", {gpm_down, gpm_wheel_up, 5, 5, 0}, "4800"},
        {"...whose release gives nothing", {gpm_up, gpm_wheel_up, 5, 5, 0}, ""},
        {"the wheel down, reported as a button", {gpm_down, gpm_wheel_down, 5, 5, 0}, "5000"},
        {"...whose release gives nothing", {gpm_up, gpm_wheel_down, 5, 5, 0}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(events_of(r.report), r.events);
    }
}

TEST(consolemouse, EventsBeyondTheRoomAreDropped) {
    // Three notches down would give a move and three 5000s; with room for two, the move and the
    // first notch remain.
    EXPECT_EQ(events_of({gpm_move, 0, 5, 5, -3}, 2), "move 4,4 5000");
}

}  // namespace
}  // namespace vr::test
