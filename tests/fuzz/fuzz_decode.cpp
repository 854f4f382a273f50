// The terminal input decoder on arbitrary bytes, read in arbitrary pieces at arbitrary
// times. What must hold:
// - every event is a real key code or a mouse event on a cell, and held bytes and an
//   open paste always have a deadline;
// - the events depend only on where a wait ran out (the Esc wait, or a paste's silence),
//   never on how the reads split the bytes: the same bytes decoded in one piece per wait
//   give the same events;
// - once the last wait has run out nothing is held (no sequence stays half read) and no
//   paste is open, and a lone ESC after all that is exactly the Esc key.
//
// Input: a flags byte (bit 0 UTF-8, bits 1-2 which key strings are taught: none, xterm's,
// the Linux console's, the odd set, bits 3-4 how many cursor position reports are
// expected), a byte for the Esc wait (times 40 ms), then pieces,
// each a length byte (low 6 bits), a time step byte (low 7 bits in ms, times 100 with
// bit 7) and that many bytes.
#include "screen/pc/term/decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using vr::term_event;

// Key strings as terminfo gives them for a few terminals, none a prefix of another as in
// every real description; and an odd set of strings that start longer ones, some of them
// the start of built-in sequences and of the paste markers.
constexpr struct { const char* seq; uint16_t code; } xterm_keys[] = {
    {"\x1bOA", 0x4800}, {"\x1bOB", 0x5000}, {"\x1bOD", 0x4B00}, {"\x1bOC", 0x4D00},
    {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00}, {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100},
    {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300}, {"\x1b[Z", 0x0F00}, {"\x1bOP", 0x3B00},
    {"\x1b[15~", 0x3F00}, {"\x1b[24~", 0x8600},
}, linux_keys[] = {
    {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00},
    {"\x1b[[A", 0x3B00}, {"\x1b[[E", 0x3F00}, {"\x1b[17~", 0x4000},
}, odd_keys[] = {
    {"\x1b#", 0x4700}, {"\x1b#1", 0x3B00}, {"\x1b#1;", 0x3C00}, {"\x1b[2", 0x5200},
    {"\x1b[20", 0x5300},
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "decoder: %s\n", what);
    std::abort();
}

void check_events(const std::vector<term_event>& events) {
    for (const term_event& e : events) {
        if (e.kind == term_event::key && e.code == 0) fail("a key event without a code");
        if (e.kind != term_event::key && (e.row < 0 || e.col < 0)) fail("a mouse event off the cells");
        if (e.kind == term_event::reply && e.code == vr::reply_colour && (e.button < 0 || e.button > 15))
            fail("a palette answer for no colour of the sixteen");
        if (e.kind == term_event::mouse_button && e.button != 0 && e.button != 1)
            fail("a button the PC mouse does not have");
    }
}

void check_held(const vr::key_decoder& d) {
    if (d.nheld > vr::key_decoder::hold_max) fail("more bytes held than there is room for");
    // Held bytes always have a deadline; so has a paste, which ends by silence.
    if ((d.nheld == 0 && !d.in_paste) != (vr::decoder_deadline(d) == ~uint64_t{0}))
        fail("held bytes and the deadline disagree");
}

bool same(const std::vector<term_event>& a, const std::vector<term_event>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const term_event &x = a[i], &y = b[i];
        if (x.kind != y.kind || x.code != y.code || x.button != y.button || x.down != y.down ||
            x.row != y.row || x.col != y.col || x.value != y.value)
            return false;
    }
    return true;
}

void init(vr::key_decoder& d, uint8_t flags, int delay) {
    vr::decoder_init(d, (flags & 1) != 0, delay);
    d.positions_expected = (flags >> 3) & 3;
    if ((flags & 6) == 2)
        for (const auto& k : xterm_keys) vr::decoder_add(d, k.seq, k.code);
    if ((flags & 6) == 4)
        for (const auto& k : linux_keys) vr::decoder_add(d, k.seq, k.code);
    if ((flags & 6) == 6)
        for (const auto& k : odd_keys) vr::decoder_add(d, k.seq, k.code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const int delay = data[1] * 40;
    vr::key_decoder d{}, whole{};    // read in pieces; read in one piece per wait
    init(d, flags, delay);
    init(whole, flags, delay);
    std::vector<term_event> got, want;
    std::vector<unsigned char> segment;   // bytes since the last wait ran out
    const auto end_segment = [&] {
        vr::decoder_feed(whole, segment.data(), segment.size(), 0, want);
        vr::decoder_timeout(whole, vr::decoder_deadline(whole), want);
        segment.clear();
    };

    uint64_t now = 1000;
    for (std::size_t at = 2; at + 2 <= size;) {
        const std::size_t len = data[at] & 0x3F;
        const uint64_t step = uint64_t{data[at + 1] & 0x7Fu} * ((data[at + 1] & 0x80) ? 100 : 1);
        at += 2;
        const std::size_t n = len < size - at ? len : size - at;
        now += step;
        // The back end wakes at the deadline when nothing came sooner; before it, a
        // timeout changes nothing.
        const uint64_t due = vr::decoder_deadline(d);
        if (due != ~uint64_t{0} && due > now) {
            const std::size_t before = got.size(), held = d.nheld;
            vr::decoder_timeout(d, now, got);
            if (got.size() != before || d.nheld != held) fail("a timeout before the deadline acted");
        }
        if (due <= now) {
            vr::decoder_timeout(d, due, got);
            if (d.nheld != 0) fail("bytes still held after their wait ran out");
            end_segment();
        }
        vr::decoder_feed(d, data + at, n, now, got);
        segment.insert(segment.end(), data + at, data + at + n);
        at += n;
        check_held(d);
    }
    vr::decoder_timeout(d, vr::decoder_deadline(d), got);
    if (d.nheld != 0) fail("bytes still held after the last wait ran out");
    end_segment();
    check_events(got);
    if (!same(got, want)) fail("the events depend on how the reads split the bytes");
    if (d.in_paste != whole.in_paste) fail("being in a paste depends on how the reads split");

    // A paste's silence is a wait like the others: none is open after the last.
    if (d.in_paste) fail("a paste still open after the last wait ran out");

    // Whatever came before, a lone ESC is Esc once its wait runs out.
    std::vector<term_event> esc;
    const unsigned char lone = 0x1B;
    vr::decoder_feed(d, &lone, 1, now + 1, esc);
    if (!esc.empty()) fail("a lone ESC gave an event before its wait ran out");
    vr::decoder_timeout(d, vr::decoder_deadline(d), esc);
    if (esc.size() != 1 || esc[0].kind != term_event::key || esc[0].code != 0x011B)
        fail("a lone ESC is not exactly Esc");
    if (d.nheld != 0) fail("a lone ESC stayed held");
    return 0;
}
