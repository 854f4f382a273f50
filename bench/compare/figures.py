"""The figures: what each table row shows, taken from one program's results of one run.

A row is (key, label, unit, format). figures() turns a run's results into the keys of the
main and the slow-link tables, delay_figures() a delay run's into the keys of the delay
table, the slow line's and the real terminals' results are their keys already; a new
figure is a key filled in here and a row below. A format is a format string, a function,
or a Tally, whose cell counts runs rather than giving a median."""

import math

from .params import BAUDS, BITS_PER_BYTE

DEARER = 1.25       # a first paint this many times the least of the runs' is counted


def mean(xs):
    return sum(xs) / len(xs) if xs else None


class Tally:
    """A cell that counts the runs where a figure is true: "k of n"."""

    def count(self, values):
        return sum(1 for v in values if v)

    def text(self, values):
        vals = [v for v in values if v is not None]
        if not vals:
            return "n/a"
        return f"{self.count(vals)} of {len(vals)}"


class Dearer(Tally):
    """Counts the runs whose figure is DEARER times the least of the runs' or more."""

    def count(self, values):
        least = min(values)
        return sum(1 for v in values if v >= least * DEARER and v > least)


def mended(paint):
    """1 when a first paint drew cells of its first frame again after the answers came,
    0 when not, None when the start asked nothing."""
    m = paint.get("mend")
    return None if m is None else int(m["cells"] > 0)


def figures(r, echo_ms):
    """The table's figures of one program in one run."""
    f = {}
    if "paint" in r:
        f["paint_ms"] = r["paint"]["ms"]
        f["paint_bytes"] = r["paint"]["bytes"]
        f["paint_ratio"] = r["paint"]["ms"] / echo_ms
        f["paint_mended"] = mended(r["paint"])
    for key, name in (("down", "down_bytes"), ("up", "up_bytes"), ("typed", "key_bytes"),
                      ("erased", "bs_bytes")):
        if key in r:
            f[name] = mean([k["bytes"] for k in r[key]])
    if "pasted" in r:
        f["paste_bytes"] = r["pasted"]["bytes"]
    if "esc" in r:
        f["esc_ms"] = r["esc"]["ms"]
    if "click" in r:
        f["click_ms"] = None if r["click"] is None else r["click"]["ms"]
    for kind in ("line", "list", "yesno"):
        v = r.get("idle_" + kind)
        if v:
            f[f"idle_{kind}_cpu"] = v["cpu_pct"]
            f[f"idle_{kind}_wake"] = v["wakeups"]
    kib = [h["kib"] for h in r.get("hwm", []) if h["kib"] is not None]
    if kib:
        f["hwm_kib"] = max(kib)
    if "repaint" in r:
        f["repaint_bytes"] = r["repaint"]["bytes"]
        f["repaint_ms"] = r["repaint"]["ms"]
    if "whole" in r:
        w = r["whole"]
        f["first_prompt_bytes"] = w["first"]["bytes"]
        f["first_prompt_ms"] = w["first"]["ms"]
        f["run_bytes"] = w["bytes"]
        f["run_s"] = w["ms"] / 1000
        f["run_busy_s"] = w["busy_ms"] / 1000
        f["run_cpu_ms"] = w.get("cpu_ms")
    for src, _, unit in SLOW_LINK_OF:
        if f.get(src) is not None:
            for baud in BAUDS:
                f[f"link{baud}_{src}"] = f[src] * BITS_PER_BYTE / baud * (
                    1000 if unit == "ms" else 1)
    return f


def three_figures(v):
    """A time to three significant figures, without an exponent."""
    if v == 0:
        return "0"
    return f"{v:.{max(0, 2 - math.floor(math.log10(abs(v))))}f}"


ROWS_OF_TABLE = [
    # key, label, unit, format
    ("paint_ms", "first paint: time to complete", "ms", "{:.1f}"),
    ("paint_bytes", "first paint: bytes", "B", "{:.0f}"),
    ("paint_ratio", "first paint: time / echo's first byte", "x", "{:.1f}"),
    ("paint_mended", "first paint: starts mended after the answers", "runs", Tally()),
    ("paint_bytes", f"first paint: starts dearer than the least by {DEARER - 1:.0%}",
     "runs", Dearer()),
    ("first_prompt_bytes", "first prompt: bytes until ready", "B", "{:.0f}"),
    ("first_prompt_ms", "first prompt: time until ready", "ms", "{:.0f}"),
    ("down_bytes", "pick list: bytes per Down", "B", "{:.0f}"),
    ("up_bytes", "pick list: bytes per Up", "B", "{:.0f}"),
    ("key_bytes", "line: bytes per printable key", "B", "{:.0f}"),
    ("bs_bytes", "line: bytes per Backspace", "B", "{:.0f}"),
    ("paste_bytes", "line: bytes for a 20-char paste", "B", "{:.0f}"),
    ("esc_ms", "Esc: time to answer", "ms", "{:.1f}"),
    ("click_ms", "mouse click: time to answer", "ms", "{:.2f}"),
    ("repaint_bytes", "after the editor: bytes to complete", "B", "{:.0f}"),
    ("repaint_ms", "after the editor: time to complete", "ms", "{:.2f}"),
    ("run_bytes", "whole run: bytes, start to exit", "B", "{:.0f}"),
    ("run_s", "whole run: time, start to exit", "s", "{:.2f}"),
    ("run_busy_s", "whole run: time less the waits between keys", "s", "{:.2f}"),
    ("run_cpu_ms", "whole run: CPU time (utime+stime)", "ms", "{:.0f}"),
    ("idle_line_cpu", "idle at a line: CPU", "%core", "{:.2f}"),
    ("idle_line_wake", "idle at a line: wake-ups", "/s", "{:.1f}"),
    ("idle_list_cpu", "idle at a pick list: CPU", "%core", "{:.2f}"),
    ("idle_list_wake", "idle at a pick list: wake-ups", "/s", "{:.1f}"),
    ("idle_yesno_cpu", "idle at yes/no: CPU", "%core", "{:.2f}"),
    ("idle_yesno_wake", "idle at yes/no: wake-ups", "/s", "{:.1f}"),
    ("hwm_kib", "peak resident memory (VmHWM)", "KiB", "{:.0f}"),
]

SLOW_LINK_OF = [
    # the byte count, what it is, the unit its time is shown in
    ("paint_bytes", "first paint", "ms"),
    ("first_prompt_bytes", "first prompt", "ms"),
    ("key_bytes", "a printable key at a line", "ms"),
    ("down_bytes", "a bar move (Down)", "ms"),
    ("run_bytes", "a whole run", "s"),
]
SLOW_LINK_ROWS = [(f"link{baud}_{src}", f"{what} at {baud:,} baud", unit, three_figures)
                  for src, what, unit in SLOW_LINK_OF for baud in BAUDS]


DELAY_FIGURES = [
    # the key of a delay run's result, label, unit, format
    ("whole_ms", "whole first screen shown", "ms", "{:.1f}"),
    ("paint_ms", "first paint: time to complete", "ms", "{:.1f}"),
    ("paint_bytes", "first paint: bytes", "B", "{:.0f}"),
    ("paint_mended", "first paint: starts mended", "runs", Tally()),
    ("paint_bytes", f"first paint: dearer by {DEARER - 1:.0%}", "runs", Dearer()),
    ("run_bytes", "whole run: bytes, start to exit", "B", "{:.0f}"),
]


def delay_rows(delays_ms):
    """The delay table's rows: each figure at each delay, in ms each way."""
    return [(f"delay{d}_{key}", f"{label}, {d} ms each way", unit, fmt)
            for d in delays_ms for key, label, unit, fmt in DELAY_FIGURES]


def delay_figures(by_delay):
    """The delay table's figures of one program in one run; by_delay maps each delay in
    ms to that delay run's result."""
    out = {}
    for d, r in by_delay.items():
        for key in ("whole_ms", "paint_ms", "paint_bytes", "run_bytes"):
            out[f"delay{d}_{key}"] = r[key]
        out[f"delay{d}_paint_mended"] = mended(r)
    return out


SLOW_LINE_ROWS = [
    # the key of a slow line run's result, label, unit, format
    ("welcome_at_s", "whole welcome screen shown, from the start", "s", "{:.2f}"),
    ("welcome_s", "the welcome stands whole", "s", "{:.2f}"),
    ("command_s", "the command line stands", "s", "{:.2f}"),
    ("farewell_s", "the farewell stands whole", "s", "{:.2f}"),
    ("run_bytes", "whole run: bytes, start to exit", "B", "{:.0f}"),
    ("run_s", "whole run: time, start to exit", "s", "{:.2f}"),
]

REAL_ROWS = [
    # the key of a real terminal's run, label, unit, format
    ("paint_bytes", "first paint: bytes (to the welcome screen complete)", "B", "{:.0f}"),
    ("paint_ms", "first paint: time to complete", "ms", "{:.1f}"),
    ("shade_repeated", "first paint: the shade went out repeated", "runs", Tally()),
    ("paint_mended", "first paint: starts mended after the answers", "runs", Tally()),
    ("run_bytes", "whole run: bytes, start to exit", "B", "{:.0f}"),
    ("run_s", "whole run: time, start to exit", "s", "{:.2f}"),
    ("run_cpu_ms", "whole run: CPU time (utime+stime)", "ms", "{:.0f}"),
    ("rep_agrees", "repeat cases the emulated terminal answers alike", "runs", Tally()),
]
