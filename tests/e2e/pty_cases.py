#!/usr/bin/python3
"""End-to-end cases that need a terminal we control byte by byte.

Usage: pty_cases.py /path/to/veririre /path/to/veririre_probe [CASE...]
(bench/terminal_path.py uses the same harness for its figures.)

Each run gets a pseudo-terminal of its own. The harness plays the terminal: it reads what
the program writes (or stops reading, to stall it), answers cursor position and device
attributes queries as a terminal would (or not at all), resizes it and sends it
signals; the screen is read back through pyte, a terminal emulator library, given xterm's
repeat (xterm_repeats below). The program
runs in a process group of its own under a small parent in the same session, as a job
of an interactive shell would, so that Ctrl-Z can really stop it.

The harness has threads (a reader for each run), so it never forks itself: a forked copy
of a threaded process may find a lock held by a thread that is not there. It starts the
parent with subprocess, which runs no Python between fork and exec; the parent is this
file again (job()), a process of one thread, which may fork as a shell does. What it
shares with the other harnesses (the waits, the pty, xterm's answers) is harness.py's.
"""

import fcntl
import json
import os
import queue
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback

import pyte

HERE = os.path.abspath(__file__)
sys.path.insert(0, os.path.dirname(HERE))     # the parent runs isolated (-I): no script dir on its path
from harness import (CPR_QUERY, DA1, DA2, DA_QUERY, KEYBOARD_QUERY, RMCUP, SHADE_REPEAT, SMCUP,  # noqa: E402
                     XTVERSION, cpr, keyboard_flags, open_pty, palette, poll, proc_state, read_until, set_size,
                     write_script)

PROGRAM = PROBE = None                        # set by main, or by a caller of the harness
WORK = None                                   # the runs' directories, made by the first run
TITLE_BACK = b"\x1b[23;0;0t"                 # the rest of xterm's rmcup: its title back
CLEAR = b"\x1b[2J"                             # the clear that starts a full repaint
WAIT = 20.0                                   # seconds: the bound of a wait for what must come


def work():
    global WORK
    if WORK is None:
        WORK = tempfile.mkdtemp(prefix="veririre-pty.")
    return WORK


def signal_to(run, sig):
    """Sends sig to the program, if it has not ended: through a descriptor of the process,
    which a later process given the same pid is not."""
    if run.pidfd is None:
        return
    try:
        signal.pidfd_send_signal(run.pidfd, sig)
    except ProcessLookupError:
        pass


# Modes a terminal starts with off and a full-screen program may switch on: the terminal
# is given back when each is off again. (what, DEC private modes, name the numbers)
MODES_OFF = (("alternate screen", (47, 1047, 1049), False),
             ("mouse reporting", (9, 1000, 1001, 1002, 1003, 1005, 1006, 1015, 1016), True),
             ("focus reporting", (1004,), False),
             ("bracketed paste", (2004,), False),
             ("application cursor keys", (1,), False))
# ...and those it starts with on: as wrong when left off.
MODES_ON = (("cursor", (25,)), ("autowrap", (7,)))
SETTINGS = re.compile(rb"\x1b\[\?([\d;]*)([hl])|\x1b\[([<>])(\d*)u|\x1b([=>])")


def modes_left(data):
    """What the bytes leave the terminal with, read in order: (left on, left off), each a
    list of what in words. Unchanged modes are the terminal's own, as it started."""
    dec, keyboard, keypad = {}, 0, False
    for m in SETTINGS.finditer(data):
        if m.group(2):
            for p in m.group(1).split(b";"):
                if p:
                    dec[int(p)] = m.group(2) == b"h"
        elif m.group(3) == b">":              # the keyboard protocol pushed
            keyboard += 1
        elif m.group(3) == b"<":              # ...and popped, n at a time
            keyboard = max(0, keyboard - int(m.group(4) or 1))
        else:
            keypad = m.group(5) == b"="
    left_on = []
    for what, modes, numbers in MODES_OFF:
        on = [str(n) for n in modes if dec.get(n) is True]
        if on:
            left_on.append(what + (" (%s)" % "/".join(on) if numbers else ""))
    if keypad:
        left_on.append("application keypad")
    if keyboard:
        left_on.append("the keyboard protocol (%d pushed)" % keyboard)
    left_off = [what for what, modes in MODES_ON if any(dec.get(n) is False for n in modes)]
    return left_on, left_off


TERMIOS_FLAGS = (("IGNBRK", "BRKINT", "IGNPAR", "PARMRK", "INPCK", "ISTRIP", "INLCR", "IGNCR",
                  "ICRNL", "IXON", "IXANY", "IXOFF", "IMAXBEL", "IUTF8"),
                 ("OPOST", "ONLCR", "OCRNL", "ONOCR", "ONLRET"),
                 ("CSIZE", "CSTOPB", "CREAD", "PARENB", "HUPCL", "CLOCAL"),
                 ("ISIG", "ICANON", "ECHO", "ECHOE", "ECHOK", "ECHONL", "NOFLSH", "TOSTOP",
                  "IEXTEN", "ECHOCTL", "ECHOKE"))


def modes_changed(before, after):
    """The terminal's modes that differ, in words ("" when none does)."""
    said = []
    for i, names in enumerate(TERMIOS_FLAGS):
        diff = before[i] ^ after[i]
        for name in names:
            bit = getattr(termios, name, 0)
            if diff & bit:
                said.append(name + (" on" if after[i] & bit else " off"))
                diff &= ~bit
        if diff:
            said.append("flags %#x of field %d" % (diff, i))
    if before[4:6] != after[4:6]:
        said.append("speed")
    if before[6] != after[6]:
        said.append("control characters")
    return ", ".join(said)


def job(job_args):
    """The parent of one run, as a shell is of its job; started by Run in a session of its
    own. It makes the pty that session's controlling terminal, starts the program in a
    process group of its own in the foreground and says on standard output "pid N", then,
    once the program has ended, "status N" (ended by signal n: 128 + n)."""
    slave, argv, env = job_args["slave"], job_args["argv"], job_args["env"]
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    # Signals wait until the child has the dispositions a shell's child has: one that
    # came while Python's handlers were still in place would be lost, or taken as an
    # exception in the child, where the program should have had it.
    held = signal.pthread_sigmask(signal.SIG_BLOCK, signal.valid_signals())
    pid = os.fork()
    if pid:
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
    if pid == 0:
        try:
            os.setpgid(0, 0)
            # In the foreground before it runs: a program started in the background stops
            # at its first change to the terminal's modes, and nobody would continue it.
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTTOU})
            os.tcsetpgrp(slave, os.getpid())
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            if slave > 2:
                os.close(slave)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            # Every disposition as a fresh shell gives it, whatever the harness was started
            # with (a background job of a script has SIGINT and SIGQUIT ignored), but those
            # the run asks to be ignored at start; exec keeps only the ignored ones.
            for sig in signal.valid_signals():
                if sig not in (signal.SIGKILL, signal.SIGSTOP):
                    try:
                        signal.signal(sig, signal.SIG_IGN if sig in job_args["ignore"] else signal.SIG_DFL)
                    except (OSError, ValueError):
                        pass
            os.chdir(job_args["dir"])
            signal.pthread_sigmask(signal.SIG_SETMASK, set())
            os.execve(argv[0], argv, env)
        except BaseException as e:
            os.write(2, ("cannot start %s: %s\r\n" % (argv[0], e)).encode())
        finally:
            os._exit(127)
    try:
        os.setpgid(pid, pid)
    except OSError:                            # the child has done it and gone on to exec
        pass
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    try:
        os.tcsetpgrp(slave, pid)
    except OSError:                            # it has ended already
        pass
    os.write(1, b"pid %d\n" % pid)
    while True:
        _, st = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(st):
            break
    code = os.WEXITSTATUS(st) if os.WIFEXITED(st) else 128 + os.WTERMSIG(st)
    os.write(1, b"status %d\n" % code)
    # As a shell lives on after its job: its end would hang up whatever the program left
    # running on the terminal, which a case may want to see first.
    time.sleep(job_args.get("linger", 0))


# xterm's repeat, CSI n b: the graphic character right before it drawn n times more (0 or
# none is once), wrapping as typed glyphs do. Any control function in between (a CSI or
# ESC sequence, a string such as OSC, a C0 control such as CR, BS, LF, SO or SI) leaves
# nothing to repeat, and so does a repeat itself: such a repeat does nothing. pyte knows
# no repeat, so xterm_repeats hands it the bytes with each repeat written out as its
# glyph again, or dropped where xterm does nothing.
REPEAT = re.compile(rb"\x1b\[\d*b")
PIECES = re.compile(rb"(\x1b\[(\d*)b)"                       # a repeat
                    rb"|([\x20-\x7e\x80-\xff]+)"             # glyphs, UTF-8 or not
                    rb"|\x1b\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]?"
                    rb"|\x1b[\]P^_X][^\x07\x1b]*(?:\x07|\x1b\\)?"
                    rb"|\x1b[\x20-\x2f]*[\x30-\x7e]?"
                    rb"|[\x00-\x1f\x7f]")
MOST_REPEATED = 65535


def xterm_repeats(data):
    if not REPEAT.search(data):
        return data
    out, glyph = [], b""
    for m in PIECES.finditer(data):
        rep, count, text = m.group(1, 2, 3)
        if rep:
            if glyph:
                out.append(glyph * min(max(int(count or 0), 1), MOST_REPEATED))
            glyph = b""
            continue
        out.append(m.group())
        glyph = b""
        if text:                              # the last character, whole
            at = len(text) - 1
            while at > 0 and 0x80 <= text[at] < 0xc0:
                at -= 1
            glyph = text[at:]
    return b"".join(out)


class Run:
    """One program on a pty of its own, with the harness as its terminal."""

    def __init__(self, name, argv, rows=25, cols=80, env=None, answer_col=2, answers=True,
                 ignore=(), setup=None, on_output=None, answer_delay=0.0, answer_cols=None,
                 keyboard=None, linger=0):
        self.name = name
        self.dir = os.path.join(work(), name)
        os.makedirs(os.path.join(self.dir, "bin"), exist_ok=True)
        self.rows, self.cols = rows, cols
        self.answer_col = answer_col          # the column a position report gives
        self.answers = answers                # answer queries at all
        self.answer_delay = answer_delay      # seconds, as over a slow link
        self.answer_cols = list(answer_cols or [])   # the first reports: columns, or (row, col)
        self.keyboard = keyboard              # the keyboard protocol's flags, or None
        self.linger = linger                  # seconds the parent lives on after the end
        self.hold_da = False                  # device attributes queries go unanswered for now
        self.cprs_answered_before_hold = None # n: the cursor reports after the first n wait
        self.held_cprs = []                   # ...until release_cprs()
        self.cprs_seen = 0
        self.before_da_answer = None          # bytes read before the first one was answered
        self.on_output = on_output            # called with each chunk, may write back
        self.out = bytearray()
        self.reading = threading.Event()
        self.reading.set()
        self.done = False                     # all the program wrote is in out: reading ends
        self.lock = threading.Lock()
        self.scanned = 0
        self.replies_due = 0                  # answers held back by answer_delay
        self.late = queue.Queue()             # ...in the order asked: (when due, bytes)
        self.status = None
        self.pidfd = None                     # the program, whatever its pid comes to mean
        self.said = b""                       # what the parent said, not yet taken
        self.master, self.slave = open_pty(rows, cols)
        if setup:
            setup(self)
        self.before = termios.tcgetattr(self.slave)
        full_env = {"PATH": os.path.join(self.dir, "bin") + ":/usr/bin:/bin", "TERM": "xterm-256color",
                    "LANG": "C.UTF-8", "HOME": self.dir, "ASAN_OPTIONS": "detect_leaks=0"}
        full_env.update(env or {})
        job_args = {"slave": self.slave, "argv": list(argv), "env": full_env, "dir": self.dir,
                "ignore": [int(s) for s in ignore], "linger": linger}
        self.parent = subprocess.Popen([sys.executable, "-I", HERE, "--job", json.dumps(job_args)],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       pass_fds=(self.slave,), start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()   # the start's queries wait
        if answer_delay:
            threading.Thread(target=self._answer_late, daemon=True).start()
        said = self._parent_says(WAIT)
        if not said or not said.startswith("pid "):
            self.kill()
            raise RuntimeError("%s: the parent never said the pid (%r, exit %s)"
                               % (name, said, self.parent.poll()))
        self.pid = int(said.split()[1])
        try:                                  # at once: the pid is the program's till reaped
            self.pidfd = os.pidfd_open(self.pid)
        except ProcessLookupError:
            self.pidfd = None

    def _parent_says(self, timeout):
        """The parent's next line, or None: none within timeout seconds, or it has gone."""
        self.said = read_until(self.parent.stdout.fileno(), lambda said: b"\n" in said, timeout, self.said)
        if b"\n" not in self.said:
            return None
        line, _, self.said = self.said.partition(b"\n")
        return line.decode()

    def _read(self):
        while not self.done:
            if not self.reading.wait(0.05):
                continue
            try:
                r, _, _ = select.select([self.master], [], [], 0.05)
            except OSError:
                return
            if not r:
                continue
            # Read under the lock: whoever holds it and finds nothing to read knows all
            # that has been read is in out.
            with self.lock:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                if not data:
                    return
                self.out += data
                self._answer()
            if self.on_output:
                try:
                    self.on_output(self, data)
                except Exception:             # said, and the reading goes on
                    print("%s: on_output failed:\n%s" % (self.name, traceback.format_exc()), flush=True)

    def _drain(self):
        """Once the program has ended: waits until the reader has taken all it wrote. (The
        kernel hands a pty's bytes on to the reading side by a worker of its own, and a
        poll of the master waits for that.)"""
        def empty():
            if not self.reading.is_set():
                return True                   # a stalled terminal: the case reads later
            with self.lock:
                r, _, _ = select.select([self.master], [], [], 0)
                if not r:
                    self.done = True
                return not r
        return poll(empty, WAIT, 0.01)

    def _answer(self):
        """Answers the queries in what arrived, as the terminal would."""
        while True:
            cpr_at = self.out.find(CPR_QUERY, self.scanned)
            da_at = self.out.find(DA_QUERY, self.scanned)
            kq_at = self.out.find(KEYBOARD_QUERY, self.scanned)
            found = [i for i in (cpr_at, da_at, kq_at) if i >= 0]
            if not found:
                self.scanned = max(self.scanned, len(self.out) - 3)
                return
            at = min(found)
            if at == kq_at:
                self.scanned = at + len(KEYBOARD_QUERY)
                if self.answers and self.keyboard is not None:
                    self.reply(keyboard_flags(self.keyboard))
            elif at == cpr_at:
                self.scanned = at + len(CPR_QUERY)
                pos = self.answer_cols.pop(0) if self.answer_cols else self.answer_col
                row, col = pos if isinstance(pos, tuple) else (1, pos)
                self.cprs_seen += 1
                held = self.cprs_answered_before_hold
                if self.answers and held is not None and self.cprs_seen > held:
                    self.held_cprs.append(cpr(row, col))
                elif self.answers:
                    self.reply(cpr(row, col))
            else:
                self.scanned = at + len(DA_QUERY)
                if self.answers and not self.hold_da:
                    self.reply(DA1)

    def queries_answered(self, timeout=WAIT):
        """True once every cursor position report asked so far has been answered, waiting
        at most timeout seconds; the answers are then in the program's input."""
        def all_in():
            with self.lock:
                return self.answers and self.out.count(CPR_QUERY) == self.cprs_seen and \
                    self.replies_due == 0 and not self.held_cprs
        return poll(all_in, timeout)

    def reply(self, data):
        if self.answer_delay:
            self.replies_due += 1             # under the lock, as _answer runs
            self.late.put((time.monotonic() + self.answer_delay, data))
        else:
            self.send(data)

    def _answer_late(self):
        """Sends the answers held back, each when due: late, and in order, as a terminal
        at the far end of a slow link answers."""
        while not self.done:
            try:
                due, data = self.late.get(timeout=0.1)
            except queue.Empty:
                continue
            time.sleep(max(0.0, due - time.monotonic()))
            with self.lock:
                if self.before_da_answer is None and data.endswith(b"c"):
                    self.before_da_answer = len(self.out)
            self.send(data)
            with self.lock:
                self.replies_due -= 1

    def release_cprs(self):
        """Answers the cursor reports held back, and those to come."""
        with self.lock:
            self.cprs_answered_before_hold = None
            held, self.held_cprs = self.held_cprs, []
        for data in held:
            self.reply(data)

    def send(self, data):
        os.write(self.master, data)

    def resize(self, rows, cols):
        self.rows, self.cols = rows, cols
        set_size(self.master, rows, cols)

    def output(self):
        with self.lock:
            return bytes(self.out)

    def screen(self, since=0):
        """What xterm shows after the bytes the program wrote from since on."""
        scr = pyte.Screen(self.cols, self.rows)
        stream = pyte.ByteStream(scr)
        stream.feed(xterm_repeats(self.output()[since:]))
        return scr

    def text(self, since=0):
        return "\n".join(self.screen(since).display)

    def wait_text(self, text, timeout=WAIT):
        return poll(lambda: text in self.text(), timeout, 0.05)

    def ended(self, timeout=WAIT):
        """True once the program has ended (its status in self.status) and all it wrote
        has been read; False if it is still running after timeout seconds."""
        if self.status is None:
            said = self._parent_says(timeout)
            if not said or not said.startswith("status "):
                return False
            self.status = int(said.split()[1])
            try:
                self.parent.wait(0 if self.linger else WAIT)   # a lingering one ends later
            except subprocess.TimeoutExpired:
                pass
        self._drain()
        return True

    def written(self):
        with open("/proc/%d/io" % self.pid) as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
        return 0

    def stall(self):
        """Stops reading and makes the program draw until it cannot write any more: asleep,
        its written count stands still while resizes ask for full repaints (but for the
        byte each signal handler writes to wake the program's loop)."""
        self.reading.clear()
        still, last = 0, -1
        for i in range(400):
            self.resize(25 + i % 2, 80)
            time.sleep(0.05)
            now = self.written()
            still = still + 1 if 0 <= now - last <= 2 and self.state() == "S" else 0
            last = now
            if still >= 3:
                return True
        return False

    def state(self):
        return proc_state(self.pid) or "gone"

    def pending(self, sigs):
        """Those of sigs sent to the program and not yet delivered (an ignored one never
        is pending: it is dropped as it is sent)."""
        mask = 0
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith(("SigPnd:", "ShdPnd:")):
                        mask |= int(line.split()[1], 16)
        except OSError:
            return []
        return [s for s in sigs if mask >> (s - 1) & 1]

    def cpu_and_wakeups(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        switches = 0
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        return ticks, switches

    def given_back(self):
        """The terminal as it was: its modes, and each mode the program switched set as
        the terminal had it. What is not, in words."""
        why = []
        changed = modes_changed(self.before, termios.tcgetattr(self.slave))
        if changed:
            why.append("terminal modes left changed: " + changed)
        left_on, left_off = modes_left(self.output())
        if left_on:
            why.append("left on: " + ", ".join(left_on))
        if left_off:
            why.append("left off: " + ", ".join(left_off))
        return why

    def kill(self):
        signal_to(self, signal.SIGKILL)
        self.parent.kill()
        try:
            self.parent.wait(WAIT)
        except subprocess.TimeoutExpired:
            pass
        self.done = True
        self.reading.set()


def stand_ins(run, editor_body="exit 0\n"):
    bin_dir = os.path.join(run.dir, "bin")
    write_script(os.path.join(bin_dir, "varn"),
                 '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/varn.rec"\nexit 0\n' % run.dir)
    write_script(os.path.join(bin_dir, "edit.com"), "#!/bin/sh\n" + editor_body)


failures = []


def check(name, ok, why):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + why), flush=True)
    if not ok:
        failures.append(name)


def with_stand_ins(argv, name, editor_body="exit 0\n", setup=None, **kw):
    """A run that finds its stand-ins in place from its start."""
    def both(run):
        stand_ins(run, editor_body)
        if setup:
            setup(run)
    return Run(name, argv, setup=both, **kw)


def start(name, **kw):
    return with_stand_ins([PROGRAM], name, **kw)


def probe(name, editor_body="exit 0\n", **kw):
    return with_stand_ins([PROBE], name, editor_body, **kw)


# ---- the cases ---------------------------------------------------------------------------

def case_signal_burst():
    """2,000 resizes and continues in a burst: afterwards no wake-ups while waiting, and
    the screen at the last size."""
    run = start("burst")
    if not run.wait_text("From:"):
        return check("burst", False, "From: never showed:\n" + run.text())
    before = run.screen()
    row0 = next(i for i, l in enumerate(before.display) if "From:" in l)
    col0 = before.display[row0].index("From:")
    for i in range(2000):                        # bursts of ten, as a dragged edge sends them
        if i % 2:
            run.resize(30 + i % 3, 100 + i % 5)
        else:
            signal_to(run, signal.SIGCONT)
        if i % 10 == 9:
            time.sleep(0.002)
    run.resize(31, 100)
    want_row, want_col = row0 + 3, col0 + 10

    def line():
        # From the last full repaint on: the burst's megabytes before it would take
        # seconds to feed through pyte at every look.
        scr = run.screen(max(run.output().rfind(CLEAR), 0))
        return scr.display[want_row] if want_row < len(scr.display) else ""
    placed = poll(lambda: line()[want_col:want_col + 5] == "From:", WAIT, every=0.1)
    # Done with the burst once it has been still a while; then 2 s in which it must stay so.
    counts = [run.cpu_and_wakeups()]

    def still():
        time.sleep(0.2)
        counts.append(run.cpu_and_wakeups())
        return counts[-1] == counts[-2]
    poll(still, WAIT, every=0)
    t0, w0 = run.cpu_and_wakeups()
    time.sleep(2.0)
    t1, w1 = run.cpu_and_wakeups()
    check("burst: idle afterwards", w1 == w0 and t1 - t0 <= 1,
          "%d wake-ups, %d ticks of CPU in 2 s" % (w1 - w0, t1 - t0))
    check("burst: the last size shown", placed, "row %d is %r" % (want_row, line()))
    run.kill()


ENDING = ["USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU", "XFSZ", "TRAP", "SYS", "TERM", "HUP",
          "INT", "QUIT", "PIPE", "SEGV", "ABRT", "BUS", "FPE", "ILL", "PWR", "RTMIN"]


def case_ending_signals():
    """Every signal whose default ends the process gives the terminal back first and
    ends by the same signal."""
    runs = {s: start("sig-" + s) for s in ENDING}
    for s, run in runs.items():
        if not run.wait_text("From:"):
            check("SIG%s" % s, False, "From: never showed")
            continue
        sig = getattr(signal, "SIG" + s)
        signal_to(run, sig)
    for s, run in runs.items():
        sig = getattr(signal, "SIG" + s)
        if not run.ended():
            check("SIG%s" % s, False, "still running %d s later (state %s)" % (WAIT, run.state()))
            run.kill()
            continue
        why = run.given_back()
        if run.status == 128 + sig:
            said = "ended by SIG%s with status %d but %s" % (s, run.status, "; ".join(why))
        else:
            said = "; ".join(["ended with status %d, not %d" % (run.status, 128 + sig)] + why)
            why.append(said)
        check("SIG%s: terminal given back, status %d" % (s, 128 + sig), not why, said)


def case_ignored_at_start():
    run = start("ignored", ignore=(signal.SIGHUP, signal.SIGINT))
    if not run.wait_text("From:"):
        return check("ignored", False, "From: never showed")
    both = (signal.SIGHUP, signal.SIGINT)
    for sig in both:
        signal_to(run, sig)
    delivered = poll(lambda: not run.pending(both), WAIT)
    run.send(b"x")                               # the loop has run since they came
    typed = run.wait_text("From: X")
    time.sleep(0.5)                              # and ends in no while after
    alive = not run.ended(0.1)
    why = ("ended with %s" % run.status if not alive else
           "still pending: %s" % run.pending(both) if not delivered else
           "typing stopped:\n" + run.text())
    check("SIGHUP and SIGINT ignored at start stay ignored", alive and typed and delivered, why)
    signal_to(run, signal.SIGTERM)
    run.ended()


def case_ignored_job_control():
    """A launcher without job control ignores the stop signals, and others: they stay
    ignored in the programs we start, and Ctrl-Z, in either form, stops nothing."""
    ignore = (signal.SIGHUP, signal.SIGPIPE, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU)
    run = probe("ignored-job-control", ignore=ignore, keyboard=0,
                editor_body='grep SigIgn /proc/$$/status >"$PWD/ignored.rec"\nexit 0\n')
    if not run.wait_text("probe ready"):
        return check("job control ignored at start", False, "the probe never showed")
    signal_to(run, signal.SIGTSTP)
    run.send(b"\x1b[122;5u")                    # Ctrl-Z as the keyboard protocol sends it
    time.sleep(0.5)                              # long enough for a stop to show
    state = run.state()
    run.send(b"e")
    started = run.wait_text("edit.com gave 0")
    rec = os.path.join(run.dir, "ignored.rec")
    mask = int(open(rec).read().split()[1], 16) if os.path.exists(rec) else 0
    missing = [signal.Signals(s).name for s in ignore if not mask >> (s - 1) & 1]
    run.send(b"q")
    ended = run.ended()
    check("job control ignored at start: no stop, and the editor has them ignored too",
          state != "T" and started and not missing and ended and run.status == 0,
          "state after Ctrl-Z %s, editor ran %s, not ignored there: %s, ended %s with %s"
          % (state, started, ", ".join(missing) or "none", ended, run.status))


def case_first_milliseconds():
    """Ctrl-C and Ctrl-\\ typed in the first milliseconds, before, during and after the
    start's round trip: the run ends by that signal, with the terminal given back."""
    runs = []
    for key, sig in ((b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)):
        for ms in (0, 1, 5, 20):
            run = start("first-%s-%d" % (signal.Signals(sig).name, ms))
            time.sleep(ms / 1000.0)
            run.send(key)
            runs.append((sig, ms, run))
    for sig, ms, run in runs:
        ended = run.ended()
        why = run.given_back()
        check("%s at %d ms: ends by it, the terminal given back" % (signal.Signals(sig).name, ms),
              ended and run.status == 128 + sig and not why,
              "ended %s with %s; %s" % (ended, run.status, "; ".join(why) or "given back"))


def case_stack_overflow():
    run = probe("overflow")
    if not run.wait_text("probe ready"):
        return check("stack overflow", False, "the probe never showed")
    run.send(b"o")
    if not run.ended():
        run.kill()
        return check("stack overflow", False, "still running")
    why = run.given_back()
    # Under AddressSanitizer its own handler, there before ours, reports the crash once
    # the terminal is given back, and ends the run with 1.
    sanitized = b"__asan_init" in open(PROBE, "rb").read()
    if sanitized and b"AddressSanitizer" not in run.output():
        why.append("no AddressSanitizer report")
    if run.status != (1 if sanitized else 128 + signal.SIGSEGV):
        why.append("status %d" % run.status)
    check("stack overflow: the crash handler runs on its own stack, terminal given back", not why,
          "; ".join(why))


def nonblocking(fd):
    return fcntl.fcntl(fd, fcntl.F_GETFL) & os.O_NONBLOCK != 0


def case_nonblocking_terminal():
    """Another program set O_NONBLOCK on the shared terminal: frames still arrive whole,
    and the flag is put back at the end."""
    def setup(run):
        fcntl.fcntl(run.slave, fcntl.F_SETFL, fcntl.fcntl(run.slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        run.reading.clear()                      # the terminal is slow at first
    t0 = time.monotonic()
    run = start("nonblock", setup=setup)
    cleared = poll(lambda: not nonblocking(run.slave), WAIT)
    time.sleep(max(0.0, t0 + 0.5 - time.monotonic()))  # slow for half a second at least
    run.reading.set()
    ok = run.wait_text("From:")
    for i in range(6):                           # a few full repaints, read slowly
        run.reading.clear()
        run.resize(25, 80 + (i % 2))
        time.sleep(0.15)
        run.reading.set()
        time.sleep(0.1)
    run.resize(25, 80)
    shade = "\u2591\u2591\u2591"

    def rows_whole():
        scr = run.screen()
        return all(scr.display[r][:3] == shade and scr.display[r][-3:] == shade
                   for r in (0, 1, 2, 20, 21, 22, 23, 24))
    whole = poll(rows_whole, WAIT, every=0.1)
    scr = run.screen()
    signal_to(run, signal.SIGTERM)
    run.ended()
    why = run.given_back()
    if not cleared:
        why.append("O_NONBLOCK still set while the program held the terminal")
    if not ok or not whole:
        why.append("screen incomplete:\n" + "\n".join(scr.display))
    if not nonblocking(run.slave):
        why.append("O_NONBLOCK not put back")
    check("O_NONBLOCK on the shared terminal: whole frames, flag put back", not why, "; ".join(why))


def case_stalled_terminal():
    """A terminal that stops reading: the ending signals still end the program soon."""
    for name in ("TERM", "HUP", "INT"):
        run = start("stalled-" + name)
        if not run.wait_text("From:"):
            check("stalled " + name, False, "From: never showed")
            continue
        stuck = "stalled" if run.stall() else "never stalled"
        t0 = time.monotonic()
        signal_to(run, getattr(signal, "SIG" + name))
        ended = run.ended()
        took = time.monotonic() - t0
        changed = modes_changed(run.before, termios.tcgetattr(run.slave))
        run.reading.set()
        check("stalled terminal (%s): SIG%s ends it, modes back" % (stuck, name),
              ended and not changed and run.status == 128 + getattr(signal, "SIG" + name),
              "ended=%s after %.2f s, status %s, modes left changed: %s"
              % (ended, took, run.status, changed or "none"))
        if not ended:
            run.kill()


def case_slow_terminal():
    """A terminal that reads, but slowly: the way out of an ending signal waits for it,
    and the whole reset gets there. Only a reader that takes nothing loses it."""
    run = start("slow-reader")
    if not run.wait_text("From:"):
        return check("slow reader", False, "From: never showed")
    stuck = run.stall()
    signal_to(run, signal.SIGTERM)
    until = time.monotonic() + 3.0
    while time.monotonic() < until and run.state() != "gone":
        time.sleep(0.2)                           # 512 bytes each 200 ms: a slow serial link
        with run.lock:
            r, _, _ = select.select([run.master], [], [], 0)
            if r:
                try:
                    run.out += os.read(run.master, 512)
                except OSError:
                    break
        if run.status is None and run.state() in ("Z", "gone"):
            break
    run.reading.set()
    ended = run.ended()
    why = run.given_back()
    check("slow reader: SIGTERM ends it with the whole reset sent",
          stuck and ended and run.status == 128 + signal.SIGTERM and not why,
          "stalled %s, ended %s with %s; %s" % (stuck, ended, run.status, "; ".join(why) or "given back"))


def case_ctrl_z_never_on_normal_screen():
    """Stops in the middle of drawing: between leaving full-screen mode and taking it
    again, the terminal gets nothing."""
    run = start("ctrl-z")
    if not run.wait_text("From:"):
        return check("ctrl-z", False, "From: never showed")
    stops = 0
    for i in range(300):
        run.resize(25 + i % 2, 80 + i % 3)       # a frame on its way
        signal_to(run, signal.SIGTSTP)
        if poll(lambda: run.state() == "T", WAIT, every=0.001):
            stops += 1
        signal_to(run, signal.SIGCONT)
    run.resize(25, 80)
    time.sleep(0.5)                              # for any late bytes to show
    data = run.output()
    leaks = []
    at = 0
    while True:
        leave = data.find(RMCUP, at)
        if leave < 0:
            break
        enter = data.find(SMCUP, leave)
        between = data[leave + len(RMCUP):enter if enter >= 0 else len(data)]
        if between.startswith(TITLE_BACK):
            between = between[len(TITLE_BACK):]
        if between:
            leaks.append(between[:40])
        at = leave + 1
    run.send(b"z")
    typed = run.wait_text("From: Z")
    check("ctrl-z: %d stops, no frame bytes on the normal screen" % stops,
          not leaks and stops == 300 and typed,
          "%d hand-backs with bytes after leaving, e.g. %r; typing after: %s" % (len(leaks), leaks[:3], typed))
    signal_to(run, signal.SIGTERM)
    run.ended()


def case_reports_in_flight():
    """A mouse report already on its way when reporting is switched off is not typed
    into the started program."""
    # The reader calls on_output from the program's first bytes on: what it reads is set
    # before the run starts.
    state = {"started": False, "reports_sent": False}

    def on_output(run, data):
        if not state["started"] or state["reports_sent"] or b"\x1b[?1000l" not in data:
            return
        state["reports_sent"] = True
        run.send(b"\x1b[<35;12;5M\x1b[<0;12;5M")   # in flight as reporting went off
        if DA_QUERY in data:
            time.sleep(0.02)
            run.send(b"\x1b[?1;2c")
    editor = ('stty -icanon min 0 time 5 2>/dev/null\n'
              'dd bs=1 count=64 of="$PWD/editor.in" 2>/dev/null\nexit 0\n')
    run = probe("in-flight", editor_body=editor, on_output=on_output)
    if not run.wait_text("probe ready"):
        return check("in flight", False, "the probe never showed")
    run.hold_da = state["started"] = True
    run.send(b"e")
    ok = run.wait_text("edit.com gave 0")
    run.hold_da = False
    path = os.path.join(run.dir, "editor.in")
    got = open(path, "rb").read() if os.path.exists(path) else b"?"
    run.send(b"q")
    run.ended()
    check("reports in flight at hand-back never reach the started program",
          ok and state["reports_sent"] and got == b"",
          "editor read %r; reports sent %s; editor returned: %s" % (got, state["reports_sent"], ok))


def case_late_answers():
    """Over a slow link the start's answers come after the program has stopped waiting for
    them: they never become keys, and the hand-back still waits for its own answer."""
    editor = ('stty -icanon min 0 time 5 2>/dev/null\n'
              'dd bs=1 count=64 of="$PWD/editor.in" 2>/dev/null\nexit 0\n')
    run = probe("late-answers", editor_body=editor, answer_delay=0.4)
    shown = run.wait_text("probe ready")
    late = poll(lambda: run.replies_due == 0, WAIT)    # all the start's answers have come, late
    run.send(b"a")
    one_key = run.wait_text("key 1E61 count 1")
    run.send(b"e")
    ok = run.wait_text("edit.com gave 0")
    path = os.path.join(run.dir, "editor.in")
    got = open(path, "rb").read() if os.path.exists(path) else b"?"
    run.send(b"q")
    run.ended()
    check("late answers: never keys, the hand-back waits for its answer",
          shown and late and one_key and ok and got == b"",
          "answers all sent %s; first key counted as 1: %s; editor read %r:\n%s"
          % (late, one_key, got, run.text()))


def case_keyboard_protocol():
    """A terminal that speaks the keyboard protocol gets it pushed, sends Esc as CSI 27 u,
    and has it popped on every way the terminal is handed back."""
    runs = {}
    for how in ("exit", "editor", "TERM", "stop"):
        runs[how] = probe("keyboard-" + how, keyboard=0)
        if not runs[how].wait_text("probe ready"):
            check("keyboard protocol " + how, False, "the probe never showed")
    for how, run in runs.items():
        run.send(b"\x1b[27u")                     # Esc, as such a terminal sends it
        esc = run.wait_text("key 011B count 1")
        mark = len(run.output())
        if how == "exit":
            run.send(b"q")
        elif how == "editor":
            run.send(b"e")
            run.wait_text("edit.com gave 0")
            run.send(b"q")
        elif how == "stop":
            signal_to(run, signal.SIGTSTP)
            poll(lambda: run.state() == "T", WAIT, every=0.01)
            signal_to(run, signal.SIGCONT)
            poll(lambda: run.output().count(b"\x1b[>1u") >= 2, WAIT)   # taken back
            run.send(b"q")
        else:
            signal_to(run, signal.SIGTERM)
        run.ended()
        data = run.output()
        after = data[mark:]
        pushes, pops = data.count(b"\x1b[>1u"), data.count(b"\x1b[<u")
        want = {"exit": 1, "editor": 2, "TERM": 1, "stop": 2}[how]
        check("keyboard protocol: Esc at once, pushed and popped around %s" % how,
              esc and pushes == want and pops == want and after.rfind(b"\x1b[<u") > after.rfind(b"\x1b[>1u"),
              "Esc seen %s, %d pushes, %d pops (want %d)" % (esc, pushes, pops, want))


def case_protocol_stop_cycles():
    """Fifty stops from outside (SIGSTOP, which the program never sees, then SIGCONT) and
    ten of its own (SIGTSTP): each time the terminal is taken back, but the keyboard
    protocol is pushed only where it was popped, so pushes and pops stay equal and the
    terminal's stack is empty at the end."""
    run = probe("keyboard-cycles", keyboard=0)
    ready = run.wait_text("probe ready")
    for i in range(60):
        outside = i < 50
        signal_to(run, signal.SIGSTOP if outside else signal.SIGTSTP)
        poll(lambda: run.state() == "T", WAIT, every=0.005)
        seen = len(run.output())
        signal_to(run, signal.SIGCONT)
        poll(lambda: run.state() != "T", WAIT, every=0.005)
        # Taken back: the full-screen mode goes out again.
        poll(lambda: run.output().find(SMCUP, seen) >= 0, timeout=3, every=0.005)
    run.send(b"q")
    ended = run.ended()
    data = run.output()
    pushes, pops = data.count(b"\x1b[>1u"), data.count(b"\x1b[<u")
    check("keyboard protocol: 50 stops from outside and 10 of its own: as many pops as pushes",
          ready and ended and pushes == pops == 11 and data.rfind(b"\x1b[<u") > data.rfind(b"\x1b[>1u"),
          "ready %s, ended %s, %d pushes, %d pops (want 11 each)" % (ready, ended, pushes, pops))


def case_protocol_signals():
    """Under the keyboard protocol Ctrl-C, Ctrl-\\ and Ctrl-Z come as CSI code ; 5 u, not as
    the bytes the terminal driver makes signals of: they signal all the same (a lock
    modifier changes nothing), and what was typed after them is dropped as the driver
    drops it."""
    keys = (("Ctrl-C", b"\x1b[99;5u", 128 + signal.SIGINT),
            ("Ctrl-C with Caps Lock", b"\x1b[99;69u", 128 + signal.SIGINT),
            ("Ctrl-\\", b"\x1b[92;5u", 128 + signal.SIGQUIT),
            ("Ctrl-Z", b"\x1b[122;5u", None))
    runs = [(what, key, status, probe("protocol-signal-%d" % i, keyboard=0))
            for i, (what, key, status) in enumerate(keys)]
    for what, key, status, run in runs:
        name = "keyboard protocol: %s signals" % what
        if not run.wait_text("probe ready"):
            check(name, False, "the probe never showed")
            run.kill()
            continue
        run.send(key + b"x")                     # the x is dropped with the signal
        if status is not None:
            ended = run.ended()
            why = run.given_back()
            check(name + ", ends with %d and gives the terminal back" % status,
                  ended and run.status == status and not why and "key 0078" not in run.text(),
                  "ended %s, status %s, %s" % (ended, run.status, "; ".join(why) or "given back"))
            continue
        stopped = poll(lambda: run.state() == "T", WAIT, every=0.01)
        signal_to(run, signal.SIGCONT)
        back = poll(lambda: run.output().count(b"\x1b[>1u") >= 2, WAIT)   # taken again
        run.send(b"q")
        ended = run.ended()
        check(name + ": a stop, and fg brings it back",
              stopped and back and ended and run.status == 0 and "key 0078" not in run.text(),
              "stopped %s, taken back %s, ended %s with %s" % (stopped, back, ended, run.status))


def case_repeat_probe():
    """The first screen goes out at once with the shade repeated, as xterm-256color's
    description says it may be, across rows too. Where the answers show that CSI n b
    repeats the shade so, nothing goes again; where the terminal repeats only within
    rows, only letters (as tmux does) or nothing, the screen goes again once, repeating
    what it may, and shows right."""
    for name, cols, honoured, shade_after in (("both", [2, 4, 4, (2, 2)], True, False),
                                              ("within rows", [2, 4, 4], False, True),
                                              ("letters", [2, 2, 4], False, False),
                                              ("none", [2, 2, 2], False, False)):
        run = start("repeat-" + name.replace(" ", "-"), answer_cols=cols)
        shown = run.wait_text("One message")
        repainted = poll(lambda: run.output().count(CLEAR) >= 2, timeout=1.5)
        data = run.output()
        frames = data[data.find(DA_QUERY) + 3:]
        first_repeated = SHADE_REPEAT.search(frames[:frames.find(CLEAR, frames.find(CLEAR) + 1)]
                                             if repainted else frames) is not None
        after = frames[frames.rfind(CLEAR):] if repainted else b""
        ok = shown and first_repeated and repainted != honoured and \
            (SHADE_REPEAT.search(after) is not None) == shade_after
        lines = run.screen().display
        ok = ok and lines[0].startswith("\u2591" * 19) and "One message" in "\n".join(lines)
        check("repeat probe %s: the shade repeated at once, %s" % (name, "kept" if honoured else "then again as the answers say"),
              ok, "shown %s, first repeated %s, repainted %s, %d bytes:\n%s"
              % (shown, first_repeated, repainted, len(frames), "\n".join(lines)))
        signal_to(run, signal.SIGTERM)
        run.ended()


def case_wide_glyphs():
    """A terminal that draws the ambiguous-width glyphs two cells wide gets the screen
    again in the line-drawing set and ASCII; one that draws them narrow, or answers
    nothing, keeps UTF-8. The layout is the same whatever the width."""
    layouts = {}
    for name, col, answers in (("narrow", 2, True), ("wide", 3, True), ("silent", 2, False)):
        run = start("glyphs-" + name, answer_col=col, answers=answers)
        shown = run.wait_text("One message")
        want_utf8 = name != "wide"
        if not want_utf8:
            poll(lambda: run.output().count(CLEAR) >= 2, timeout=2)
        data = run.output()
        last = data[data.rfind(CLEAR):]
        utf8 = any(b >= 0x80 for b in last)
        lines = run.screen().display
        layouts[name] = [(r, l.find("One message")) for r, l in enumerate(lines) if "One message" in l]
        check("glyphs %s: %s" % (name, "UTF-8" if want_utf8 else "again in the line-drawing set and ASCII only"),
              shown and utf8 == want_utf8 and (want_utf8 or b"\x1b(0" in last),
              "shown %s, UTF-8 bytes in the last frame %s" % (shown, utf8))
        signal_to(run, signal.SIGTERM)
        run.ended()
    check("glyphs: the same layout whatever the width", layouts["wide"] == layouts["narrow"] == layouts["silent"],
          repr(layouts))


def case_held_answers():
    """Over a far link the whole first screen goes out before the answers come, the
    shade repeated; answers that confirm it send nothing again, an answer that the glyph
    is wide repaints the screen once, in the line-drawing set."""
    for name, cols in (("narrow", [2, 4, 4, (2, 2)]), ("wide", [3, 7, 4, (2, 2)])):
        run = start("held-" + name, answer_cols=cols, answer_delay=0.3)
        answered = poll(lambda: run.before_da_answer is not None and run.replies_due == 0, WAIT)
        shown = run.wait_text("One message")
        if name == "wide":
            poll(lambda: run.output()[run.before_da_answer or 0:].count(CLEAR) >= 1, timeout=2)
        data = run.output()
        at = run.before_da_answer or len(data)
        asked = data.find(DA_QUERY) + len(DA_QUERY)
        first, later = data[asked:at], data[at:]
        before = pyte.Screen(run.cols, run.rows)
        pyte.ByteStream(before).feed(xterm_repeats(data[:at]))
        before_text = "\n".join(before.display)
        whole_first = "One message" in before_text and before.display[0] == "\u2591" * 80
        if name == "narrow":
            ok = CLEAR not in later and SHADE_REPEAT.search(first) is not None
            why = "nothing again after the answers"
        else:
            ok = later.count(CLEAR) == 1 and b"\x1b(0" in later and \
                not any(b >= 0x80 for b in later[later.find(CLEAR):])
            why = "one repaint after the answers, in the line-drawing set"
        check("held answers %s: the whole first screen before the answers, then %s" % (name, why),
              answered and shown and whole_first and ok,
              "answered %s, shown %s, whole first %s (%d bytes before the answers, %d after):\n%s"
              % (answered, shown, whole_first, len(first), len(later), before_text))
        signal_to(run, signal.SIGTERM)
        run.ended()
    # Once xterm's answers are in, the hand-back asks for its own answer to wait for.
    run = probe("held-editor", answer_delay=0.3)
    shown = run.wait_text("probe ready")
    answered = poll(lambda: run.replies_due == 0 and run.before_da_answer is not None, WAIT)
    run.send(b"e")
    edited = run.wait_text("edit.com gave 0")
    run.send(b"q")
    run.ended()
    check("held answers: xterm's device attributes answer counts, the hand-back asks again",
          shown and answered and edited and run.output().count(DA_QUERY) >= 2,
          "shown %s, answered %s, editor ran %s, %d device attributes queries"
          % (shown, answered, edited, run.output().count(DA_QUERY)))
    # Leaving before the answers came: leaving waits for them, so that none is left for
    # the shell to read as typed.
    run = probe("held-leave", answer_delay=0.3)
    shown = run.wait_text("probe ready")
    run.send(b"q")
    ended = run.ended()
    left = struct.unpack("i", fcntl.ioctl(run.slave, termios.FIONREAD, b"\0\0\0\0"))[0]
    check("held answers: leaving before they come takes them, none is left for the shell",
          shown and ended and run.replies_due == 0 and left == 0,
          "shown %s, ended %s, answers still due %d, %d bytes left unread" % (shown, ended, run.replies_due, left))


def case_pause_from_shown():
    """The welcome's two seconds count from when the terminal has shown it: the cursor
    report asked after it is held back, and the welcome stays until it is answered and
    two seconds more have passed. A key typed meanwhile is kept for the sender's name."""
    run = start("pause-shown")
    run.cprs_answered_before_hold = 4          # the start's own reports are answered
    shown = run.wait_text("One message")
    asked = poll(lambda: len(run.held_cprs) == 1, timeout=3)
    run.send(b"z")
    time.sleep(2.5)
    still = "One message" in run.text() and "From:" not in run.text()
    released = time.monotonic()
    run.release_cprs()
    header = poll(lambda: "From:" in run.text(), timeout=6)
    waited = time.monotonic() - released
    typed = run.wait_text("From: Z", timeout=3)
    check("pause: the welcome stands until the terminal said it shows it, then two seconds",
          shown and asked and still and header and 1.5 <= waited and typed,
          "shown %s, report asked %s, still up 2.5 s later %s, header %s %.1f s after the answer, "
          "the key kept %s:\n%s" % (shown, asked, still, header, waited, typed, run.text()))
    signal_to(run, signal.SIGTERM)
    run.ended()


def case_clean_after_signal():
    """Under GNU screen, whose default keeps no alternate screen, an end by a signal
    leaves the screen as clean as a normal end does: nothing of the dialog stays for the
    shell's prompt to be drawn over. The harness's screen, like screen's, has no
    alternate one."""
    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
        run = start("clean-" + sig.name, env={"TERM": "screen", "STY": "4242.pts-0.host"})
        shown = run.wait_text("One message")
        # Every report asked so far is answered before the signal, the welcome's own too,
        # which goes out just after its frame: so the output rests a moment first. An
        # answer still on its way as the program ends is case_reports_in_flight's business;
        # one held up past the program's bound, as on a loaded machine, would be echoed
        # onto this screen.
        time.sleep(0.3)
        shown = shown and run.queries_answered()
        signal_to(run, sig)
        ended = run.ended()
        left = [l for l in run.screen().display if l.strip()]
        check("clean after %s under GNU screen: nothing of the dialog is left" % sig.name,
              shown and ended and not left, "shown %s, ended %s, left on screen: %r" % (shown, ended, left[:3]))


def case_esc_in_gnu_screen():
    """Inside a real GNU screen one Esc closes the To Whom list. Screen holds a lone Esc
    until the next byte once a program in it has asked for mouse reports, so the program
    asks for none there: screen never tells the terminal to report the mouse."""
    if not shutil.which("screen"):
        return check("esc in GNU screen", False, "screen is not installed")
    def setup(run):
        stand_ins(run)
        screens = os.path.join(run.dir, "screens")
        os.makedirs(screens, mode=0o700, exist_ok=True)
        write_script(os.path.join(run.dir, "screenrc"), "startup_message off\n")
    screens = {"SCREENDIR": os.path.join(work(), "gnu-screen", "screens")}
    run = Run("gnu-screen", ["/usr/bin/screen", "-q", "-c", "screenrc", "-S", "veririre-e2e", PROGRAM],
              setup=setup, env=screens)
    asked = run.wait_text("From:")
    if asked:
        run.send(b"john\r")
    listed = asked and run.wait_text("Security Level")
    if listed:
        time.sleep(0.5)                          # the list waits for its key
        sent = time.monotonic()
        run.send(b"\x1b")
    closed = listed and poll(lambda: "Subject:" in run.text(), timeout=3)
    took = time.monotonic() - sent if listed else 0
    reporting = b"\x1b[?1000h" in run.output() or b"\x1b[?1003h" in run.output()
    check("one Esc closes a list inside GNU screen, which is never asked to report the mouse",
          closed and not reporting,
          "From: %s, list %s, closed %s (%.2f s), mouse reporting asked %s:\n%s"
          % (asked, listed, closed, took, reporting, run.text()))
    # Its server outlives a signal to the screen we started, the program in it with it.
    subprocess.run(["/usr/bin/screen", "-S", "veririre-e2e", "-X", "quit"], env=dict(os.environ, **screens),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT)
    if not run.ended():
        run.kill()


SOLARIZED_DARK = ["073642", "dc322f", "859900", "b58900", "268bd2", "d33682", "2aa198", "eee8d5",
                  "002b36", "cb4b16", "586e75", "657b83", "839496", "6c71c4", "93a1a1", "fdf6e3"]


def case_colours_undersold():
    """Under TERM=xterm, whose description names 8 colours, a terminal that says it is
    xterm and has a far theme gets the PC's colours by index; one that does not say who it
    is keeps its own. Inside tmux (TMUX set), which never answers for the palette, the
    palette is not asked and the PC's colours go out from the first frame."""
    def answering(identity):
        seen = {"at": 0}

        def on_output(run, data):
            out = bytes(run.output())
            done = seen["at"]
            for m in re.finditer(rb"\x1b\]4;(\d+);\?\x1b\\|\x1b\[>q|\x1b\[>c|\x1b\[c", out[seen["at"]:]):
                if m.group() == DA_QUERY:            # answered here, after the rest, in order
                    run.send(DA1)
                elif m.group(1) is not None:
                    run.send(palette(m.group(1), ("rgb:" + "/".join(
                        SOLARIZED_DARK[int(m.group(1))][i:i + 2] for i in (0, 2, 4))).encode()))
                elif identity and m.group() == b"\x1b[>q":
                    run.send(XTVERSION)
                elif identity:
                    run.send(DA2)
                done = seen["at"] + m.end()
            seen["at"] = max(done, len(out) - 24)     # a query cut by the read is kept
        return on_output

    for what, env, identity, want_pc, want_asked in (
            ("xterm under TERM=xterm, solarized", {"TERM": "xterm"}, True, True, True),
            ("a terminal that says nothing of itself", {"TERM": "xterm"}, False, False, True),
            ("tmux", {"TERM": "tmux-256color", "TMUX": "/tmp/tmux-0/default,1,0"}, False, True, False)):
        run = start("undersold-" + what.split()[0], env=env, on_output=answering(identity),
                    setup=lambda r: setattr(r, "hold_da", True))
        shown = run.wait_text("One message")
        time.sleep(1.5)                          # the answers are in, and what they mend
        sent = bytes(run.output())
        pc = re.search(rb"\x1b\[(?:[0-9;]*;)?[34]8;5;\d+", sent) is not None
        asked = b"\x1b]4;" in sent
        check("colours where TERM says 8: %s" % what, shown and pc == want_pc and asked == want_asked,
              "shown %s, PC colours %s (expected %s), palette asked %s (expected %s)"
              % (shown, pc, want_pc, asked, want_asked))
        signal_to(run, signal.SIGTERM)
        run.ended()


def case_huge_description():
    """A terminal whose size reads 0x0 falls back on its description's, and a description
    that says cols#100000 and lines#2147483647 gets a bounded size: the program paints a
    frame of at most a few megabytes, once, and still answers keys."""
    def setup(run):
        stand_ins(run)
        src = os.path.join(run.dir, "huge.src")
        with open(src, "w") as f:
            f.write("xterm-huge|a terminal of a broken size,\n"
                    "\tbce@, cols#100000, lines#2147483647, use=xterm-256color,\n")
        subprocess.run(["tic", "-o", os.path.join(run.dir, "terminfo"), src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run = Run("huge", [PROGRAM], rows=0, cols=0, setup=setup,
              env={"TERM": "xterm-huge", "TERMINFO": os.path.join(work(), "huge", "terminfo")})
    time.sleep(3)
    first = len(run.output())
    time.sleep(1)
    later = len(run.output()) - first
    rss = 0
    try:
        with open("/proc/%d/status" % run.pid) as f:
            rss = int(next(l for l in f if l.startswith("VmRSS:")).split()[1])
    except (OSError, StopIteration):
        pass
    alive = not run.ended(0.1)
    check("a description of 100000 columns: a bounded frame, once",
          alive and first < 20_000_000 and later < 100_000 and rss < 100_000,
          "alive %s, %d bytes in 3 s, %d in the second after, RSS %d KiB" % (alive, first, later, rss))
    signal_to(run, signal.SIGTERM)
    run.ended()


def case_paste_ends():
    """A paste ends at its end marker however a gap splits it, and one whose end never
    comes ends after a second of silence: keys are keys again. A Ctrl-C sent as the
    keyboard protocol's CSI u inside a paste still ends the program."""
    run = start("paste-split")
    asked = run.wait_text("From:")
    run.send(b"\x1b[200~john")
    run.send(b"\x1b[20")
    time.sleep(0.2)                              # longer than the Esc wait
    run.send(b"1~ lee\r")
    split = run.wait_text("To Whom", timeout=5) and "From: John_Lee" in run.text()
    check("a paste's end marker split by a gap ends it", asked and split, run.text())
    signal_to(run, signal.SIGTERM)
    run.ended()

    run = start("paste-endless")
    asked = run.wait_text("From:")
    run.send(b"\x1b[200~ann")
    time.sleep(1.5)
    run.send(b"\r")
    over = run.wait_text("To Whom", timeout=5) and "From: Ann" in run.text()
    check("a paste whose end never comes is over after a second: Enter is Enter again", asked and over,
          run.text())
    signal_to(run, signal.SIGTERM)
    run.ended()

    run = start("paste-ctrl-c")
    asked = run.wait_text("From:")
    run.send(b"\x1b[200~ann\x1b[99;5u")
    ended = run.ended(5)
    check("Ctrl-C as CSI u inside a paste ends the program", asked and ended and run.status == 130,
          "ended %s with %s" % (ended, run.status))


def case_slow_answers():
    """Answers that come late and slowly, five bytes every 100 ms, or cut by a gap longer
    than the Esc wait, are never typed into a field."""
    run = start("slow-answers")
    asked = run.wait_text("From:")
    answers = palette(b"1", b"rgb:aaaa/0000/0000") + b"\x1b[?6c" + XTVERSION
    for i in range(0, len(answers), 5):
        run.send(answers[i:i + 5])
        time.sleep(0.1)
    run.send(b"\x1b[?64;")
    time.sleep(0.3)
    run.send(b"1;2c")
    run.send(b"ann")
    typed = run.wait_text("From: Ann", timeout=5)
    time.sleep(0.2)
    row = next((l.strip("░║ ") for l in run.screen().display if "From:" in l), "")
    check("slow and cut answers are no keys", asked and typed and row == "From: Ann",
          "the sender's row: %r" % row)
    signal_to(run, signal.SIGTERM)
    run.ended()


def case_typed_before_start():
    """Keys typed while the program starts, before it has the terminal, keep their Enters,
    which the terminal's driver has made line feeds by then; a Ctrl-J typed afterwards is
    no Enter."""
    run = with_stand_ins(["/bin/sh", "-c", 'sleep 0.5; exec "$0"', PROGRAM], "typed-before")
    run.send(b"john\r\rjane\r")                # the sender, Specific User, the user
    asked = run.wait_text("Subject:")
    text = run.text()
    run.send(b"sub\n")                           # Ctrl-J: no Enter now
    time.sleep(0.3)
    after = run.text()
    check("keys typed before the start keep their Enters, and only those",
          asked and "From: John" in text and "To Username: Jane" in text and "Read Access" not in after
          and "READ ACCESS" not in after,
          "subject asked %s:\n%s" % (asked, after))
    signal_to(run, signal.SIGTERM)
    run.ended()


EDITOR_WAITS = """echo $$ >edit.pid
sleep 60 &
echo $! >sleep.pid
while [ ! -e go ]; do sleep 0.05; done
kill $! 2>/dev/null
exit 0
"""


def to_the_editor(run):
    """Answers the dialog up to the message, which the editor writes: true once it runs."""
    for wait, keys in (("From:", b"ann\r"), ("To Whom", b"\r"), ("To Username:", b"bob\r"),
                       ("Subject:", b"s\r"), ("READ ACCESS", b"\r"), ("Conference #:", b"1\r"),
                       ("Message", b"\r")):
        if not run.wait_text(wait):
            return False
        run.send(keys)
    return poll(lambda: os.path.exists(os.path.join(run.dir, "sleep.pid")), WAIT)


def pid_alive(pid):
    return proc_state(pid) not in (None, "Z")


def case_editor_and_signals():
    """An ending signal sent to the program while the editor runs ends the editor and its
    children first, then the program by that signal, the terminal given back: nothing it
    started is left running. Ctrl-Z in the editor stops the program with it, and a
    continue brings both back."""
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
        run = start("editor-" + sig.name, editor_body=EDITOR_WAITS, linger=4)
        running = to_the_editor(run)
        pids = []
        if running:
            pids = [int(open(os.path.join(run.dir, n)).read()) for n in ("edit.pid", "sleep.pid")]
        signal_to(run, sig)
        ended = run.ended(10)
        left = [p for p in pids if pid_alive(p)]   # the shell still has the terminal
        why = run.given_back() if ended else ["not ended"]
        check("%s while the editor runs: the editor and its child end, then the program, by it" % sig.name,
              running and ended and run.status == 128 + sig and not left and not why,
              "editor ran %s, ended %s with %s, still running %s, %s"
              % (running, ended, run.status, left, "; ".join(why) or "given back"))
    run = start("editor-stop", editor_body=EDITOR_WAITS)
    running = to_the_editor(run)
    run.send(b"\x1a")                             # Ctrl-Z, to the editor's group
    stopped = poll(lambda: run.state() == "T", WAIT, every=0.01)
    signal_to(run, signal.SIGCONT)
    continued = poll(lambda: run.state() != "T", WAIT, every=0.01)
    open(os.path.join(run.dir, "go"), "w").close()
    asked = run.wait_text("Send Message", timeout=10)
    run.send(b"n")
    ended = run.ended()
    check("Ctrl-Z in the editor stops the program with it, a continue brings both back",
          running and stopped and continued and asked and ended and run.status == 0,
          "editor ran %s, stopped %s, continued %s, question %s, ended %s with %s"
          % (running, stopped, continued, asked, ended, run.status))


def case_shift_f3_after_the_answers():
    """Once the start's cursor reports are in, the same bytes are xterm's Shift-F3: a key,
    not a report."""
    run = probe("shift-f3")
    ready = run.wait_text("probe ready")
    time.sleep(0.5)                              # the answers are in
    run.send(b"\x1b[1;2R")
    key = run.wait_text("key 5600", timeout=5)
    check("Shift-F3 after the answers is a key", ready and key, run.text())
    run.send(b"q")
    run.ended()


def case_paste_open_at_the_editor():
    """A paste begun as the editor starts ends with our modes: once the editor is done,
    Enter at the question is Enter."""
    run = start("paste-editor")
    for wait, keys in (("From:", b"ann\r"), ("To Whom", b"\r"), ("To Username:", b"bob\r"),
                       ("Subject:", b"s\r"), ("READ ACCESS", b"\r"), ("Conference #:", b"1\r"),
                       ("Message", b"\r\x1b[200~")):
        if not run.wait_text(wait):
            break
        run.send(keys)
    asked = run.wait_text("Send Message")
    run.send(b"\r")
    ended = run.ended(5)
    posted = os.path.exists(os.path.join(run.dir, "varn.rec"))
    check("a paste open as the editor starts is over when it is done", asked and ended and posted,
          "question %s, ended %s with %s, posted %s" % (asked, ended, run.status, posted))


def case_surround():
    """Around the centred screen the terminal shows black, not its own background, at start
    and after a resize; and on terminals that have 16 colours though their descriptions say
    8, bright colours go as colours, never as bold. TERM=xterm erases in the background
    colour, TERM=screen does not."""
    def wrong_cell(run, since):
        # pyte erases only the cells it has stored; a terminal has them all from the start.
        scr = pyte.Screen(run.cols, run.rows)
        for r in range(run.rows):
            for c in range(run.cols):
                scr.buffer[r][c] = scr.default_char
        pyte.ByteStream(scr).feed(run.output()[since:])
        top, left = (run.rows - 25) // 2, (run.cols - 80) // 2
        for r in range(run.rows):
            for c in range(run.cols):
                inside = top <= r < top + 25 and left <= c < left + 80
                bg = scr.buffer[r][c].bg
                if (inside and bg == "default") or (not inside and bg != "black"):
                    return "at %dx%d cell %d,%d is %s" % (run.cols, run.rows, r, c, bg)
        return ""

    def settled(run, since):
        poll(lambda: not wrong_cell(run, since), WAIT, every=0.1)
        return wrong_cell(run, since)

    for term in ("xterm", "screen"):
        run = start("surround-" + term, rows=31, cols=100, env={"TERM": term})
        if not run.wait_text("From:"):
            check("surround " + term, False, "From: never showed:\n" + run.text())
            run.kill()
            continue
        why = [w for w in [settled(run, 0)] if w]
        since = len(run.output())
        run.resize(28, 90)
        why += [w for w in [settled(run, since)] if w]
        sent = run.output()
        if b"\x1b[1m" in sent:
            why.append("bold sent")
        if not re.search(rb"\x1b\[9[0-7]m", sent):
            why.append("no bright colour sent")
        check("surround (TERM=%s): black at 100x31 and after a resize to 90x28; bright without bold"
              % term, not why, "; ".join(why))
        signal_to(run, signal.SIGTERM)
        run.ended()


CASES = {
    "burst": case_signal_burst,
    "signals": case_ending_signals,
    "ignored": case_ignored_at_start,
    "ignored-job-control": case_ignored_job_control,
    "first-ms": case_first_milliseconds,
    "overflow": case_stack_overflow,
    "nonblock": case_nonblocking_terminal,
    "stalled": case_stalled_terminal,
    "slow": case_slow_terminal,
    "ctrl-z": case_ctrl_z_never_on_normal_screen,
    "in-flight": case_reports_in_flight,
    "glyphs": case_wide_glyphs,
    "late": case_late_answers,
    "keyboard": case_keyboard_protocol,
    "protocol-signals": case_protocol_signals,
    "protocol-cycles": case_protocol_stop_cycles,
    "repeat": case_repeat_probe,
    "surround": case_surround,
    "held": case_held_answers,
    "pause": case_pause_from_shown,
    "clean": case_clean_after_signal,
    "gnu-screen": case_esc_in_gnu_screen,
    "undersold": case_colours_undersold,
    "huge": case_huge_description,
    "paste": case_paste_ends,
    "slow-answers": case_slow_answers,
    "typed-before": case_typed_before_start,
    "editor-signals": case_editor_and_signals,
    "shift-f3": case_shift_f3_after_the_answers,
    "paste-editor": case_paste_open_at_the_editor,
}


def main():
    global PROGRAM, PROBE
    PROGRAM, PROBE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    wanted = sys.argv[3:]
    t0 = time.monotonic()
    try:
        for name, fn in CASES.items():
            if not wanted or name in wanted:
                try:
                    fn()
                except Exception:
                    check(name, False, "the harness failed:\n" + traceback.format_exc())
    finally:
        if WORK:
            shutil.rmtree(WORK, ignore_errors=True)
    print("pty cases: %d failed, %.1f s" % (len(failures), time.monotonic() - t0))
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--job"]:
        job(json.loads(sys.argv[2]))
    else:
        sys.exit(main())
