#include "screen/pc/term/loop.h"

#include "screen/pc/term/clock.h"
#include "screen/pc/term/console_mouse.h"
#include "screen/pc/term/display.h"
#include "screen/pc/term/findings.h"
#include "screen/pc/term/handover.h"
#include "screen/pc/term/input.h"
#include "screen/pc/term/output.h"
#include "screen/pc/term/probe.h"
#include "screen/pc/term/session.h"
#include "screen/pc/term/shown.h"
#include "screen/pc/term/signals.h"

#include <algorithm>
#include <ctime>
#include <poll.h>

namespace vr {

namespace {

constexpr int longest_poll_ms = 3600000;

uint64_t start_mono_ms = 0, midnight_ms = 0;
uint64_t bytes_at_last_show = 0;   // what the frames had sent when the terminal last showed it
// Input was delivered by a pump since the last wait: the caller may not have looked at
// it yet (a mouse status pumps keys in too), so the next wait returns at once rather
// than sleep with a key waiting.
bool pumped = false;

// When the terminal's answers to the start's queries have changed what we know of it,
// the change is applied before the next frame: true then.
bool take_news() { return findings_take_news(mono_ms()); }

void present() {
    take_news();
    display_present();
}

uint64_t local_ms_since_midnight() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
            static_cast<uint64_t>(local.tm_sec)) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Ends the run by sig, once the terminal's answers still on their way have come (the
// start's, a pause's report), within the bounds leaving keeps: after our modes are gone
// the driver would echo them onto the shell's screen.
void end_for_signal(int sig) {
    const uint64_t now = mono_ms();
    int wait = probe_pending_wait_ms(now);
    if (shown_waiting(now)) wait = std::max(wait, probe_answer_wait_ms());
    if (wait > 0 && session_active()) input_drain(wait);
    end_by_signal(sig);
}

void service_signals() {
    if (const int sig = signals_ending()) end_for_signal(sig);
    const unsigned e = signals_take_events();
    if (e & signals_stop) handover_stop();
    if (e & signals_resumed) handover_take_back();
    if (e & signals_resized) display_resized();
    if (const int sig = signals_ending()) end_for_signal(sig);
}

// Blocks until input is delivered (true) or the clock reaches until (false), or, given
// still, until it says the wait is over (false). What the signal handlers recorded is
// dealt with first, each time round.
bool wait_for(uint64_t until, bool (*still)() = nullptr) {
    for (;;) {
        service_signals();
        if (take_news()) display_present();
        if (still != nullptr && !still()) return false;
        if (input_release_kept()) return true;
        if (input_expire()) return true;
        const uint64_t now = mono_ms();
        const uint64_t until_mono = until == no_deadline ? no_deadline : until - midnight_ms + start_mono_ms;
        if (until_mono != no_deadline && now >= until_mono) return false;
        const uint64_t wake = std::min({until_mono, input_deadline(), probe_deadline()});
        const int timeout = wake == no_deadline
                                ? -1
                                : static_cast<int>(std::min<uint64_t>(wake - std::min(wake, now), longest_poll_ms));
        pollfd fds[3] = {{session_input_fd(), POLLIN, 0}, {signals_event_fd(), POLLIN, 0},
                         {console_mouse_fd(), POLLIN, 0}};   // gpm's; elsewhere -1, which poll passes over
        const int n = poll(fds, 3, timeout);
        if (n <= 0) continue;
        if (fds[1].revents != 0) continue;   // a signal came: service it first
        const bool mouse = fds[2].revents != 0 && console_mouse_read();
        if (fds[0].revents != 0 && input_read()) return true;
        if (mouse) return true;
    }
}

// The monotonic clock's time as the PC's.
uint64_t local_of(uint64_t mono) { return mono - start_mono_ms + midnight_ms; }

constexpr int drain_poll_ms = 10;

bool still_unshown() { return shown_waiting(mono_ms()); }

// Until the terminal has shown what was sent (shown.h), reading input meanwhile: its
// answer to a report asked now, or else the driver's queue gone out.
void wait_until_shown() {
    if (!session_active()) return;
    const uint64_t sent = display_bytes_sent();
    const bool asked = shown_ask(sent - std::min(sent, bytes_at_last_show), mono_ms());
    while (still_unshown()) wait_for(local_of(shown_bound_ms()), still_unshown);
    if (!asked || !shown_answered()) {
        const uint64_t bound = mono_ms() + shown_drain_ms;
        while (shown_unsent() > 0 && mono_ms() < bound)
            wait_for(local_of(std::min(bound, mono_ms() + drain_poll_ms)));
    }
    bytes_at_last_show = display_bytes_sent();
}

}  // namespace

void loop_init() noexcept {
    start_mono_ms = mono_ms();
    midnight_ms = local_ms_since_midnight();
}

uint64_t loop_now_ms() noexcept { return midnight_ms + (mono_ms() - start_mono_ms); }

void loop_pump() noexcept {
    service_signals();
    pollfd fd{session_input_fd(), POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && fd.revents != 0) {
        if (input_read()) pumped = true;
        fd.revents = 0;
    }
    if (console_mouse_read()) pumped = true;
    if (input_expire()) pumped = true;
    take_news();
}

bool loop_wait(uint64_t until_ms) noexcept {
    present();
    if (pumped) {
        pumped = false;
        return true;
    }
    return wait_for(until_ms);
}

void loop_sleep(unsigned seconds) noexcept {
    present();
    wait_until_shown();
    const uint64_t until = loop_now_ms() + uint64_t{seconds} * 1000;
    while (loop_now_ms() < until) wait_for(until);
}

}  // namespace vr
