"""The relay that runs inside a real terminal (xterm, urxvt) under Xvfb; bench/term_relay.py
starts it, and realterm.py starts that inside the terminal.

It first asks the terminal where a few repeats leave the cursor, then starts our program
on a pty of its own and passes bytes both ways: the program's output to the terminal as
it comes, the terminal's answers to the program. Everything is recorded with its time.
The relay types the whole typical run's keys itself, as the harness does, judging the
screen on an emulated terminal fed the same output; that one's answers go nowhere: the
program gets the real terminal's. The record goes to a JSON file for realterm.py."""

import json
import os
import sys
import termios
import time
import tty

from harness import CPR, CPR_QUERY, drain, read_until, reported_cursor

from .process import Proc, RunFailed
from .whole_run import ours_whole_run


class RelayProc(Proc):
    """Our program on its own pty, its output passed on to the real terminal on fd 1."""

    def passed_on(self, at, data):
        view = memoryview(data)
        while view:
            view = view[os.write(1, view):]

    def reply(self, data, at):
        """The emulated terminal's answers are not sent: the real terminal answers."""


def cursor_after(data, limit=3.0):
    """Writes data and a position report query to the terminal; where it puts the cursor,
    [row, col], or None when it does not answer within limit seconds."""
    os.write(1, data + CPR_QUERY)
    return reported_cursor(read_until(0, CPR.search, limit))


def relay(job):
    result = {"error": None, "notes": []}
    if cursor_after(b"") is None:
        result["error"] = "the terminal answered no position report"
        return result
    result["rep_cases"] = {name: cursor_after(b"\x1b[H\x1b[2J" + bytes.fromhex(case))
                           for name, case in job["rep_cases"].items()}
    os.write(1, b"\x1b[H\x1b[2J")
    time.sleep(0.2)
    drain(0)                                 # nothing left over for the program
    p = RelayProc(job["label"], [job["binary"]], job["env"], job["cwd"], job["raw_dir"])

    def from_terminal(fd):
        data = os.read(fd, 4096)
        if not data:
            Proc.extra_readers.pop(fd, None)
        else:
            p.into_program(data, "answer", time.monotonic())
    Proc.extra_readers[0] = from_terminal
    try:
        p.start()
        whole = ours_whole_run(p, result["notes"])
    except RunFailed as e:
        result["error"] = str(e)
        whole = None
    finally:
        p.stop()
        Proc.extra_readers.pop(0, None)
    first_key = p.sent[0][0] if p.sent else float("inf")
    result.update(
        whole=whole, cpu_ms=p.cpu_ms, status=p.popen.returncode if p.popen else None,
        out=[[t - p.t0, d.hex()] for t, d in p.out],
        answered=[[t - p.t0, d.hex()] for t, d in p.answered],
        keys=[[t - p.t0, d.hex()] for t, d in p.sent],
        answers_at_start=b"".join(d for t, d in p.answered if t < first_key).hex())
    return result


def main(argv):
    job = json.load(open(argv[1]))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        result = relay(job)
    except Exception as e:                   # the record says why, for the harness to report
        result = {"error": f"the relay failed: {type(e).__name__}: {e}"}
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    with open(job["result"], "w") as f:
        json.dump(result, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
