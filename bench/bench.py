#!/usr/bin/env python3
"""Measures what veririre costs while it shows its background screen.

Each run starts the program on a fresh 80x25 pseudo-terminal, reads everything it
writes, and measures:

  * the full paint: bytes written from the start until the 2000th light-shade cell
    has gone out, and the time that took;
  * the pause: CPU share, wake-ups and bytes written in a 1.5 s window that starts
    200 ms after the paint and so lies inside the program's 2 s wait;
  * the peak resident memory (VmHWM), read as late as the run allows.

It prints the median and the range over the runs. Nothing is judged: the figures
are for reading.
"""

import argparse
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
SHADE = "\u2591".encode("utf-8")       # light shade, as the terminal receives it
CELLS = ROWS * COLS

QUIET_S = 0.300          # no paint seen to completion: the burst ends when output rests this long
WINDOW_DELAY_S = 0.200   # from the paint's end to the idle window's start
WINDOW_S = 1.500         # the idle window; 0.2 + 1.5 leaves 0.3 s of the 2 s wait spare
HWM_EVERY_S = 0.020      # how often the peak memory is read while the run goes on
PAINT_LIMIT_S = 5.0      # a run that has painted nothing by then is given up
RUN_LIMIT_S = 15.0       # and one that has not ended by then
STAND_IN_SLEEP = "0.3"   # the stand-in poster's sleep: time to read the memory figure
# The run is ended by Ctrl-C once the window has closed (the program then dies of SIGINT);
# a program that gets to the poster on its own ends with 0.
EXPECTED_EXIT = (0, -signal.SIGINT)

CLK_TCK = os.sysconf("SC_CLK_TCK")


class RunFailed(Exception):
    pass


def repo_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- /proc ------------------------------------------------------------------------------

def cpu_ticks(pid):
    """utime + stime of the whole process, in clock ticks; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read().decode("ascii", "replace")
    except OSError:
        return None
    # The command name may hold spaces and parentheses: the fields start after the last ')'.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])     # fields 14 and 15 of the full line


def status_fields(path):
    out = {}
    try:
        with open(path, "rb") as f:
            for line in f.read().decode("ascii", "replace").splitlines():
                key, _, value = line.partition(":")
                out[key] = value.strip()
    except OSError:
        return None
    return out


def context_switches(pid):
    """Voluntary + involuntary switches summed over the threads; None once gone."""
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    total = 0
    for tid in tids:
        st = status_fields(f"/proc/{pid}/task/{tid}/status")
        if st is None:
            continue
        total += int(st.get("voluntary_ctxt_switches", 0))
        total += int(st.get("nonvoluntary_ctxt_switches", 0))
    return total, len(tids)


def on_cpu_ns(pid):
    """Time on the CPU in nanoseconds (finer than clock ticks); None if not offered."""
    try:
        with open(f"/proc/{pid}/schedstat", "rb") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def peak_rss_kib(pid):
    """VmHWM in KiB; None once the process has let go of its memory (a zombie has none)."""
    st = status_fields(f"/proc/{pid}/status")
    if st is None or "VmHWM" not in st:
        return None
    return int(st["VmHWM"].split()[0])


def wait_channel(pid):
    """Where in the kernel the process sleeps ("0" or "" when it runs)."""
    try:
        with open(f"/proc/{pid}/wchan", "rb") as f:
            return f.read().decode("ascii", "replace") or "-"
    except OSError:
        return "?"


def sample(pid):
    now = time.monotonic()
    cs = context_switches(pid)
    return {
        "t": now,
        "wchan": wait_channel(pid),
        "ticks": cpu_ticks(pid),
        "switches": None if cs is None else cs[0],
        "threads": None if cs is None else cs[1],
        "ns": on_cpu_ns(pid),
    }


# ---- One run ----------------------------------------------------------------------------

def child_env(stand_in_dir):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LINES", "COLUMNS", "LANGUAGE")}
    # LINES and COLUMNS would override the size the terminal reports.
    env["TERM"] = "xterm-256color"
    env["LANG"] = "C.UTF-8"
    env["PATH"] = stand_in_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def write_stand_in(directory):
    path = os.path.join(directory, "varn")
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nsleep {STAND_IN_SLEEP}\nexit 0\n")
    os.chmod(path, 0o755)


def take_terminal():
    # Runs in the child between fork and exec, with the slave already on 0, 1 and 2.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def nth_end(buf, needle, n):
    """Offset just past the n-th occurrence of needle in buf."""
    pos = -1
    for _ in range(n):
        pos = buf.find(needle, pos + 1)
    return pos + len(needle)


def stop(proc):
    """Ends the program and anything it started (its own session and group), and reaps it."""
    if proc is None or proc.returncode is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    except PermissionError:
        proc.kill()
    proc.wait()


def one_run(binary, workdir, env):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    proc = None
    try:
        t0 = time.monotonic()
        try:
            proc = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave,
                                    cwd=workdir, env=env, preexec_fn=take_terminal)
        except OSError as e:
            raise RunFailed(f"cannot start {binary}: {e.strerror}") from e
        os.close(slave)
        slave = -1
        pid = proc.pid

        chunks = []              # (time, bytes) as read from the master
        out = bytearray()
        paint_t = None           # when the screen was complete
        paint_bytes = None
        paint_how = None
        win_start_at = None
        w0 = w1 = None           # samples at the window's ends
        hwm = None
        hwm_t = None
        next_hwm = t0
        master_open = True
        exited_t = None
        interrupted = False

        while True:
            now = time.monotonic()

            if now >= next_hwm and proc.returncode is None:
                v = peak_rss_kib(pid)
                if v is not None:
                    hwm, hwm_t = v, time.monotonic()
                next_hwm = now + HWM_EVERY_S

            if paint_t is None and chunks and SHADE in out and now - chunks[-1][0] >= QUIET_S:
                # The whole screen never went out as light shade: take the burst as the paint.
                paint_t, paint_bytes, paint_how = chunks[-1][0], len(out), "quiet"
            if paint_t is not None and win_start_at is None:
                # Seen only after a quiet spell, the paint's end may be older than the delay.
                win_start_at = max(paint_t + WINDOW_DELAY_S, now)
            if win_start_at is not None and w0 is None and now >= win_start_at:
                w0 = sample(pid)
            if w0 is not None and w1 is None and now >= w0["t"] + WINDOW_S:
                w1 = sample(pid)
            if w1 is not None and not interrupted and proc.returncode is None:
                # After its welcome the program waits for a name: Ctrl-C ends it at once.
                os.write(master, b"\x03")
                interrupted = True

            if paint_t is None and now - t0 > PAINT_LIMIT_S:
                raise RunFailed(f"no full paint within {PAINT_LIMIT_S:.0f} s "
                                f"({len(out)} bytes, {out.count(SHADE)} light-shade cells)")
            if now - t0 > RUN_LIMIT_S:
                raise RunFailed(f"still running after {RUN_LIMIT_S:.0f} s")

            if proc.returncode is None and proc.poll() is not None:
                exited_t = time.monotonic()
            if exited_t is not None and (not master_open or time.monotonic() - exited_t > 0.5):
                break

            deadlines = [next_hwm]
            if paint_t is None and chunks:
                deadlines.append(chunks[-1][0] + QUIET_S)
            if win_start_at is not None and w0 is None:
                deadlines.append(win_start_at)
            if w0 is not None and w1 is None:
                deadlines.append(w0["t"] + WINDOW_S)
            wait = max(0.0, min(min(deadlines) - time.monotonic(), 0.050))

            if not master_open:
                time.sleep(wait)
                continue
            ready, _, _ = select.select([master], [], [], wait)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:          # EIO: every holder of the slave has closed it
                data = b""
            if not data:
                master_open = False
                continue
            at = time.monotonic()
            chunks.append((at, data))
            out += data
            if paint_t is None and out.count(SHADE) >= CELLS:
                paint_t, paint_bytes, paint_how = at, nth_end(out, SHADE, CELLS), "cells"

        if w0 is None or w1 is None:
            seen = "after its paint" if paint_t is not None else (
                f"without a full paint ({len(out)} bytes, {out.count(SHADE)} light-shade cells)")
            raise RunFailed(f"the program ended with status {proc.returncode} {seen},"
                            " before the idle window closed")
        if w0["ticks"] is None or w1["ticks"] is None or w1["switches"] is None:
            raise RunFailed("the process was gone before the idle window closed")

        span = w1["t"] - w0["t"]
        in_window = sum(len(d) for t, d in chunks if w0["t"] <= t <= w1["t"])
        after = [t for t, _ in chunks if t > w1["t"]]
        tail = sum(len(d) for t, d in chunks if paint_t < t < w0["t"])
        return {
            "paint_ms": (paint_t - t0) * 1000.0,
            "paint_bytes": paint_bytes,
            "paint_how": paint_how,
            "cpu_pct": (w1["ticks"] - w0["ticks"]) / CLK_TCK / span * 100.0,
            "wakeups": (w1["switches"] - w0["switches"]) / span,
            "idle_bytes": in_window,
            "hwm_kib": hwm,
            # For the detail lines only.
            "win_from_ms": (w0["t"] - paint_t) * 1000.0,
            "win_len_ms": span * 1000.0,
            "next_out_ms": (after[0] - w1["t"]) * 1000.0 if after else None,
            "tail_bytes": tail,
            "frame_rest": sum(len(d) for t, d in chunks if t <= paint_t) - paint_bytes,
            "cells_total": out.count(SHADE),
            "bytes_total": len(out),
            "ns": None if w0["ns"] is None or w1["ns"] is None else w1["ns"] - w0["ns"],
            "switches": w1["switches"] - w0["switches"],
            "threads": w1["threads"],
            "wchan": (w0["wchan"], w1["wchan"]),
            "hwm_before_exit_ms": None if hwm_t is None or exited_t is None
            else (exited_t - hwm_t) * 1000.0,
            "exit": proc.returncode,
        }
    finally:
        stop(proc)
        if slave >= 0:
            os.close(slave)
        os.close(master)


# ---- Report -----------------------------------------------------------------------------

FIGURES = [
    # key, label, unit, format
    ("paint_ms", "full paint: time from start", "ms", "{:.1f}"),
    ("paint_bytes", "full paint: bytes written", "bytes", "{:.0f}"),
    ("cpu_pct", "pause: CPU", "% of a core", "{:.2f}"),
    ("wakeups", "pause: wake-ups", "per s", "{:.2f}"),
    ("idle_bytes", "pause: bytes written", "bytes", "{:.0f}"),
    ("hwm_kib", "peak resident memory (VmHWM)", "KiB", "{:.0f}"),
]


def print_table(results):
    rows = []
    for key, label, unit, fmt in FIGURES:
        values = [r[key] for r in results if r[key] is not None]
        if not values:
            rows.append((label, "-", "-", unit))
            continue
        med = fmt.format(statistics.median(values))
        rng = f"{fmt.format(min(values))} \u2013 {fmt.format(max(values))}"
        rows.append((label, med, rng, unit))
    head = ("figure", "median", "range (min \u2013 max)", "unit")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(4)]
    line = f"{{:<{widths[0]}}}  {{:>{widths[1]}}}  {{:>{widths[2]}}}  {{}}"
    print(line.format(*head))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line.format(*r))


def print_detail(i, r):
    ns = "-" if r["ns"] is None else f"{r['ns'] / 1e3:.0f} \u00b5s"
    nxt = "-" if r["next_out_ms"] is None else f"{r['next_out_ms']:.0f} ms"
    hw = "-" if r["hwm_before_exit_ms"] is None else f"{r['hwm_before_exit_ms']:.0f} ms"
    print(f"run {i}: paint {r['paint_ms']:.1f} ms / {r['paint_bytes']} B by {r['paint_how']}"
          f" (+{r['frame_rest']} B in the same read, +{r['tail_bytes']} B before the window);"
          f" window from paint+{r['win_from_ms']:.0f} ms for {r['win_len_ms']:.0f} ms,"
          f" next output {nxt} after it; {r['switches']} switches over {r['threads']} thread(s),"
          f" on-CPU {ns}, asleep in {r['wchan'][0]}/{r['wchan'][1]};"
          f" VmHWM read {hw} before exit; {r['cells_total']} cells,"
          f" {r['bytes_total']} B in all; exit {r['exit']}", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary", nargs="?",
                    default=os.path.join(repo_root(), "build", "veririre"),
                    help="the program to measure (default: build/veririre in the repository)")
    ap.add_argument("--runs", type=int, default=5, help="how many runs (default 5)")
    ap.add_argument("-v", "--verbose", action="store_true",
                    help="also print each run's timeline details as it ends")
    args = ap.parse_args()
    if args.runs < 1:
        ap.error("--runs must be at least 1")
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"bench: {binary} is not an executable; build it first")

    # A terminating signal goes through the same clean-up as Ctrl-C.
    def ending(sig, _frame):
        raise KeyboardInterrupt
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, ending)

    results = []
    failures = 0
    try:
        with tempfile.TemporaryDirectory(prefix="veririre-bench-") as tmp:
            write_stand_in(tmp)
            env = child_env(tmp)
            for i in range(1, args.runs + 1):
                try:
                    r = one_run(binary, tmp, env)
                except RunFailed as e:
                    failures += 1
                    print(f"run {i}: {e}", file=sys.stderr)
                    continue
                results.append(r)
                if args.verbose:
                    print_detail(i, r)
                if r["exit"] not in EXPECTED_EXIT:
                    print(f"run {i}: the program exited with status {r['exit']}", file=sys.stderr)
    except KeyboardInterrupt:
        print("bench: interrupted", file=sys.stderr)
        return 130

    print(f"veririre bench: {binary}")
    print(f"{len(results)} run(s) of {args.runs} on an {COLS}x{ROWS} pty, TERM=xterm-256color,"
          f" LANG=C.UTF-8; clock tick {1000 / CLK_TCK:.0f} ms, idle window {WINDOW_S:.1f} s")
    print()
    if results:
        print_table(results)
        quiet = sum(1 for r in results if r["paint_how"] == "quiet")
        if quiet:
            print(f"\nIn {quiet} run(s) fewer than {CELLS} light-shade cells went out: the paint"
                  f" was taken to end where output rested for {QUIET_S * 1000:.0f} ms.")
        odd = [r["exit"] for r in results if r["exit"] not in EXPECTED_EXIT]
        if odd:
            print(f"\nThe program's exit status was not the expected one in {len(odd)} run(s):"
                  f" {odd}.")
    return 1 if failures and not results else 0


if __name__ == "__main__":
    sys.exit(main())
