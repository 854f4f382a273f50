"""The delay table: each program's start with the terminal's answers to queries held, as
over a far link whose round trip is that long.

At each delay every program makes its whole run on a fresh pty, one at a time. The first
screen is ours' welcome window and a peer's first box, the From: input box of its
whole-run script. Its time "shows" is that of the read after which its text is on the
screen; it is complete once the whole of it is there and output has rested (ours: the
welcome screen with the shaded background around the window), its bytes and time those
up to the last read before the rest."""

import sys

from .keys import await_answer
from .process import Proc, RunFailed, screen_ready
from .screens import peer_input_box, welcome_screen_complete, welcome_text_shown
from .whole_run import whole_run, whole_run_setup


def first_screen(name):
    """What shows a program's first screen and what completes it, and its name."""
    if name == "ours":
        return welcome_text_shown, welcome_screen_complete, "the welcome screen"

    def box(s):
        return peer_input_box(s, "From:")
    return box, box, "the From: input box"


def delay_run(label, name, binary, peer, delay_ms, env, tmp, raw_dir, notes):
    """One program's whole run with answers held delay_ms; its delay figures."""
    argv, where, answers = whole_run_setup(name, binary, peer, tmp)
    p = Proc(label, argv, env, where, raw_dir, answer_delay=delay_ms / 1000).start()
    try:
        shows, complete, what = first_screen(name)
        shown_at = await_answer(p, p.t0, lambda: shows(p.screen), f"the text of {what}")
        done_at = screen_ready(p, lambda: complete(p.screen), what)
        whole = whole_run(p, peer, answers, notes)
    finally:
        p.stop()
    reads = [d for at, d in p.chunks if at <= done_at]
    return {"shows_ms": (shown_at - p.t0) * 1000, "paint_ms": (done_at - p.t0) * 1000,
            "paint_bytes": sum(map(len, reads)), "paint_reads": len(reads),
            "run_bytes": whole["bytes"],
            "answered_ms": [(at - p.t0) * 1000 for at, _ in p.answered]}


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
