"""Programs on pseudo-terminals, and the loop that reads them.

Each Proc is one program on a fresh 80x25 pty as its controlling terminal. pump() reads
every live one, whichever the harness is waiting on, so that no program's output waits
and every read is timestamped as it comes; the wait_* functions pump until something
holds or a time limit passes, and raise RunFailed with what the screen showed.

Between the pty and the emulated terminal lies a Link (link.py): none at all by default,
or a far link that holds every byte both ways, or a paced line. The program's output is
read at once and timestamped as it leaves the program (`out`); it reaches the terminal
when the link says (`chunks`, timed by arrival); keys and the terminal's answers reach
the program when the link says too. pump() hands on whatever is due, so the program's
other output is read and timestamped meanwhile. Everything the harness waits for is what
the far terminal shows, at the times it shows it."""

import os
import select
import signal
import tempfile
import time

from harness import open_pty, spawn

from .link import Link
from .params import (COLS, DRAIN_READS, EXIT_LIMIT_S, HWM_EVERY_S, LINGER_S, REST_S, ROWS,
                     SCREEN_LIMIT_S)
from .procfs import on_cpu_ns, peak_rss_kib
from .terminal import Terminal


class RunFailed(Exception):
    pass


class Proc:
    """One program on a fresh pty. Every live one is read by pump(), whichever is waited on."""

    live = []

    def __init__(self, label, argv, env, cwd, raw_dir=None, link=None):
        self.label, self.argv, self.env, self.cwd = label, argv, env, cwd
        self.raw_dir = raw_dir
        self.link = link or Link()
        self.master = -1
        self.popen = None
        self.out = []             # (time, bytes) as read from the master: as the program wrote
        self.chunks = []          # (time, bytes) as they reached the terminal
        self.sent = []            # (time, bytes) of keys, as typed at the terminal
        self.answered = []        # (time, bytes) of the terminal's answers, reaching the program
        self.keys_in = []         # (time, bytes) of keys as they reached the program (a link only)
        self.nbytes = 0           # bytes that reached the terminal
        self.screen = Terminal(self.reply)
        self.last_out = None
        self.exit_t = None
        self.rusage = None        # of the process and the children it waited for, once reaped
        self.own_cpu_ns = None    # its own time on a CPU, read just before it was reaped
        self.hwm = None
        self.hwm_t = None
        self.hwm_every = HWM_EVERY_S
        self.next_hwm = 0.0
        self.err = None
        self.stopped = False

    def start(self):
        master, slave = open_pty(ROWS, COLS)
        self.err = tempfile.TemporaryFile(dir=self.cwd)
        self.master = master
        Proc.live.append(self)
        try:
            self.t0 = time.monotonic()
            self.popen = spawn(self.argv, slave, self.env, self.cwd, stderr=self.err)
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
        self.out.append((at, data))
        self.passed_on(at, data)
        if self.link.immediate:
            self.arrived(at, data)
        else:
            self.link.down.put(at, data)

    def passed_on(self, at, data):
        """What the program wrote, as it is read: nothing more here (a relay forwards it)."""

    def arrived(self, at, data):
        """Bytes of the program's output reach the terminal."""
        self.chunks.append((at, data))
        self.nbytes += len(data)
        self.last_out = at
        self.screen.take(at, data)

    def move(self, now):
        """Hands on what the link has brought by now, both ways."""
        if self.link.immediate:
            return
        for at, data, _ in self.link.down.due(now):
            self.arrived(at, data)
        for at, data, tag in self.link.up.due(now):
            self.into_program(data, tag, at)

    def wake_at(self):
        """When pump() must look at this program again at the latest; None: no hurry."""
        times = [t for t in (self.link.wake_at(),
                             self.next_hwm if self.running else None) if t is not None]
        return min(times) if times else None

    @property
    def open(self):
        """The terminal may still get bytes from the program: its pty is open, or bytes
        are still on the way."""
        return self.master >= 0 or self.link.down.busy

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
        """Reaps the program once it has exited, its CPU times read first."""
        if self.exit_t is not None or self.popen is None or self.popen.returncode is not None:
            if self.exit_t is None and self.popen is not None:
                self.exit_t = time.monotonic()
            return
        try:
            if os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
                return
        except ChildProcessError:
            self.popen.poll()
            self.exit_t = time.monotonic()
            return
        self.own_cpu_ns = on_cpu_ns(self.pid)    # a zombie still has its own
        self.reap(os.WNOHANG)

    def reap(self, flags):
        try:
            pid, status, ru = os.wait4(self.pid, flags)
        except ChildProcessError:
            self.popen.poll()
        else:
            if pid == 0:
                return
            self.popen.returncode = os.waitstatus_to_exitcode(status)
            self.rusage = ru
        if self.exit_t is None:
            self.exit_t = time.monotonic()

    @property
    def cpu_ms(self):
        """utime + stime of the process and the children it waited for, once it has ended."""
        if self.rusage is None:
            return None
        return (self.rusage.ru_utime + self.rusage.ru_stime) * 1000

    @property
    def running(self):
        return self.exit_t is None

    # Writing.
    def write(self, data):
        """A key typed at the terminal; it reaches the program as the link says."""
        if self.master < 0:
            raise RunFailed(f"{self.label}: the terminal closed before a key could be sent")
        at = time.monotonic()
        self.sent.append((at, data))
        if self.link.immediate:
            os.write(self.master, data)
        else:
            self.link.up.put(at, data, "key")
        return at

    def reply(self, data, at):
        """The terminal's answer to a query it got at time at; it reaches the program as
        the link says."""
        if self.link.immediate:
            self.into_program(data, "answer", time.monotonic())
        else:
            self.link.up.put(at, data, "answer")

    def into_program(self, data, tag, at):
        """Bytes reach the program's input; dropped once it has let go of the terminal."""
        if self.master < 0:
            return
        try:
            os.write(self.master, data)
        except OSError:
            return
        if tag == "answer":
            self.answered.append((at, data))
        elif not self.link.immediate:
            self.keys_in.append((at, data))

    def since(self, t):
        """The bytes that reached the terminal after time t, and their arrival times."""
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
            self.reap(0)
        self.check_exit()
        self.close_master()
        self.link.down.clear()
        self.link.up.clear()
        if self.err is not None:
            self.err.close()
            self.err = None
        if self in Proc.live:
            Proc.live.remove(self)
        if self.raw_dir:
            self.save_raw()

    def save_raw(self):
        """Everything read and written, in time order, for a look by hand: < as the program
        wrote it, > keys as typed, = answers as they reached the program, and on a link
        ) output as it reached the terminal and ] keys as they reached the program."""
        name = os.path.join(self.raw_dir, self.label.replace(" ", "_") + ".log")
        events = ([(t, "<", d) for t, d in self.out] + [(t, ">", d) for t, d in self.sent]
                  + [(t, "=", d) for t, d in self.answered])
        if not self.link.immediate:
            events += ([(t, ")", d) for t, d in self.chunks]
                       + [(t, "]", d) for t, d in self.keys_in])
        with open(name, "w") as f:
            f.write(f"# {self.label}: {' '.join(self.argv)}; {self.link.describe()}\n")
            for t, way, d in sorted(events, key=lambda e: e[0]):
                f.write(f"{(t - self.t0) * 1000:10.3f} {way} {len(d):5d} {d!r}\n")


def pump(timeout):
    """Reads whatever any live program has written and hands on what the links have
    brought, waiting at most timeout seconds."""
    now = time.monotonic()
    for p in Proc.live:
        p.poll_hwm(now)
        p.move(now)
        due = p.wake_at()
        if due is not None:
            timeout = min(timeout, max(0.0, due - now))
    fds = {p.master: p for p in Proc.live if p.master >= 0}
    fds.update(Proc.extra_readers)
    if fds:
        ready, _, _ = select.select(list(fds), [], [], max(0.0, timeout))
        for fd in ready:
            p = fds[fd]
            if not isinstance(p, Proc):
                p(fd)                            # a reader of its own (a relay's terminal)
                continue
            # What is there already is read at once, each read timestamped before the
            # screen is brought up to date.
            for _ in range(DRAIN_READS):
                p.read_ready()
                p.move(time.monotonic())
                if p.master < 0 or not select.select([p.master], [], [], LINGER_S)[0]:
                    break
    else:
        time.sleep(max(0.0, timeout))
    now = time.monotonic()
    for p in Proc.live:
        p.move(now)
        p.check_exit()


Proc.extra_readers = {}      # fd: callable(fd), read by pump() beside the programs


def wait_for(proc, cond, what, limit=SCREEN_LIMIT_S):
    """Pumps until cond() holds; returns the time of proc's latest read then."""
    end = time.monotonic() + limit
    while not cond():
        if time.monotonic() > end:
            raise RunFailed(f"{proc.label}: {what} not seen within {limit:.0f} s\n"
                            + proc.describe())
        if not proc.running and not proc.open:
            raise RunFailed(f"{proc.label}: ended while waiting for {what}\n" + proc.describe())
        pump(0.050)
    return proc.last_out


def wait_rest(procs, limit=SCREEN_LIMIT_S, rest=REST_S):
    """Pumps until nothing has reached the terminal of any of procs for `rest` seconds,
    and nothing is on the way."""
    end = time.monotonic() + limit
    while True:
        now = time.monotonic()
        busy = [p for p in procs if p.link.down.busy
                or (p.master >= 0 and now - p.last_out < rest)]
        if not busy:
            return
        if now > end:
            raise RunFailed(f"{busy[0].label}: output did not rest within {limit:.0f} s\n"
                            + busy[0].describe())
        pump(max(0.0, min(rest - (now - p.last_out) for p in busy)) + 0.001)


def screen_ready(proc, cond, what, limit=SCREEN_LIMIT_S, rest=REST_S):
    """Waits until the screen shows what cond() looks for and output has rested; returns
    the time of the last read before the rest."""
    end = time.monotonic() + limit
    while True:
        wait_for(proc, cond, what, max(0.1, end - time.monotonic()))
        wait_rest([proc], max(0.1, end - time.monotonic()), rest)
        if cond():
            return proc.last_out


def wait_exit(proc, limit=EXIT_LIMIT_S):
    end = time.monotonic() + limit
    while proc.running or proc.open:
        if time.monotonic() > end:
            if proc.running:
                raise RunFailed(f"{proc.label}: still running {limit:.0f} s after its last key\n"
                                + proc.describe())
            break                    # exited, but something it started holds the terminal
        pump(0.010)
    return proc.popen.returncode


def exited(proc):
    """An answer that ends the program: the terminal closed, so every byte is in."""
    return lambda: not proc.open and not proc.running
