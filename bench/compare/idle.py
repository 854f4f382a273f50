"""Idle figures: CPU share and wake-ups per second of programs waiting at a prompt."""

import time

from .params import CLK_TCK, IDLE_S
from .process import RunFailed, pump, wait_rest
from .procfs import context_switches, cpu_ticks, on_cpu_ns, wait_channel


def idle_sample(p):
    return {"t": time.monotonic(), "ticks": cpu_ticks(p.pid), "switches": context_switches(p.pid),
            "ns": on_cpu_ns(p.pid), "wchan": wait_channel(p.pid), "bytes": p.nbytes}


def idle_window(procs):
    """One IDLE_S window over every proc in procs at once, each at rest at its prompt.
    While they all wait none of them runs, so they cannot disturb each other's figures."""
    wait_rest(procs)
    pump(0.0)
    w0 = {p: idle_sample(p) for p in procs}
    end = time.monotonic() + IDLE_S
    while time.monotonic() < end:
        pump(min(0.050, max(0.0, end - time.monotonic())))
    w1 = {p: idle_sample(p) for p in procs}
    out = {}
    for p in procs:
        a, b = w0[p], w1[p]
        if a["ticks"] is None or b["ticks"] is None or b["switches"] is None:
            raise RunFailed(f"{p.label}: ended during its idle window\n" + p.describe())
        span = b["t"] - a["t"]
        out[p] = {"cpu_pct": (b["ticks"] - a["ticks"]) / CLK_TCK / span * 100.0,
                  "wakeups": (b["switches"] - a["switches"]) / span,
                  "ns": None if a["ns"] is None or b["ns"] is None else b["ns"] - a["ns"],
                  "bytes": b["bytes"] - a["bytes"], "wchan": b["wchan"], "span": span}
    return out

