"""Programs on pseudo-terminals, and the loop that reads them.

Each Proc is one program on a fresh 80x25 pty as its controlling terminal. pump() reads
every live one, whichever the harness is waiting on, so that no program's output waits
and every read is timestamped as it comes; the wait_* functions pump until something
holds or a time limit passes, and raise RunFailed with what the screen showed.

The terminal's answers to queries go back at once, or held answer_delay seconds as over
a far link: held ones sit in a queue that pump() writes out when they are due, so the
program's other output is read and timestamped meanwhile."""

import collections
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time

from .params import (COLS, DRAIN_READS, EXIT_LIMIT_S, HWM_EVERY_S, LINGER_S, REST_S, ROWS,
                     SCREEN_LIMIT_S)
from .procfs import peak_rss_kib
from .terminal import Terminal


class RunFailed(Exception):
    pass


def take_terminal():
    # Runs in the child between fork and exec, with the slave already on 0 and 1.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Proc:
    """One program on a fresh pty. Every live one is read by pump(), whichever is waited on."""

    live = []

    def __init__(self, label, argv, env, cwd, raw_dir=None, answer_delay=0.0):
        self.label, self.argv, self.env, self.cwd = label, argv, env, cwd
        self.raw_dir = raw_dir
        self.answer_delay = answer_delay         # s an answer to a query is held
        self.held_answers = collections.deque()  # (time due, bytes) of those held, in order
        self.master = -1
        self.popen = None
        self.chunks = []          # (time, bytes) as read from the master
        self.sent = []            # (time, bytes) as written to it
        self.answered = []        # (time, bytes) written back as the terminal's answers
        self.nbytes = 0
        self.screen = Terminal(self.reply)
        self.last_out = None
        self.exit_t = None
        self.hwm = None
        self.hwm_t = None
        self.hwm_every = HWM_EVERY_S
        self.next_hwm = 0.0
        self.err = None
        self.stopped = False

    def start(self):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.err = tempfile.TemporaryFile(dir=self.cwd)
        self.master = master
        Proc.live.append(self)
        try:
            self.t0 = time.monotonic()
            self.popen = subprocess.Popen(self.argv, stdin=slave, stdout=slave,
                                          stderr=self.err, cwd=self.cwd, env=self.env,
                                          preexec_fn=take_terminal)
        except OSError as e:
            raise RunFailed(f"{self.label}: cannot start {self.argv[0]}: {e.strerror}") from e
        finally:
            os.close(slave)
        self.pid = self.popen.pid
        self.last_out = self.t0
        self.poll_hwm(self.t0)
        return self

    # Reading.
    def read_ready(self):
        try:
            data = os.read(self.master, 65536)
        except OSError:          # EIO: every holder of the slave has closed it
            data = b""
        if not data:
            self.close_master()
            return
        at = time.monotonic()
        self.chunks.append((at, data))
        self.nbytes += len(data)
        self.last_out = at
        self.screen.take(at, data)

    def close_master(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def poll_hwm(self, now):
        if self.exit_t is None and now >= self.next_hwm:
            v = peak_rss_kib(self.pid)
            if v is not None:
                self.hwm, self.hwm_t = v, time.monotonic()
            self.next_hwm = now + self.hwm_every

    def check_exit(self):
        if self.exit_t is None and self.popen is not None and self.popen.poll() is not None:
            self.exit_t = time.monotonic()

    @property
    def running(self):
        return self.exit_t is None

    # Writing.
    def write(self, data):
        if self.master < 0:
            raise RunFailed(f"{self.label}: the terminal closed before a key could be sent")
        at = time.monotonic()
        os.write(self.master, data)
        self.sent.append((at, data))
        return at

    def reply(self, data):
        """The terminal's answer to a query: written now, or queued to go when it is due."""
        if self.answer_delay > 0:
            self.held_answers.append((time.monotonic() + self.answer_delay, data))
        else:
            self.write_answer(data)

    def send_due_answers(self, now):
        while self.held_answers and self.held_answers[0][0] <= now:
            self.write_answer(self.held_answers.popleft()[1])

    def write_answer(self, data):
        """Dropped once the program has let go of the terminal."""
        if self.master < 0:
            return
        try:
            os.write(self.master, data)
        except OSError:
            return
        self.answered.append((time.monotonic(), data))

    def since(self, t):
        """The bytes read after time t, and the reads' times."""
        ch = [(at, d) for at, d in self.chunks if at > t]
        return b"".join(d for _, d in ch), [at for at, _ in ch]

    def stderr_text(self):
        if self.err is None:
            return ""
        try:
            self.err.seek(0)
            return self.err.read(2000).decode("utf-8", "replace").strip()
        except (OSError, ValueError):
            return ""

    def describe(self):
        """What a failure message shows: the screen, the exit status, the error output."""
        lines = [ln.rstrip() for ln in self.screen.lines()]
        while lines and not lines[-1]:
            lines.pop()
        shown = "\n".join("    |" + ln for ln in lines) or "    (blank)"
        st = "running" if self.running else f"exited with status {self.popen.returncode}"
        err = self.stderr_text()
        return (f"  {self.label}: {st}, {self.nbytes} bytes written; its screen:\n{shown}"
                + (f"\n  its error output: {err}" if err else ""))

    def stop(self):
        """Ends the program and anything it started (its own session and group), and reaps it."""
        if self.stopped:
            return
        self.stopped = True
        if self.popen is not None and self.popen.returncode is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            # Reaped here rather than through Popen, whose lock an interrupted poll may hold.
            try:
                _, status = os.waitpid(self.pid, 0)
                self.popen.returncode = os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                self.popen.poll()
        self.check_exit()
        self.close_master()
        if self.err is not None:
            self.err.close()
            self.err = None
        if self in Proc.live:
            Proc.live.remove(self)
        if self.raw_dir:
            self.save_raw()

    def save_raw(self):
        """Everything read and written, in time order, for a look by hand."""
        name = os.path.join(self.raw_dir, self.label.replace(" ", "_") + ".log")
        events = ([(t, "<", d) for t, d in self.chunks] + [(t, ">", d) for t, d in self.sent]
                  + [(t, "=", d) for t, d in self.answered])
        with open(name, "w") as f:
            for t, way, d in sorted(events, key=lambda e: e[0]):
                f.write(f"{(t - self.t0) * 1000:10.3f} {way} {len(d):5d} {d!r}\n")


def pump(timeout):
    """Reads whatever any live program has written, waiting at most timeout seconds."""
    now = time.monotonic()
    for p in Proc.live:
        p.poll_hwm(now)
        timeout = min(timeout, max(0.0, p.next_hwm - now)) if p.running else timeout
        p.send_due_answers(now)
        if p.held_answers:
            timeout = min(timeout, max(0.0, p.held_answers[0][0] - now))
    fds = {p.master: p for p in Proc.live if p.master >= 0}
    if fds:
        ready, _, _ = select.select(list(fds), [], [], max(0.0, timeout))
        for fd in ready:
            # What is there already is read at once, each read timestamped before the
            # screen is brought up to date.
            p = fds[fd]
            for _ in range(DRAIN_READS):
                p.read_ready()
                p.send_due_answers(time.monotonic())
                if p.master < 0 or not select.select([p.master], [], [], LINGER_S)[0]:
                    break
    else:
        time.sleep(max(0.0, timeout))
    now = time.monotonic()
    for p in Proc.live:
        p.send_due_answers(now)
        p.check_exit()


def wait_for(proc, cond, what, limit=SCREEN_LIMIT_S):
    """Pumps until cond() holds; returns the time of proc's latest read then."""
    end = time.monotonic() + limit
    while not cond():
        if time.monotonic() > end:
            raise RunFailed(f"{proc.label}: {what} not seen within {limit:.0f} s\n"
                            + proc.describe())
        if not proc.running and proc.master < 0:
            raise RunFailed(f"{proc.label}: ended while waiting for {what}\n" + proc.describe())
        pump(0.050)
    return proc.last_out


def wait_rest(procs, limit=SCREEN_LIMIT_S):
    """Pumps until none of procs has written anything for REST_S."""
    end = time.monotonic() + limit
    while True:
        now = time.monotonic()
        busy = [p for p in procs if p.master >= 0 and now - p.last_out < REST_S]
        if not busy:
            return
        if now > end:
            raise RunFailed(f"{busy[0].label}: output did not rest within {limit:.0f} s\n"
                            + busy[0].describe())
        pump(min(REST_S - (now - p.last_out) for p in busy) + 0.001)


def screen_ready(proc, cond, what, limit=SCREEN_LIMIT_S):
    """Waits until the screen shows what cond() looks for and output has rested; returns
    the time of the last read before the rest."""
    end = time.monotonic() + limit
    while True:
        wait_for(proc, cond, what, max(0.1, end - time.monotonic()))
        wait_rest([proc], max(0.1, end - time.monotonic()))
        if cond():
            return proc.last_out


def wait_exit(proc, limit=EXIT_LIMIT_S):
    end = time.monotonic() + limit
    while proc.running or proc.master >= 0:
        if time.monotonic() > end:
            if proc.running:
                raise RunFailed(f"{proc.label}: still running {limit:.0f} s after its last key\n"
                                + proc.describe())
            break                    # exited, but something it started holds the terminal
        pump(0.010)
    return proc.popen.returncode


def exited(proc):
    """An answer that ends the program: the terminal closed, so every byte is in."""
    return lambda: proc.master < 0 and not proc.running
