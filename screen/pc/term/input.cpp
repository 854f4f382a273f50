/*
 * Turns the bytes the terminal sends into key codes and mouse reports for the PC services. One
 * decoder keeps its state between reads and appends to one event list. Delivery walks that list in
 * order, passes replies to whoever asked, signals, keys and pointer events to their own receivers,
 * and then empties it. Draining shares the decoder and the list but acts on replies alone. The
 * decoder is set up by input_init, so that comes before any decoding.
 */
#include "screen/pc/term/input.h"

#include "screen/pc/pc.h"
#include "screen/pc/term/clock.h"
#include "screen/pc/term/decode.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/probe.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/shown.h"
#include "screen/pc/term/terminfo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vr {

namespace {

constexpr int default_esc_delay_ms = 50;
constexpr int max_esc_delay_ms = 10000;
constexpr std::size_t kept_keys_max = 256;

key_decoder dec{};
long typed_before = 0;             // bytes still to read that came under the modes before ours
std::vector<term_event> events;
std::vector<uint16_t> kept_keys;   // typed while the notice showed: given later

void teach_terminfo_keys() {
    struct named { const char* cap; uint16_t code; };
    // The high byte is the key's scan code and the low byte, its character, is zero.
    static constexpr named keys[] = {
        {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
        {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
        {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},
        {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},   {"kf4", 0x3E00},
        {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
        {"kf9", 0x4300},   {"kf10", 0x4400},  {"kf11", 0x8500},  {"kf12", 0x8600},
    };
    for (const named& k : keys) decoder_add(dec, ti_str(k.cap).c_str(), k.code);
}

int esc_delay_from_env() {
    const char* s = std::getenv("ESCDELAY");
    if (s == nullptr || *s == '\0') return default_esc_delay_ms;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // A value of 25 gives 25; "25ms" leaves text after the number and 20000 is above the limit, so
    // both give 50.
    return (*end == '\0' && v >= 0 && v <= max_esc_delay_ms) ? static_cast<int>(v) : default_esc_delay_ms;
}

// A reply to its owner: a cursor report the start's batch still waits for is the
// batch's, a later one the answer to a pause's report (shown.h); the rest the batch's.
void take_reply(const term_event& e, uint64_t now) {
    if (e.code == reply_position && !probe_takes_position(now))
        shown_reply();
    else
        probe_reply(e, now);
}

}  // namespace

void input_mouse(const term_event& e, const term_place& p) noexcept {
    const pc_cell c = display_pc_cell(p, e.row, e.col);
    if (e.kind == term_event::mouse_move)
        pc_mouse_feed_motion(c.row, c.col);
    else
        pc_mouse_feed_button(e.button, e.down, c.row, c.col);
}

void input_init(bool utf8) {
    decoder_init(dec, utf8, esc_delay_from_env());
    teach_terminfo_keys();
}

void input_decode(const unsigned char* bytes, std::size_t n, uint64_t now_ms) {
    // While reports are expected, a form such as CSI 1;2R is ambiguous: it can be a cursor
    // position or a shifted F3. Clearing a stale count lets it be a key again.
    if (!probe_pending(now_ms) && !shown_waiting(now_ms)) dec.positions_expected = 0;   // no more to come
    decoder_feed(dec, bytes, n, now_ms, events);
}

bool input_release_kept() {
    if (display_place().too_small || kept_keys.empty()) return false;
    for (const uint16_t k : kept_keys) pc_key_push(k);
    kept_keys.clear();
    return true;
}

// Kept keys go first, as they were typed before anything in the event list.
bool input_deliver() {
    bool any = input_release_kept();
    const term_place& p = display_place();
    const uint64_t now = mono_ms();
    for (const term_event& e : events) {
        if (e.kind == term_event::reply) {
            take_reply(e, now);
            continue;
        }
        if (e.kind == term_event::key) {
            // The low byte holds the character, 3 for Ctrl-C.
            if (const int sig = session_signal_of(static_cast<unsigned char>(e.code & 0xFF))) {
                if (session_signal_key(sig)) break;   // what came after it is dropped
                continue;
            }
            if (p.too_small) {
                // Once full, later keys are dropped and the oldest stay. Keeping a key does not
                // set any, so a waiting caller is not told of input it cannot get yet.
                if (kept_keys.size() < kept_keys_max) kept_keys.push_back(e.code);
                continue;
            }
            pc_key_push(e.code);
            any = true;
            continue;
        }
        if (p.too_small) continue;   // nothing to point at
        input_mouse(e, p);
        any = true;
    }
    events.clear();
    return any;
}

bool input_read() {
    unsigned char buf[4096];
    const ssize_t n = read(session_input_fd(), buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    // Zero is end of file; the lines below need n to be positive.
    if (n <= 0) end_by_signal(SIGHUP);
    // The count runs across reads. With 3 left and "a\nb\n" read, the first line feed becomes CR
    // and the last stays Ctrl-J.
    for (ssize_t i = 0; i < n && typed_before > 0; ++i, --typed_before)
        if (buf[i] == '\n') buf[i] = '\r';
    input_decode(buf, static_cast<std::size_t>(n), mono_ms());
    return input_deliver();
}

// The start's count replaces the old one; a pause's is added to reports still outstanding.
void input_expect_positions(int n) noexcept { dec.positions_expected = std::max(n, 0); }
void input_expect_more_positions(int n) noexcept { dec.positions_expected += std::max(n, 0); }

// The end time is fixed on entry and each read waits only for what remains, so a steady trickle of
// bytes cannot prolong the drain.
void input_drain(int ms) {
    const uint64_t until = mono_ms() + static_cast<uint64_t>(std::max(ms, 0));
    for (uint64_t now = mono_ms(); now < until; now = mono_ms()) {
        unsigned char buf[512];
        const long n = session_read(buf, sizeof buf, static_cast<int>(until - now));
        if (n < 0) break;
        if (n == 0) continue;
        input_decode(buf, static_cast<std::size_t>(n), mono_ms());
        bool answered = false;
        for (const term_event& e : events) {
            if (e.kind != term_event::reply) continue;   // typed now, it would go nowhere
            // Taken before the test below, which asks whether this reply was the last one awaited.
            take_reply(e, mono_ms());
            // Nothing else is on its way once the attributes, or the last report a
            // pause asked, have come.
            answered = answered || e.code == reply_attributes ||
                       (e.code == reply_position && !probe_pending(mono_ms()) && shown_answered());
        }
        events.clear();
        if (answered) break;
    }
}

bool input_expire() {
    // With nothing held the deadline is ~0, so this returns here.
    if (decoder_deadline(dec) > mono_ms()) return false;
    decoder_timeout(dec, mono_ms(), events);
    return input_deliver();
}

uint64_t input_deadline() noexcept { return decoder_deadline(dec); }

void input_typed_before(int n) noexcept { typed_before = std::max(n, 0); }

void input_forget_partial() noexcept {
    dec.nheld = 0;
    dec.in_paste = false;
}

}  // namespace vr
