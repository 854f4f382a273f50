// What the terminal sends, read and decoded (decode.h) into BIOS keys and mouse driver
// events for the PC services. A key that the terminal's modes would have made a signal
// of (Ctrl-C, Ctrl-\ and Ctrl-Z as the keyboard protocol sends them) is no key: it
// signals as the terminal driver would have (session_signal_key). Mouse positions are
// mapped from terminal cells onto the PC screen where it is shown. While the too-small
// notice hides the screen, keys wait (up to kept_keys_max of them) and are given once it
// shows again, so that nothing is answered blind; mouse events then point at nothing
// and are dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vr {

struct term_event;
struct term_place;

// The decoder for the locale's character set, ESCDELAY's wait (50 ms unless it holds a
// number from 0 to 10000) and the key strings of the current terminfo description.
void input_init(bool utf8);

// Decodes bytes that arrived at now_ms; the events wait for input_deliver.
void input_decode(const unsigned char* bytes, std::size_t n, uint64_t now_ms);
// Gives the decoded events, and the keys kept while the notice showed once it no longer
// does, to the PC services. true when anything was given.
bool input_deliver();
// Reads what the terminal has sent (poll said it is there) and delivers it. A closed
// terminal ends the program as a hangup does.
bool input_read();
// A mouse event of the terminal's, e.kind mouse_move or mouse_button, given to the PC's
// mouse driver at the PC cell that e's terminal cell shows where p places the screen
// (display_pc_cell). p must show the screen, not the too-small notice.
void input_mouse(const term_event& e, const term_place& p) noexcept;
// Gives up held bytes whose wait has ended, as typed; true when anything was delivered.
bool input_expire();
// When held bytes are due to be given up, or ~0 when nothing is held.
uint64_t input_deadline() noexcept;
// The kept keys, once the screen shows again; true when any were given.
bool input_release_kept();
// The start's queries went out: n cursor position reports are on their way, no keys.
void input_expect_positions(int n) noexcept;
// n more are on their way (shown.h).
void input_expect_more_positions(int n) noexcept;
// Reads and drops what the terminal sends, up to a device attributes answer or the
// answer to the last report a pause asked, for at most ms; the answers among it are
// taken (probe_reply, shown_reply).
void input_drain(int ms);
// Our modes were just set, with n bytes already queued: typed before, under the modes
// before ours, whose driver made each Enter a line feed. In those n bytes a line feed
// is Enter; after them it is Ctrl-J.
void input_typed_before(int n) noexcept;
// Our modes ended: a sequence begun and a paste end with them.
void input_forget_partial() noexcept;

}  // namespace vr
