#!/usr/bin/python3
"""Figures of the terminal path: idle after a signal burst, how soon a stalled terminal
ends on an ending signal, and the bytes of a hand-back and a take-back around a started
program. Uses the pseudo-terminal harness of the end-to-end cases (tests/e2e/pty_cases.py,
on tests/e2e/harness.py); measures only.

Usage: python3 bench/terminal_path.py [build/veririre [build/tests/veririre_probe]] [--runs N]
"""

import argparse
import os
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import pty_cases as h  # noqa: E402
from harness import RMCUP, SMCUP, poll  # noqa: E402


def burst(i):
    run = h.start("bench-burst-%d" % i, answer_cols=[2, 4, 4, (2, 2)])
    run.wait_text("From:")
    t_start = time.monotonic()
    for i in range(2000):
        if i % 2:
            run.resize(30 + i % 3, 100 + i % 5)
        else:
            h.signal_to(run, signal.SIGCONT)
        if i % 10 == 9:
            time.sleep(0.002)
    sent = time.monotonic() - t_start
    run.resize(31, 100)
    time.sleep(1.0)
    t0, w0 = run.cpu_and_wakeups()
    time.sleep(2.0)
    t1, w1 = run.cpu_and_wakeups()
    run.kill()
    return sent, (t1 - t0) * 10, w1 - w0      # ticks of 10 ms


def stalled(name, i):
    run = h.start("bench-stalled-%s-%d" % (name, i))
    run.wait_text("From:")
    if not run.stall():
        run.kill()
        return float("nan")
    t0 = time.monotonic()
    h.signal_to(run, getattr(signal, "SIG" + name))
    ended = run.ended(10)
    took = time.monotonic() - t0
    run.reading.set()
    if not ended:
        run.kill()
    return took if ended else float("inf")


def hand_and_take_back():
    run = h.probe("bench-takeback", answer_cols=[2, 4, 4, (2, 2)])
    run.wait_text("probe ready")
    time.sleep(0.2)
    mark = len(run.output())
    run.send(b"e")
    run.wait_text("edit.com gave 0", 5)
    time.sleep(0.3)
    seg = run.output()[mark:]
    run.send(b"q")
    run.ended(5)
    leave = seg.find(RMCUP)
    enter = seg.find(SMCUP, leave)
    clear = seg.find(b"\x1b[H\x1b[2J", enter)
    frame = seg.rfind(b"\x1b(B", enter, clear)          # the reset before the clear
    hand_back = seg[:leave + len(RMCUP)]
    start = hand_back.find(b"\x1b[?1006l")
    return len(hand_back) - max(start, 0), frame - enter, len(seg) - frame


def esc_latency(keyboard, i):
    """Esc in the kinds list: from the key's bytes to the first byte of the answer."""
    run = h.start("bench-esc-%s-%d" % (keyboard, i), answer_cols=[2, 4, 4, (2, 2)],
                  keyboard=0 if keyboard else None)
    run.wait_text("From:")
    run.send(b"ann\r")
    run.wait_text("To Whom")
    time.sleep(0.3)
    mark = len(run.output())
    t0 = time.monotonic()
    run.send(b"\x1b[27u" if keyboard else b"\x1b")
    poll(lambda: len(run.output()) != mark, 3, 0.0002)
    took = time.monotonic() - t0
    run.kill()
    return took


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program", nargs="?", default="build/veririre")
    ap.add_argument("probe", nargs="?", default="build/tests/veririre_probe")
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    runs = a.runs
    h.PROGRAM, h.PROBE = os.path.abspath(a.program), os.path.abspath(a.probe)
    print("runs: %d; TERM=xterm-256color, 80x25 pseudo-terminal, queries answered as xterm does"
          % runs)
    results = [burst(i) for i in range(max(1, runs // 2))]
    print("2,000 SIGWINCH/SIGCONT in %.2f s, then 2 s of waiting: CPU %s ms, wake-ups %s"
          % (statistics.median(r[0] for r in results), [r[1] for r in results], [r[2] for r in results]))
    for name in ("TERM", "HUP", "INT"):
        times = sorted(stalled(name, i) for i in range(runs))
        print("stalled terminal, SIG%s to exit: median %.0f ms (%.0f-%.0f)"
              % (name, statistics.median(times) * 1000, times[0] * 1000, times[-1] * 1000))
    for keyboard in (True, False):
        times = sorted(esc_latency(keyboard, i) for i in range(runs))
        print("Esc to its answer, %s: median %.2f ms (%.2f-%.2f)"
              % ("keyboard protocol (CSI 27 u)" if keyboard else "a lone ESC byte (ESCDELAY 50)",
                 statistics.median(times) * 1000, times[0] * 1000, times[-1] * 1000))
    hb, tb, repaint = hand_and_take_back()
    print("around a started program: hand-back %d bytes (reporting and paste off, the device "
          "attributes query, leaving); take-back %d bytes before the full repaint of %d bytes"
          % (hb, tb, repaint))
    h.shutil.rmtree(h.WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
