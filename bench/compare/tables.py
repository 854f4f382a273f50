"""Printing: the tables of medians over the runs, and each run's details (-v)."""

import statistics

from .figures import Tally


def cell(values, fmt):
    """'median (min-max)' over the runs; n/a where no run had the figure. fmt is a format
    string or a function."""
    if isinstance(fmt, Tally):
        return fmt.text(values), None
    vals = [v for v in values if v is not None]
    if not vals:
        return "n/a", None
    show = fmt if callable(fmt) else fmt.format
    med = statistics.median(vals)
    lo, hi = min(vals), max(vals)
    text = show(med) if lo == hi else f"{show(med)} ({show(lo)}\u2013{show(hi)})"
    return text, med


def ratio(ours, peers):
    peers = [v for v in peers if v is not None]
    if ours is None or not peers:
        return "n/a"
    best = min(peers)
    if best == 0:
        return "=" if ours == 0 else "inf"
    q = ours / best
    return f"{q:.2f}" if q >= 0.1 else f"{q:.2g}"


def print_table(per_prog, which, table):
    head = ["figure", "unit"] + list(which) + (
        ["ours \u00f7 best peer"] if "ours" in which and len(which) > 1 else [])
    rows = []
    for key, label, unit, fmt in table:
        texts, meds = [], {}
        for name in which:
            t, med = cell([f.get(key) for f in per_prog[name]], fmt)
            texts.append(t)
            meds[name] = med
        row = [label, unit] + texts
        if len(head) > len(row) and isinstance(fmt, Tally):
            row.append("")
        elif len(head) > len(row):
            row.append(ratio(meds["ours"], [meds[n] for n in which if n != "ours"]))
        rows.append(row)
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]

    def line(r):
        return "  ".join(c.ljust(w) if i < 2 else c.rjust(w)
                         for i, (c, w) in enumerate(zip(r, widths))).rstrip()
    print(line(head))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))


def print_detail(run, name, r):
    def keys(ks):
        return "/".join(str(k["bytes"]) for k in ks)

    def lat(ks):
        return "/".join(f"{k['last_ms']:.2f}" for k in ks)
    out = [f"{run} {name}:"]
    if "paint" in r:
        p = r["paint"]
        out.append(f"  paint {p['ms']:.2f} ms (first byte at {p['first_ms']:.2f} ms),"
                   f" {p['bytes']} B in {p['reads']} read(s){mend_text(p.get('mend'))}")
    if "down" in r:
        out.append(f"  Down {keys(r['down'])} B (last byte at {lat(r['down'])} ms);"
                   f" Up {keys(r['up'])} B (at {lat(r['up'])} ms)")
    if "typed" in r:
        out.append(f"  keys {keys(r['typed'])} B; Backspace {keys(r['erased'])} B;"
                   f" paste {r['pasted']['bytes']} B, last byte at {r['pasted']['last_ms']:.2f} ms")
    if "esc" in r:
        e = r["esc"]
        out.append(f"  Esc answered at {e['ms']:.2f} ms, {e['bytes_to']} B up to then")
    if "click" in r:
        c = r["click"]
        if c is None:
            out.append("  click: no mouse reports asked for")
        elif c["clicks"] == 1:
            out.append(f"  click: {c['press_bytes']} B between press and release, answered"
                       f" {c['ms']:.2f} ms after the release")
        else:
            out.append(f"  click on the item: {c['press_bytes']} B between press and release,"
                       f" {c['first_bytes']} B in all, done {c['first_ms']:.2f} ms after the"
                       f" release (bar then on {c['bar_after_first']!r}); click on OK answered"
                       f" {c['second_ms']:.2f} ms after its release; result {c.get('result')!r}")
    for kind in ("list", "line", "yesno"):
        v = r.get("idle_" + kind)
        if v:
            ns = "-" if v["ns"] is None else f"{v['ns'] / 1e3:.0f} \u00b5s"
            out.append(f"  idle at {kind}: {v['cpu_pct']:.2f} % over {v['span']:.2f} s,"
                       f" {v['wakeups']:.2f} wake-ups/s, on CPU {ns}, {v['bytes']} B written,"
                       f" asleep in {v['wchan']}")
    if "repaint" in r:
        v = r["repaint"]
        out.append(f"  after the editor: {v['handback_bytes']} B from Enter to the take-back,"
                   f" then {v['bytes']} B in {v['ms']:.2f} ms to the screen complete")
    if "whole" in r:
        w = r["whole"]
        out.append(f"  whole run: first prompt after {w['first']['bytes']} B and"
                   f" {w['first']['ms']:.1f} ms; {w['bytes']} B to the exit at"
                   f" {w['ms'] / 1000:.2f} s, {w['busy_ms'] / 1000:.2f} s of it answering;"
                   f" CPU {ms(w.get('cpu_ms'))} with its children, {ms(w.get('own_cpu_ms'))}"
                   " its own")
    for h in r.get("hwm", []):
        be = "-" if h["before_exit_ms"] is None else f"{h['before_exit_ms']:.1f} ms"
        out.append(f"  {h['label']}: VmHWM {h['kib']} KiB read {be} before exit,"
                   f" exit status {h['exit']}")
    print("\n".join(out), flush=True)


def ms(v):
    return "-" if v is None else f"{v:.1f} ms"


def mend_text(m):
    if m is None:
        return ""
    return (f"; after the answers {m['bytes_after']} B, {m['cells']} cell(s) of the first"
            " frame drawn again")


def print_delay_detail(run, name, by_delay):
    out = [f"{run} {name}, every byte held:"]
    for d, r in by_delay.items():
        answered = "/".join(f"{t:.1f}" for t in r["answered_ms"])
        out.append(f"  {d} ms each way: text shown at {r['shows_ms']:.2f} ms, whole at"
                   f" {r['whole_ms']:.2f} ms, complete at {r['paint_ms']:.2f} ms after"
                   f" {r['paint_bytes']} B in {r['paint_reads']} read(s){mend_text(r['mend'])};"
                   f" whole run {r['run_bytes']} B, CPU {ms(r['run_cpu_ms'])}; "
                   + (f"answers reached it at {answered} ms" if answered else "no query asked"))
    print("\n".join(out), flush=True)


def print_slow_line_detail(run, r):
    def at(key):
        v = r.get(key)
        return "-" if v is None else f"{v:.3f} s"
    print(f"{run} ours on the slow line: welcome whole at {at('welcome_at_s')}, stands"
          f" {at('welcome_s')}; command line up at {at('command_at_s')}, stands"
          f" {at('command_s')}; farewell up at {at('farewell_at_s')}, stands"
          f" {at('farewell_s')}; whole run {r['run_bytes']} B in {r['run_s']:.2f} s,"
          f" CPU {ms(r.get('run_cpu_ms'))}", flush=True)


def print_real_detail(run, name, r):
    out = [f"{run} ours in a real {name}: first paint {r['paint_bytes']} B in"
           f" {r['paint_reads']} read(s), complete at {r['paint_ms']:.1f} ms"
           f"{mend_text(r.get('mend'))}; shade repeated: {'yes' if r['shade_repeated'] else 'no'};"
           f" whole run {r['run_bytes']} B in {r['run_s']:.2f} s, CPU {ms(r.get('run_cpu_ms'))}",
           f"  the terminal's answers at start: {r['answers_at_start']!r}"]
    for case, (real, emulated) in r["rep_cases"].items():
        if real != emulated:
            out.append(f"  repeat case {case!r}: the terminal put the cursor at {real},"
                       f" the emulated one at {emulated}")
    print("\n".join(out), flush=True)
