/*
 * Plays the machine from memory: tests queue batches of events in script, and the pump, wait and
 * sleep functions feed them to the program as the virtual clock reaches them. The back end's
 * functions share one state, which tests read and change through vpc(), hooks included. vpc_start
 * comes first, as it resets script and state and selects this back end.
 */
#include "screen/pc/virt/virt.h"

#include "screen/pc/scancodes.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unistd.h>

namespace vr {

namespace {

struct batch {
    std::vector<vpc_event> events;
    unsigned after_ms;
};

vpc_state state;
std::deque<batch> script;
uint64_t last_delivery_ms = 0;

constexpr int starved_limit = 1000;
constexpr uint64_t no_deadline = ~uint64_t{0};

// A letter with Caps Lock on comes in the other case; its scan code is the key's.
uint16_t as_typed(uint16_t code) {
    // The low byte is the character, so flipping bit 20h leaves the scan code alone: 1E61h (a)
    // becomes 1E41h (A). Caps Lock counts as it stands at delivery, not at scripting.
    const int ch = code & 0xFF;
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (!state.caps_lock || !letter) return code;
    return static_cast<uint16_t>(code ^ 0x20);
}

void feed(const vpc_event& e) {
    switch (e.kind) {
    case vpc_event::key: pc_key_push(as_typed(e.code)); break;
    case vpc_event::move: pc_mouse_feed_motion(e.row, e.col); break;
    case vpc_event::press: pc_mouse_feed_button(e.button, true, e.row, e.col); break;
    case vpc_event::release: pc_mouse_feed_button(e.button, false, e.row, e.col); break;
    }
}

void deliver_front() {
    for (const vpc_event& e : script.front().events) feed(e);
    script.pop_front();
    // The next delay runs from the actual delivery, not from the due time: in a 2000 ms sleep over
    // two batches of 500 ms each, the first arrives at the end and the second is due 500 ms later.
    last_delivery_ms = state.clock_ms;
}

uint64_t front_due() { return last_delivery_ms + script.front().after_ms; }

void virt_pump() noexcept {
    // A front batch without a delay is left for virt_wait, and holds back the timed ones behind
    // it, so the script stays in order.
    while (!script.empty() && script.front().after_ms > 0 && front_due() <= state.clock_ms)
        deliver_front();
}

bool virt_wait(uint64_t until_ms) noexcept {
    ++state.presents;
    if (until_ms == no_deadline && state.on_wait) state.on_wait();
    if (until_ms != no_deadline && state.on_tick_wait) state.on_tick_wait();
    virt_pump();
    if (!script.empty()) {
        const uint64_t due = script.front().after_ms == 0 ? state.clock_ms : front_due();
        // With the clock at 1000 and until_ms 1055, a batch due at 1040 sets the clock to 1040 and
        // is delivered; one due at 1100 stays queued and the clock goes to 1055. no_deadline lets
        // any due time pass.
        if (due <= until_ms) {
            if (due > state.clock_ms) state.clock_ms = due;
            deliver_front();
            return true;
        }
    }
    if (until_ms != no_deadline) {
        if (until_ms > state.clock_ms) state.clock_ms = until_ms;
        return false;
    }
    if (++state.starved > starved_limit) {
        std::fprintf(stderr, "virtual PC: the program still waits for input after %d "
                             "answers to an empty script\n", starved_limit);
        std::abort();
    }
    pc_key_push(0x011B);
    return true;
}

uint64_t virt_now_ms() noexcept { return state.clock_ms; }
void virt_present() noexcept { ++state.presents; }

void virt_sleep(unsigned seconds) noexcept {
    ++state.presents;
    if (state.on_sleep) state.on_sleep();
    state.sleeps += seconds;
    state.clock_ms += uint64_t{seconds} * 1000;
    virt_pump();
}

int virt_spawn(const char* name, const char* const* argv, int lookup) noexcept {
    vpc_spawn_record rec{name, lookup, {}, {}, !state.console_cleared,
                         std::vector<uint16_t>(pc_vram, pc_vram + pc_cells)};
    for (const char* const* a = argv; *a != nullptr; ++a) rec.argv.emplace_back(*a);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) rec.cwd = cwd;
    // Recorded before on_spawn runs, so the screen copy shows the cells as they were before the
    // hook draws on them.
    state.spawns.push_back(std::move(rec));
    return state.on_spawn ? state.on_spawn(state.spawns.back()) : state.spawn_result;
}

void virt_console_clear() noexcept { state.console_cleared = true; }
void virt_exit(int code) noexcept { state.exit_code = code; }

void virt_stdoutch(int ch) noexcept {
    if (ch == 7)
        ++state.bells;
    else
        state.stdout_text += static_cast<char>(ch);
}

int virt_osmajor() noexcept { return state.osmajor; }
bool virt_mouse_vector() noexcept { return state.mouse_vector; }
bool virt_mouse_reset() noexcept { return state.mouse_present; }
void virt_capslock_off() noexcept { state.caps_lock = false; }
bool virt_draws_pointer() noexcept { return state.draws_pointer; }

constexpr pc_backend virt_backend = {
    virt_pump,  virt_wait,     virt_now_ms,       virt_present,  virt_sleep,
    virt_spawn, virt_console_clear, virt_exit,    virt_stdoutch, virt_osmajor,
    virt_mouse_vector, virt_mouse_reset, virt_capslock_off, virt_draws_pointer,
};

}  // namespace

void vpc_start() noexcept {
    // This drops the hooks too, so a test sets them after vpc_start.
    state = vpc_state{};
    state.clock_ms = 8ull * 3600 * 1000;   // eight in the morning
    state.osmajor = 6;
    state.mouse_vector = true;
    state.mouse_present = true;
    state.exit_code = -1;
    script.clear();
    last_delivery_ms = state.clock_ms;
    pc_use(&virt_backend);
}

vpc_state& vpc() noexcept { return state; }

void vpc_now(std::initializer_list<vpc_event> events) {
    for (const vpc_event& e : events) feed(e);
}

void vpc_script(std::initializer_list<vpc_event> events, unsigned after_ms) {
    vpc_script(std::vector<vpc_event>(events), after_ms);
}

void vpc_script(const std::vector<vpc_event>& events, unsigned after_ms) {
    // An empty queue has no earlier batch to count from, so the delay starts now; otherwise it
    // starts when the batch ahead is delivered.
    if (script.empty()) last_delivery_ms = state.clock_ms;
    script.push_back({events, after_ms});
}

void vpc_type(const char* text) {
    // Each character is its own batch without delay, so one wait for input takes one character.
    for (; *text != '\0'; ++text)
        vpc_script({vkey(bios_code_for_ascii(static_cast<unsigned char>(*text)))});
}

std::size_t vpc_pending() noexcept { return script.size(); }

}  // namespace vr
