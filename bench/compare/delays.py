"""The delay table: each program's whole run over a far link, every byte held `delay`
each way: the program's output reaches the terminal that much later, and keys and the
terminal's answers reach the program that much later.

At each delay every program makes its whole run on a fresh pty, one at a time. The first
screen is ours' welcome screen and a peer's first box, the From: input box of its
whole-run script. Its time "whole" is that of the read after which the whole of it is on
the far screen (ours: the welcome window with its text, the shaded background and the
shadow); it is complete once output has then rested for the rest plus the link's round
trip (an answer to a query, and what the program does about it, takes that long to come
back), its bytes and time those up to the last read before the rest. A start whose first
frame had to be mended after the answers came is counted."""

import sys

from .keys import await_answer
from .link import Link
from .params import REST_S
from .process import Proc, RunFailed, screen_ready
from .replay import mends
from .screens import peer_input_box, welcome_screen_complete, welcome_text_shown
from .whole_run import whole_run, whole_run_setup


def first_screen(name):
    """What shows a program's first screen's text, what shows the whole of it, and its name."""
    if name == "ours":
        return welcome_text_shown, welcome_screen_complete, "the welcome screen"

    def box(s):
        return peer_input_box(s, "From:")
    return box, box, "the From: input box"


def first_paint(p, name, what, whole):
    """Figures of a first paint on p, live: when its text shows, when the whole of it
    shows, when it is complete and its bytes, and whether it was mended."""
    shows, _, _ = first_screen(name)
    shown_at = await_answer(p, p.t0, lambda: shows(p.screen), f"the text of {what}")
    whole_at = await_answer(p, p.t0, lambda: whole(p.screen), f"the whole of {what}")
    done_at = screen_ready(p, lambda: whole(p.screen), what, rest=REST_S + p.link.round_trip)
    reads = [d for at, d in p.chunks if at <= done_at]
    n = sum(map(len, reads))
    mended = mends(p.out, n, p.answered[0][0] if p.answered else None)
    return {"shows_ms": (shown_at - p.t0) * 1000, "whole_ms": (whole_at - p.t0) * 1000,
            "paint_ms": (done_at - p.t0) * 1000, "paint_bytes": n, "paint_reads": len(reads),
            "mend": mended}


def delay_run(label, name, binary, peer, delay_ms, env, tmp, raw_dir, notes):
    """One program's whole run over a link holding every byte delay_ms each way; its
    delay figures."""
    argv, where, answers = whole_run_setup(name, binary, peer, tmp)
    p = Proc(label, argv, env, where, raw_dir, link=Link(delay_ms / 1000)).start()
    try:
        _, whole, what = first_screen(name)
        r = first_paint(p, name, what, whole)
        run = whole_run(p, peer, answers, notes)
    finally:
        p.stop()
    r.update(run_bytes=run["bytes"], run_cpu_ms=p.cpu_ms,
             answered_ms=[(at - p.t0) * 1000 for at, _ in p.answered])
    return r


def delay_runs(run, which, binary, peers, delays_ms, env, tmp, raw_dir, notes):
    """One run of the delay table, run naming it ("run1-xterm"): for each program, the
    delay runs that did not fail, by delay; and how many failed, each said on stderr."""
    out = {name: {} for name in which}
    failed = 0
    for d in delays_ms:
        for name in which:
            label = f"{run}-{name}-delay{d}"
            try:
                out[name][d] = delay_run(label, name, binary, peers.get(name), d, env, tmp,
                                         raw_dir, notes)
            except RunFailed as e:
                failed += 1
                print(f"{label} failed: {e}", file=sys.stderr, flush=True)
    return out, failed
