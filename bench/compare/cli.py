"""The command: options, the runs, and the tables printed at the end.

The runs take turns: run by run, each TERM's main run and then, on the first TERM, the
delay runs, the slow line's run and the real terminals' runs, so that a change in the
machine's load falls on all of them alike."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

from .delays import delay_runs
from .environment import (binary_stamp, build_binary, child_env, default_binary,
                          load_average, terminfo_has, write_stand_ins)
from .figures import (REAL_ROWS, ROWS_OF_TABLE, SLOW_LINE_ROWS, SLOW_LINK_ROWS,
                      delay_figures, delay_rows, figures, mended)
from .install import ensure_peers
from .params import (BITS_PER_BYTE, CLK_TCK, COLS, IDLE_S, LINK_DELAYS_MS, PROGRAMS,
                     REST_S, ROWS, SLOW_LINE_BAUD, TERMS)
from .peers import Peer
from .process import Proc, RunFailed
from .run import one_run
from .slowline import slow_line_run
from .tables import (cell, print_delay_detail, print_detail, print_real_detail,
                     print_slow_line_detail, print_table)
from .whole_run import whole_run_setup

DESCRIPTION = "Measures veririre against dialog and whiptail on the same kinds of work."


def delays_ms(text):
    """--delays: ms, comma-separated, or none."""
    if text.strip().lower() == "none":
        return []
    try:
        ms = [int(x) for x in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of whole ms: {text!r}") from None
    if any(d < 0 for d in ms):
        raise argparse.ArgumentTypeError("a delay cannot be negative")
    return list(dict.fromkeys(ms))


def baud(text):
    """--baud: a line speed in bits a second, or none."""
    if text.strip().lower() == "none":
        return None
    try:
        v = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number of baud: {text!r}") from None
    if v < 300:
        raise argparse.ArgumentTypeError("a line of at least 300 baud")
    return v


def parse_args():
    ap = argparse.ArgumentParser(description=DESCRIPTION)
    ap.add_argument("binary", nargs="?", default=default_binary(),
                    help="our program (default: build/veririre in the repository)")
    ap.add_argument("--runs", type=int, default=5, help="how many runs (default 5)")
    ap.add_argument("--only", choices=PROGRAMS, help="measure this program alone")
    ap.add_argument("--term", choices=TERMS + ("both",), default="both",
                    help="the TERM the programs run with (default: both, one table each)")
    ap.add_argument("--delays", type=delays_ms, metavar="MS,...",
                    default=list(LINK_DELAYS_MS),
                    help="how long the far link holds every byte each way in the delay"
                    f" table, in ms (default {','.join(map(str, LINK_DELAYS_MS))};"
                    " none: no delay table)")
    ap.add_argument("--delays-only", action="store_true",
                    help="the delay table alone, without the main tables")
    ap.add_argument("--baud", type=baud, metavar="N", default=SLOW_LINE_BAUD,
                    help=f"the slow line's speed (default {SLOW_LINE_BAUD}; none: no slow"
                    " line table)")
    ap.add_argument("--baud-only", action="store_true", help="the slow line table alone")
    ap.add_argument("--real-xterm", action="store_true",
                    help="also our whole run in a real xterm and urxvt under Xvfb")
    ap.add_argument("--real-only", action="store_true",
                    help="the real terminals' table alone")
    ap.add_argument("-v", "--verbose", action="store_true", help="print each run's details")
    ap.add_argument("--raw", metavar="DIR",
                    help="keep every program's output and keys, timestamped, in DIR")
    args = ap.parse_args()
    if args.runs < 1:
        ap.error("--runs must be at least 1")
    if args.delays_only and not args.delays:
        ap.error("--delays-only needs at least one delay")
    if args.baud_only and args.baud is None:
        ap.error("--baud-only needs a speed")
    only = {k for k, on in (("delays", args.delays_only), ("baud", args.baud_only),
                            ("real", args.real_only)) if on}
    args.sections = only or {"main"} | ({"delays"} if args.delays else set()) | (
        {"baud"} if args.baud else set()) | ({"real"} if args.real_xterm else set())
    return args


def find_peers(which):
    """The peers asked for that are installed (installing them first if need be)."""
    ensure_peers([n for n in which if n != "ours"])
    peers = {}
    for n in which:
        if n != "ours":
            path = shutil.which(n)
            if path is None:
                print(f"compare: {n} is missing: its column reads n/a", file=sys.stderr)
            else:
                peers[n] = Peer(n, path)
    return peers


def end_on_signals():
    """A terminating signal goes through the same clean-up as Ctrl-C, and the clean-up
    itself is not cut short by a second one."""
    def ending(sig, _frame):
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)
        raise KeyboardInterrupt
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, ending)


class Bench:
    """What every run shares, the options and the programs, and the figures gathered over
    the runs, per section (main, delays, baud, real), TERM and program."""

    def __init__(self, args, which, measured, binary, peers, terms):
        self.args, self.which, self.measured = args, which, measured
        self.binary, self.peers, self.terms = binary, peers, terms
        self.sections = args.sections
        # The link is not the terminfo entry: one TERM is enough for the delay table, the
        # slow line and the real terminals.
        self.link_term = terms[0]
        self.per_prog = {t: {n: [] for n in which} for t in terms}
        self.echoes = {t: [] for t in terms}
        self.delays = {n: [] for n in which}
        self.slow = {"ours": []}
        self.real_names = []
        self.real = {}
        self.notes = []
        self.failures = 0
        self.display = None
        self.spent = {}               # part: seconds spent on its runs

    def runs(self):
        return sum(len(e) for e in self.echoes.values())

    def delay_runs(self):
        return max((len(v) for v in self.delays.values()), default=0)

    def measured_runs(self):
        """Runs measured in any section."""
        return (self.runs() + self.delay_runs() + len(self.slow["ours"])
                + max((len(v) for v in self.real.values()), default=0))

    def measure(self):
        """Every run; each says on stderr when it is done (its details go to stdout, -v)."""
        with tempfile.TemporaryDirectory(prefix="veririre-compare-") as tmp:
            write_stand_ins(tmp)
            if "real" in self.sections and "ours" in self.measured:
                from .realterm import Display, TERMINALS, available
                self.real_names = available(list(TERMINALS))
                self.real = {n: [] for n in self.real_names}
                if self.real_names:
                    try:
                        self.display = Display().__enter__()
                    except RunFailed as e:
                        print(f"compare: {e}: no real terminal is measured", file=sys.stderr)
                        self.real_names = []
            try:
                self.each_run(tmp)
            finally:
                if self.display is not None:
                    self.display.__exit__()

    def each_run(self, tmp):
        binary = self.binary
        stamp = binary_stamp(binary) if "ours" in self.measured else None
        for i in range(1, self.args.runs + 1):
            for term in self.terms:
                run = f"run{i}-{term.split('-')[0]}"
                if stamp is not None and binary_stamp(binary) != stamp:
                    # A rebuild while the benchmark runs: the runs before and after differ.
                    stamp = binary_stamp(binary)
                    self.notes.append(f"{binary} changed before {run}: the figures of"
                                      " ours mix two builds")
                env = child_env(tmp, term)
                if "main" in self.sections:
                    self.timed(f"main table, {term}", self.main_run, i, run, term, env, tmp)
                if term != self.link_term:
                    continue
                if "delays" in self.sections:
                    self.timed("far link", self.delay_run, i, run, term, env, tmp)
                if "baud" in self.sections and "ours" in self.measured:
                    self.timed("slow line", self.slow_line_run, i, run, env, tmp)
                if self.real_names:
                    self.timed("real terminals", self.real_run, i, run, env, tmp)

    def timed(self, part, fn, *args):
        t = time.monotonic()
        try:
            fn(*args)
        finally:
            self.spent[part] = self.spent.get(part, 0.0) + time.monotonic() - t

    def done(self, i, what):
        if not self.args.verbose:
            print(f"run {i} of {self.args.runs} ({what}) done", file=sys.stderr, flush=True)

    def main_run(self, i, run, term, env, tmp):
        args = self.args
        try:
            r = one_run(run, self.measured, self.binary, self.peers, env, tmp, args.raw,
                        self.notes)
        except RunFailed as e:
            self.failures += 1
            print(f"{run} failed: {e}", file=sys.stderr, flush=True)
            return
        self.echoes[term].append(r["echo_ms"])
        for n in self.measured:
            self.per_prog[term][n].append(figures(r[n], r["echo_ms"]))
            if args.verbose:
                print_detail(run, n, r[n])
        if args.verbose:
            print(f"{run}: /bin/echo's first byte at {r['echo_ms']:.2f} ms", flush=True)
        self.done(i, term)

    def delay_run(self, i, run, term, env, tmp):
        args = self.args
        by_prog, failed = delay_runs(run, self.measured, self.binary, self.peers, args.delays,
                                     env, tmp, args.raw, self.notes)
        self.failures += failed
        for n in self.measured:
            if by_prog[n]:
                self.delays[n].append(delay_figures(by_prog[n]))
            if args.verbose:
                print_delay_detail(run, n, by_prog[n])
        self.done(i, f"{term}, far link")

    def slow_line_run(self, i, run, env, tmp):
        label = f"{run}-ours-{self.args.baud}baud"
        try:
            r = slow_line_run(label, self.binary, self.args.baud, env, tmp, self.args.raw,
                              self.notes)
        except RunFailed as e:
            self.failures += 1
            print(f"{label} failed: {e}", file=sys.stderr, flush=True)
            return
        self.slow["ours"].append(r)
        if self.args.verbose:
            print_slow_line_detail(run, r)
        self.done(i, f"{self.args.baud} baud")

    def real_run(self, i, run, env, tmp):
        from .realterm import real_runs
        _, where, _ = whole_run_setup("ours", self.binary, None, tmp)
        got, failed = real_runs(run, self.real_names, self.display, self.binary, env, where,
                                tmp, self.args.raw, self.notes)
        self.failures += failed
        for name, r in got.items():
            r["paint_mended"] = mended(r)
            self.real[name].append(r)
            if self.args.verbose:
                print_real_detail(run, name, r)
        self.done(i, "real terminals")

    def report(self, started, load_before):
        args, terms = self.args, self.terms
        print()
        print(f"veririre ({self.binary}) against " + (", ".join(
            f"{n} ({self.peers[n].path})" for n in self.peers) or "no peer"))
        print(f"{self.measured_runs()} run(s) measured in {time.monotonic() - started:.0f} s"
              f" ({args.runs} asked of each part); each program on a fresh {COLS}x{ROWS}"
              f" pty, LANG=C.UTF-8; rest = {REST_S * 1000:.0f} ms without output")
        if self.spent:
            print("time spent: " + "; ".join(
                f"{part} {secs:.0f} s ({secs / args.runs:.0f} s a run)"
                for part, secs in self.spent.items()))
        print(f"load average (1 min) {load_before} at the start, {load_average()} at the end,"
              f" on {os.cpu_count()} CPUs: times are only as steady as the machine")
        print(f"cells: median (min\u2013max), or how many runs of those measured;"
              f" clock tick {1000 / CLK_TCK:.0f} ms"
              f" ({100 / CLK_TCK / IDLE_S:.1f} % of a core over {IDLE_S:.0f} s)")
        if "main" in self.sections:
            for term in terms:
                self.main_tables(term)
        if "delays" in self.sections:
            self.delay_table()
        if "baud" in self.sections and "ours" in self.measured:
            self.slow_line_table()
        if "real" in self.sections and "ours" in self.measured:
            self.real_table()
        for n in self.which:
            if n != "ours" and n not in self.peers:
                print(f"\n{n} was not measured: it is not installed.")
        if "main" in self.sections:
            self.peer_footnotes()
        if self.notes:
            print("\nWhat did not go as expected:")
            for n in self.notes:
                print("  " + n)

    def main_tables(self, term):
        echoes = self.echoes[term]
        if not echoes:
            print(f"\nTERM={term}: no run could be measured")
            return
        print(f"\nTERM={term}: {len(echoes)} run(s); /bin/echo's first byte:"
              f" {cell(echoes, '{:.2f}')[0]} ms")
        print("first paint: ours the whole welcome screen (shade and shadow), a peer a"
              " message box of the same text")
        print()
        print_table(self.per_prog[term], self.which, ROWS_OF_TABLE)
        print(f"\nTERM={term}, over a slow link: the bytes above at {BITS_PER_BYTE} bits a"
              " byte (the program's own time not added)")
        print()
        print_table(self.per_prog[term], self.which, SLOW_LINK_ROWS)

    def delay_table(self):
        term, n = self.link_term, self.delay_runs()
        if not n:
            print(f"\nTERM={term}, far link: no run could be measured")
            return
        print(f"\nTERM={term}, over a far link holding every byte"
              f" {', '.join(map(str, self.args.delays))} ms each way: {n} run(s)")
        print("first screen: ours the whole welcome screen (shade and shadow), a peer its"
              " whole run's From: box; complete: rested for the rest plus the round trip")
        print()
        print_table(self.delays, self.which, delay_rows(self.args.delays))

    def slow_line_table(self):
        n = len(self.slow["ours"])
        if not n:
            print(f"\nA {self.args.baud:,}-baud line: no run could be measured")
            return
        print(f"\nTERM={self.link_term}, ours on a {self.args.baud:,}-baud line"
              f" ({self.args.baud / BITS_PER_BYTE:.0f} B/s both ways, answers and keys too):"
              f" {n} run(s)")
        print("stands: from the byte that completes the screen (the command line and the"
              " farewell: the last change putting them up) to the next change on the screen")
        print()
        print_table(self.slow, ["ours"], SLOW_LINE_ROWS)

    def real_table(self):
        if not self.real_names:
            print("\nReal terminals: none could be run")
            return
        n = max(len(v) for v in self.real.values())
        print(f"\nOurs in real terminals under Xvfb ({', '.join(self.real_names)}), the whole"
              f" run typed by a relay: {n} run(s)")
        print("first paint judged on an emulated xterm fed the recorded bytes; repeat cases:"
              " the cursor after each of a few repeats, asked of the real terminal and of"
              " the emulated one")
        print()
        print_table(self.real, self.real_names, REAL_ROWS)

    def peer_footnotes(self):
        peers, runs = self.peers, self.runs()
        if "whiptail" in peers and runs and all(
                f.get("click_ms") is None for t in self.terms
                for f in self.per_prog[t]["whiptail"]):
            print("\nwhiptail asks the terminal for no mouse reports: its click reads n/a.")
        if "dialog" in peers and runs:
            print("\ndialog's mouse click is two clicks, on the item and then on OK: its time"
                  " is the two releases' response times added up.")
        if peers and runs:
            print("\nThe peers have no editor: their repaint after it reads n/a. Their first"
                  " prompt and whole run are a shell script's boxes, one process each (see"
                  " bench/README.md).")


def main():
    args = parse_args()
    which = [args.only] if args.only else list(PROGRAMS)
    binary = os.path.abspath(args.binary)
    if "ours" in which and binary == default_binary() and not os.access(binary, os.X_OK):
        build_binary()
    if "ours" in which and not os.access(binary, os.X_OK):
        sys.exit(f"compare: {binary} is not an executable; build it first"
                 " (cmake -S . -B build && cmake --build build -j4)")
    peers = find_peers(which)
    measured = [n for n in which if n == "ours" or n in peers]
    if not measured:
        sys.exit("compare: nothing to measure")
    terms = [t for t in (TERMS if args.term == "both" else (args.term,)) if terminfo_has(t)]
    if not terms:
        sys.exit("compare: no terminfo entry for the TERM asked for")
    if args.raw:
        os.makedirs(args.raw, exist_ok=True)
    end_on_signals()

    bench = Bench(args, which, measured, binary, peers, terms)
    load_before = load_average()
    started = time.monotonic()
    try:
        bench.measure()
    except KeyboardInterrupt:
        for p in list(Proc.live):
            p.stop()
        print("compare: interrupted", file=sys.stderr)
        return 130
    bench.report(started, load_before)
    return 1 if bench.failures and not bench.measured_runs() else 0
