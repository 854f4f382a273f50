"""Our whole run on a slow line: every byte both ways paced at the line's rate (9,600 baud
is 960 bytes a second), the program's output, keys and the terminal's answers alike.

What a sysop there sees of the timed pauses: how long the welcome screen stands whole
(from the arrival of the byte that completes it to the next byte that changes a cell),
and how long the command line and the farewell stand (from the last change of the output
that put them up, the changes coming less than a rest apart, to the next change). Found
to the byte afterwards, on a replay of what reached the terminal."""

from .link import Link
from .params import BITS_PER_BYTE, REST_S
from .process import Proc
from .replay import Recording, stands
from .screens import command_line_shown, farewell_shown, welcome_screen_complete
from .whole_run import whole_run, whole_run_setup

PAUSES = (
    # key, what stands, how it is told, settled (the last change of its output) or not
    ("welcome", "the whole welcome screen", welcome_screen_complete, False),
    ("command", "the command line", command_line_shown, True),
    ("farewell", "the farewell", farewell_shown, True),
)


def slow_line_run(label, binary, baud, env, tmp, raw_dir, notes):
    """Our whole run with every byte at baud / BITS_PER_BYTE bytes a second each way."""
    link = Link(0.0, baud / BITS_PER_BYTE)
    argv, where, _ = whole_run_setup("ours", binary, None, tmp)
    p = Proc(label, argv, env, where, raw_dir, link=link).start()
    try:
        run = whole_run(p, None, None, notes)
    finally:
        p.stop()
    rec = Recording(p.chunks, link.gap)
    end = p.chunks[-1][0] if p.chunks else None
    out = {"run_bytes": run["bytes"], "run_s": run["ms"] / 1000, "run_cpu_ms": p.cpu_ms}
    for key, what, cond, settled in PAUSES:
        got = stands(rec, cond, REST_S if settled else None, end)
        if got is None:
            notes.append(f"{label}: {what} never showed whole on the terminal")
            continue
        whole_at, stood, to_end = got
        out[f"{key}_at_s"] = whole_at - p.t0
        out[f"{key}_s"] = stood
        if to_end:
            notes.append(f"{label}: nothing changed {what} before the end of the run")
    return out
