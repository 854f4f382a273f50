#!/usr/bin/python3
"""Measures veririre against dialog and whiptail on the same kinds of work.

Every program runs on a fresh 80x25 pseudo-terminal (LANG=C.UTF-8, TERM=xterm-256color
and then TERM=tmux-256color) as its controlling terminal. Keys are written to the master
side as a terminal would send them; everything the program writes is read, timestamped
and fed to pyte, a terminal emulator library, made to act as xterm where these programs
need it (the alternate screen, the answers to position and attribute queries), so that
"the screen shows X" can be asked at any moment. Figures:

  1. first paint: bytes and time until the first screen is complete, and that time
     over a trivial /bin/echo's time to first byte on the same kind of terminal;
  2. bytes per Down and per Up key in a pick list;
  3. bytes per printable key and per Backspace in a line of input;
  4. bytes of the response to a paste of 20 characters in one write;
  5. time from the Esc byte to its answer;
  6. time from a mouse click's release to its answer;
  7. CPU share and wake-ups per second over 5 s of waiting at a line, a pick list and
     a yes/no question;
  8. peak resident memory (VmHWM) of the program's own process, read just before it exits;
  9. bytes until the first prompt is ready for typing;
 10. bytes and time of a whole typical run, from the start to the exit (for the peers a
     shell script of their boxes asking the same questions);
 11. bytes and time of the full repaint after the editor returns (ours);
 12. what the byte counts take over a 9,600 and a 115,200 baud line.

The median and the range over the runs are printed in one table per TERM, and a table of
the slow-link times beside it. Nothing is judged: the figures are for reading.
"""

import argparse
import collections
import fcntl
import math
import os
import pty
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

SYSTEM_PYTHON = "/usr/bin/python3"        # Debian's, for which python3-pyte is packaged


def apt_install(packages):
    """Installs Debian packages with apt-get (as root, or through sudo), saying what it runs;
    an 'apt-get update' and a second try when the first fails. True when it ran at all."""
    cmd = ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + packages
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if os.geteuid() != 0:
        if shutil.which("sudo") is None:
            print(f"compare: {', '.join(packages)} not installed, and neither root nor sudo"
                  " is at hand to install them", file=sys.stderr)
            return False
        cmd = ["sudo", "env", "DEBIAN_FRONTEND=noninteractive"] + cmd
    print(f"compare: {', '.join(packages)} missing; running: {' '.join(cmd)}",
          file=sys.stderr, flush=True)
    if subprocess.call(cmd, env=env, stdout=sys.stderr) != 0:
        update = cmd[:cmd.index("apt-get") + 1] + ["update", "-q"]
        print(f"compare: that failed; running: {' '.join(update)} and trying again",
              file=sys.stderr, flush=True)
        subprocess.call(update, env=env, stdout=sys.stderr)
        subprocess.call(cmd, env=env, stdout=sys.stderr)
    return True


def need_pyte():
    """pyte, from Debian's python3-pyte: installed when missing, and the script run again
    under /usr/bin/python3 when the Python running it cannot import it."""
    try:
        import pyte
        return pyte
    except ImportError:
        pass

    def system_has_pyte():
        return os.access(SYSTEM_PYTHON, os.X_OK) and subprocess.call(
            [SYSTEM_PYTHON, "-c", "import pyte"], stderr=subprocess.DEVNULL) == 0
    if not system_has_pyte():
        apt_install(["python3-pyte"])
    here = os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON)
    if system_has_pyte():
        if not here:
            print(f"compare: {sys.executable} has no pyte; running again under"
                  f" {SYSTEM_PYTHON}", file=sys.stderr, flush=True)
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
        import importlib
        importlib.invalidate_caches()
        import pyte
        return pyte
    sys.exit("compare: needs the pyte terminal emulator: apt-get install python3-pyte,"
             f" then run this script with {SYSTEM_PYTHON}")


pyte = need_pyte()

ROWS, COLS = 25, 80
TERMS = ("xterm-256color", "tmux-256color")

REST_S = 0.150            # output has rested when nothing more came for this long
CLICK_HOLD_S = 0.050      # a mouse button is held this long in a click
FIRST_BYTE_LIMIT_S = 5.0  # a key that gets no byte at all within this is unanswered
SCREEN_LIMIT_S = 10.0     # any screen waited for (ours shows two 2 s pauses on the way)
EXIT_LIMIT_S = 15.0       # from the last key to the program's exit
IDLE_S = 5.0              # each idle window
HWM_EVERY_S = 0.010       # how often VmHWM is read while a program runs ...
HWM_FAST_S = 0.002        # ... and once its exit is near
DRAIN_READS = 64          # reads taken in a row from one program before the others' turn ...
LINGER_S = 0.001          # ... as long as the next comes within this (a burst's reads)

DOWN_KEYS = 3             # Down presses, then as many Up presses, from the 2nd item
TYPED = "abcdefghij"      # printable keys typed one by one into a line
BACKSPACES = 5
PASTE = "The quick brown fox."   # 20 characters written at once
assert len(PASTE) == 20
BAUDS = (9600, 115200)    # slow links, at 10 bits a byte (start, 8 data, stop)

RECIPIENTS = ["Security Level", "Specific User", "New User", "All Users",
              "User Number", "Caller Online", "File List"]
CLICKED = "All Users"

# The whole run: what is typed at each question.
RUN_FROM, RUN_KIND, RUN_SUBJECT, RUN_CONFERENCE = "Bob", "All Users", "Hello", "1"
MESSAGE_FILE = "MSG.TXT"

CLK_TCK = os.sysconf("SC_CLK_TCK")
PROGRAMS = ("ours", "dialog", "whiptail")


class RunFailed(Exception):
    pass


def repo_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- The terminal: pyte, and the little of xterm it leaves out ---------------------------

class XtermScreen(pyte.Screen):
    """pyte's screen with what xterm does beyond it for these programs: the alternate
    screen (pyte keeps one buffer and ignores modes 47, 1047 and 1049), the answers to
    the cursor position report (CSI 6n) and primary device attributes (CSI c) as xterm
    gives them, bright colours kept apart from bold (pyte turns SGR 90-97 into bold), and
    the set of private modes the program has set (cursor keys, mouse reports, paste).
    Answers are collected in `replies` for the caller to write back."""

    def __init__(self, cols, rows):
        self.replies = bytearray()
        super().__init__(cols, rows)             # calls reset()

    def reset(self):
        super().reset()
        self.private_modes = {7, 25}             # autowrap and a visible cursor, as xterm starts
        self.main_screen = None                  # (buffer, cursor) while the alternate one shows
        self.last_char = " "

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_char = data[-1]

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            self.private_modes.update(modes)
            if ALT_SCREEN_MODES & set(modes):
                self._alternate(True, 1049 in modes)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            self.private_modes.difference_update(modes)
            if ALT_SCREEN_MODES & set(modes):
                self._alternate(False, 1049 in modes)
        super().reset_mode(*modes, **kwargs)

    def _alternate(self, on, with_cursor):
        # xterm: 1049 saves the cursor and shows a cleared alternate screen; leaving puts
        # the main screen back as it was, and the cursor with it.
        if on and self.main_screen is None:
            c = self.cursor
            self.main_screen = (self.buffer, (c.x, c.y, c.attrs) if with_cursor else None)
            self.buffer = collections.defaultdict(
                lambda: pyte.screens.StaticDefaultDict(self.default_char))
        elif not on and self.main_screen is not None:
            self.buffer, cur = self.main_screen
            self.main_screen = None
            if cur is not None:
                self.cursor.x, self.cursor.y, self.cursor.attrs = cur
        self.dirty.update(range(self.lines))

    def select_graphic_rendition(self, *attrs):
        # One group at a time, so that 90-97 and 100-107 can be set as colours of their own.
        group = []
        i = 0
        while i < len(attrs):
            a = attrs[i]
            if a in (38, 48):
                n = 3 if attrs[i + 1:i + 2] == (5,) else 5 if attrs[i + 1:i + 2] == (2,) else 1
                group += attrs[i:i + n]
                i += n
                continue
            if 90 <= a <= 97 or 100 <= a <= 107:
                if group:
                    super().select_graphic_rendition(*group)
                    group = []
                key = "fg" if a <= 97 else "bg"
                self.cursor.attrs = self.cursor.attrs._replace(
                    **{key: "bright" + pyte.graphics.FG_ANSI[30 + (a - 90) % 10]})
            else:
                group.append(a)
            i += 1
        if group or not attrs:
            super().select_graphic_rendition(*group)

    def report_device_attributes(self, mode=0, **kwargs):
        if mode == 0 and not kwargs.get("private"):
            self.replies += DA1_ANSWER

    def report_device_status(self, mode=0, **kwargs):
        if kwargs.get("private"):
            return                               # DECXCPR and the like: not asked here
        if mode == 5:
            self.replies += b"\x1b[0n"
        elif mode == 6:
            # Just after the last column the cursor waits to wrap; xterm reports the last column.
            row = self.cursor.y + 1
            if pyte.modes.DECOM in self.mode and self.margins is not None:
                row -= self.margins.top
            col = min(self.cursor.x, self.columns - 1) + 1
            self.replies += f"\x1b[{row};{col}R".encode()


ALT_SCREEN_MODES = {47, 1047, 1049}
SMCUP, RMCUP = b"\x1b[?1049h", b"\x1b[?1049l"    # full screen on and off, in both TERMs' entries
DA1_ANSWER = b"\x1b[?1;2c"                       # xterm's: a VT100 with the advanced video option
DA2_ANSWER = b"\x1b[>41;380;0c"                  # xterm patch 380

# Sequences pyte's parser gets wrong or drops, taken out of the bytes before it sees them:
# character set designation and shifts (pyte ignores them in UTF-8 mode, so dialog's
# borders would read "lqqk"); repeat, scroll up and scroll down (not in pyte); and control
# sequences with a marker, a colon or intermediate bytes, which pyte misreads (the final
# byte drawn as text, CSI > 4;1 m taken as an SGR, CSI ? 4 m raising a TypeError). Of
# these only the private modes and the erase and query sequences go on to pyte.
PYTE_LACKS = re.compile(
    rb"\x1b([()])([\x20-\x7e])"
    rb"|([\x0e\x0f])"
    rb"|\x1b\[(\d*)([bST])"
    rb"|\x1b\[(?=[<=>?]|[0-9;]*[:\x20-\x2f])([<=>?]?)([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])")
PASSED_ON_PRIVATE = b"hlJKnc"    # the finals pyte takes with a ? marker
# A sequence cut off at the end of a read, held until the rest comes.
CUT_OFF = re.compile(rb"\x1b(?:[()]|\[[\x30-\x3f]*[\x20-\x2f]*)?")
# What may be a query: the screen is brought up to date at once, to answer in time.
QUERY = re.compile(rb"\x1b\[[\x30-\x3f]*[\x20-\x2f]*[nc]")


class Terminal:
    """What a program on the pty has drawn, as xterm would show it, asked for by the
    harness at any moment.

    Reads are only queued by take(), so that a burst of output is read (and timestamped)
    without waiting for the emulator; the screen catches up when it is looked at, or at
    once when a read may hold a query, whose answer goes to `answer`. Rows and columns are
    zero-based; each line has one character per cell (a wide character's second cell is
    a space), so that a column in a line is a column on the screen."""

    def __init__(self, answer, rows=ROWS, cols=COLS):
        self.screen = XtermScreen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.answer = answer
        self.pending = collections.deque()       # (time, bytes) read, not yet shown
        self.held = b""                          # a sequence cut off at the end of a read
        self.recent = b""                        # the last bytes taken, to see a split query
        self.replaying = False                   # in first_read_showing: no catching up
        self.shown_at = None                     # when the last read shown was read
        self._lines = None

    # Input.
    def take(self, at, data):
        # A query that ends in this read, though it may have begun in the last one; one
        # that ended before has been answered already (and showing this read now would
        # hold up the next one).
        window = self.recent + data
        new = any(m.end() > len(self.recent) for m in QUERY.finditer(window))
        self.recent = window[-16:]
        self.pending.append((at, data))
        if new:
            self.catch_up()

    def catch_up(self):
        if not self.replaying:
            while self.pending:
                self._show(*self.pending.popleft())

    def first_read_showing(self, cond):
        """Shows the queued reads one at a time; the time of the first after which cond()
        holds (of the last one shown if it holds already), or None (all of them shown)."""
        self.replaying = True
        try:
            if cond():
                return self.shown_at
            while self.pending:
                at, data = self.pending.popleft()
                self._show(at, data)
                if cond():
                    return at
        finally:
            self.replaying = False
        return None

    def _show(self, at, data):
        self.shown_at = at
        data = self.held + data
        self.held = b""
        cut = data.rfind(b"\x1b")
        if cut >= 0 and CUT_OFF.fullmatch(data, cut):
            data, self.held = data[:cut], data[cut:]
        pos = 0
        for m in PYTE_LACKS.finditer(data):
            self.stream.feed(data[pos:m.start()])
            pos = m.end()
            self._lacking(m)
        self.stream.feed(data[pos:])
        self._lines = None
        s = self.screen
        if s.replies:
            self.answer(bytes(s.replies))
            s.replies.clear()

    def _lacking(self, m):
        s = self.screen
        designate, code, shift, count, edit, marker, params, inter, final = m.groups()
        plain = bool(final) and not inter and b":" not in params
        if designate:
            s.define_charset(code.decode(), designate.decode())
        elif shift:
            (s.shift_out if shift == b"\x0e" else s.shift_in)()
        elif edit == b"b":
            s.draw(s.last_char * max(1, int(count or 1)))
        elif edit:
            self._scroll(int(count or 1), edit == b"S")
        elif marker == b"?" and plain and final in PASSED_ON_PRIVATE:
            self.stream.feed(m.group(0))
        elif marker == b">" and plain and final == b"c" and params in (b"", b"0"):
            s.replies += DA2_ANSWER

    def _scroll(self, n, up):
        s = self.screen
        top, bottom = s.margins or (0, s.lines - 1)
        x, y = s.cursor.x, s.cursor.y
        s.cursor.y = bottom if up else top
        for _ in range(min(n, bottom - top + 1)):
            (s.index if up else s.reverse_index)()
        s.cursor.x, s.cursor.y = x, y

    # What is shown.
    def lines(self):
        self.catch_up()
        if self._lines is None:
            s = self.screen
            self._lines = ["".join(s.buffer[y][x].data or " " for x in range(s.columns))
                           for y in range(s.lines)]
        return self._lines

    def text(self):
        return "\n".join(self.lines())

    def find(self, text):
        for i, line in enumerate(self.lines()):
            j = line.find(text)
            if j >= 0:
                return i, j
        return None

    def has(self, *texts):
        t = self.text()
        return all(x in t for x in texts)

    def attr_at(self, r, c):
        """foreground, background, bold, reverse of a cell"""
        self.catch_up()
        ch = self.screen.buffer[r][c]
        return ch.fg, ch.bg, ch.bold, ch.reverse

    @property
    def modes(self):
        """the private modes set (1 application cursor keys, 1000 mouse reports, ...)"""
        self.catch_up()
        return self.screen.private_modes

    @property
    def cursor(self):
        """(row, col), col clamped to the screen as a position report gives it"""
        self.catch_up()
        c = self.screen.cursor
        return c.y, min(c.x, self.screen.columns - 1)

    @property
    def cursor_shown(self):
        self.catch_up()
        return not self.screen.cursor.hidden


# ---- /proc --------------------------------------------------------------------------------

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
    return total


def on_cpu_ns(pid):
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
    try:
        with open(f"/proc/{pid}/wchan", "rb") as f:
            return f.read().decode("ascii", "replace") or "-"
    except OSError:
        return "?"


# ---- A program on its own pseudo-terminal ----------------------------------------------

def take_terminal():
    # Runs in the child between fork and exec, with the slave already on 0 and 1.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Proc:
    """One program on a fresh pty. Every live one is read by pump(), whichever is waited on."""

    live = []

    def __init__(self, label, argv, env, cwd, raw_dir=None):
        self.label, self.argv, self.env, self.cwd = label, argv, env, cwd
        self.raw_dir = raw_dir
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
        """The terminal's answer to a query; dropped once the program has let go of it."""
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
    fds = {p.master: p for p in Proc.live if p.master >= 0}
    if fds:
        ready, _, _ = select.select(list(fds), [], [], max(0.0, timeout))
        for fd in ready:
            # What is there already is read at once, each read timestamped before the
            # screen is brought up to date.
            p = fds[fd]
            for _ in range(DRAIN_READS):
                p.read_ready()
                if p.master < 0 or not select.select([p.master], [], [], LINGER_S)[0]:
                    break
    else:
        time.sleep(max(0.0, timeout))
    for p in Proc.live:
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


def respond(proc, data):
    """Writes data once the program rests, then reads its whole response: from the first
    byte until output rests. Returns bytes, count, first-byte and last-byte times (ms)."""
    wait_rest([proc])
    t = proc.write(data)
    end = t + FIRST_BYTE_LIMIT_S
    while proc.last_out <= t:
        if time.monotonic() > end:
            raise RunFailed(f"{proc.label}: no response to {data!r} within "
                            f"{FIRST_BYTE_LIMIT_S:.0f} s\n" + proc.describe())
        if proc.master < 0:
            raise RunFailed(f"{proc.label}: ended after {data!r}\n" + proc.describe())
        pump(0.050)
    wait_rest([proc])
    out, times = proc.since(t)
    return {"key": data, "bytes": len(out), "data": out,
            "first_ms": (times[0] - t) * 1000, "last_ms": (times[-1] - t) * 1000}


def answer(proc, data, cond, what, limit=SCREEN_LIMIT_S, on_screen=True):
    """Writes data and times the answer: the read after which cond() holds. cond is checked
    after every read, so the time is that of the read that completed the answer."""
    wait_rest([proc])
    t = proc.write(data)
    at = await_answer(proc, t, cond, f"{what} after {data!r}", limit, on_screen)
    out, _ = proc.since(t)
    return {"ms": (at - t) * 1000, "bytes_to": sum(
        len(d) for tt, d in proc.chunks if t < tt <= at), "data": out}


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


# Keys as xterm sends them: the arrows depend on the cursor-key mode the program set.
def arrow(proc, letter):
    return (b"\x1bO" if 1 in proc.screen.modes else b"\x1b[") + letter.encode()


ENTER = b"\r"
ESC = b"\x1b"
BACKSPACE = b"\x7f"       # xterm's Backspace, and kbs in the xterm-256color entry


def paste(proc, text):
    data = text.encode()
    if 2004 in proc.screen.modes:
        data = b"\x1b[200~" + data + b"\x1b[201~"
    return data


def mouse_click(proc, row, col):
    """Press and release of the left button at a 0-based cell, in the encoding the program
    asked for; None when it asked for no mouse reports at all."""
    modes = proc.screen.modes
    if not modes & {9, 1000, 1002, 1003}:
        return None
    if 1006 in modes:
        return (f"\x1b[<0;{col + 1};{row + 1}M".encode(), f"\x1b[<0;{col + 1};{row + 1}m".encode())
    if col + 33 > 255 or row + 33 > 255:
        return None
    return (b"\x1b[M" + bytes([32, col + 33, row + 33]), b"\x1b[M" + bytes([35, col + 33, row + 33]))


def press_release(proc, ev):
    """A click as a hand makes one: the press, CLICK_HOLD_S, then the release, without
    waiting for any response in between. Returns the times both were written."""
    wait_rest([proc])
    t_press = proc.write(ev[0])
    end = t_press + CLICK_HOLD_S
    while time.monotonic() < end:
        pump(max(0.0, end - time.monotonic()))
    return t_press, proc.write(ev[1])


def await_answer(proc, t, cond, what, limit=SCREEN_LIMIT_S, on_screen=True):
    """Pumps until cond() holds; the time is that of the read after which it first held.
    A cond on what the screen shows is tried after each read in turn; any other (the
    program's exit) holds after the last read."""
    end = t + limit
    while True:
        if on_screen:
            at = proc.screen.first_read_showing(cond)
            if at is not None:
                return at
        elif cond():
            return proc.last_out
        if time.monotonic() > end:
            raise RunFailed(f"{proc.label}: {what} not seen within {limit:.0f} s\n"
                            + proc.describe())
        if proc.master < 0 and not proc.running and not cond():
            raise RunFailed(f"{proc.label}: ended before {what}\n" + proc.describe())
        pump(0.020)


# ---- Idle windows ---------------------------------------------------------------------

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


# ---- The programs and their prompts -----------------------------------------------------

def welcome_complete(s):
    """The welcome window is out: a double-line frame whose top and bottom borders span the
    same columns, a side border on every row between them, and WELCOME inside."""
    lines = s.lines()
    for i, ln in enumerate(lines):
        a, b = ln.find("╔═"), ln.rfind("═╗") + 1
        if a < 0 or b <= a:
            continue
        for j in range(i + 1, len(lines)):
            row = lines[j]
            if row[a] == "╚" and row[b] == "╝" and set(row[a + 1:b]) == {"═"}:
                return any("WELCOME" in lines[k][a:b] for k in range(i + 1, j))
            if row[a] != "║" or row[b] != "║":
                break
    return False


def ours_list(s):
    return s.has("To Whom:", *RECIPIENTS) and s.find("└──") is not None


def peer_menu(s):
    return s.has(*RECIPIENTS) and s.has("Cancel")


def find_item(s, item):
    """Where an item of a list is shown: its text with no other name character either side
    (so that "./" is not found inside "../")."""
    pat = re.compile(r"(?<![\w./])" + re.escape(item) + r"(?![\w./])")
    for i, line in enumerate(s.lines()):
        m = pat.search(line)
        if m:
            return i, m.start()
    return None


def bar_item(s, items=RECIPIENTS):
    """The item under the bar: the one item whose colours differ from those all the other
    items share (looked at on each item's second character, after any hot key). None
    when that cannot be told, as in a list of two."""
    looks = {}
    for item in items:
        pos = find_item(s, item)
        if pos is None:
            return None
        looks[item] = s.attr_at(pos[0], pos[1] + 1)
    counts = {}
    for v in looks.values():
        counts[v] = counts.get(v, 0) + 1
    odd = [item for item, v in looks.items() if counts[v] == 1]
    return odd[0] if len(odd) == 1 and len(counts) == 2 else None


class Peer:
    def __init__(self, name, path):
        self.name, self.path = name, path

    def list_menu(self, title, text, items, default=None):
        """A --menu of tags alone, the bar starting on default (else the first)."""
        head = [self.path, "--title", title] + (["--default-item", default] if default else [])
        body = ["--menu", text, "15", "40", str(min(7, len(items)))]
        if self.name == "dialog":
            return head[:1] + ["--no-items"] + head[1:] + body + items
        pairs = [x for r in items for x in (r, "")]
        return head[:1] + ["--noitem"] + head[1:] + body + pairs

    def menu(self):
        # The same seven as ours, the bar starting on the second as ours does.
        return self.list_menu("To Whom", "Pick the kind of recipient:", RECIPIENTS,
                              RECIPIENTS[1])

    def inputbox(self, title="Subject", text="Subject:"):
        return [self.path, "--title", title, "--inputbox", text, "8", "60"]

    def yesno(self):
        return [self.path, "--title", "Send", "--yesno", "Send Message?", "7", "40"]

    def whole_run_script(self, answers):
        """A shell script asking what ours asks in a whole run, in the same order, one box
        at a time (the message question too); each answer goes to answers-N. dialog picks
        the file with --fselect; whiptail has no file box, so the script lists the
        directory into a menu as ours shows it."""
        q = shlex.join
        lines = ["#!/bin/sh", "set -e"]
        boxes = [self.inputbox("From", "From:"), self.menu(), self.inputbox(),
                 self.list_menu("Read Access", "Who may read it?", ["Public", "Private"]),
                 self.inputbox("Conference", "Conference #:"),
                 self.list_menu("Message", "The message text:", ["Create", "Picklist"])]
        for n, argv in enumerate(boxes, 1):
            lines.append(f"{q(argv)} 2>{answers}-{n}")
        n = len(boxes) + 1
        if self.name == "dialog":
            lines.append(f'{q([self.path, "--title", "File", "--fselect"])} "$PWD/" 14 60'
                         f" 2>{answers}-{n}")
        else:
            lines.append("set --")
            lines.append('for f in ../ ./ *.TXT; do set -- "$@" "$f" ""; done')
            lines.append(f'{q([self.path, "--title", "File", "--noitem", "--menu"])}'
                         f' "Pick the message file:" 15 40 5 "$@" 2>{answers}-{n}')
        lines.append(q(self.yesno()))
        return "\n".join(lines) + "\n"


def type_line(proc, field_text, notes):
    """Printable keys one by one, Backspaces, then a paste, each after the last response
    rested; what the line then shows is checked against what was sent."""
    typed = [respond(proc, ch.encode()) for ch in TYPED]
    erased = [respond(proc, BACKSPACE) for _ in range(BACKSPACES)]
    pasted = respond(proc, paste(proc, PASTE))
    expect = TYPED[:len(TYPED) - BACKSPACES] + PASTE
    if expect not in field_text():
        notes.append(f"{proc.label}: after the keys the line does not read {expect!r}")
    return typed, erased, pasted


def bar_moves(proc, notes):
    """Down presses then as many Up presses from the second item, checking the bar's place."""
    start = bar_item(proc.screen)
    downs = [respond(proc, arrow(proc, "B")) for _ in range(DOWN_KEYS)]
    after_down = bar_item(proc.screen)
    ups = [respond(proc, arrow(proc, "A")) for _ in range(DOWN_KEYS)]
    after_up = bar_item(proc.screen)
    want = (RECIPIENTS[1], RECIPIENTS[1 + DOWN_KEYS], RECIPIENTS[1])
    if (start, after_down, after_up) != want:
        notes.append(f"{proc.label}: the bar was on {start!r}, then {after_down!r} after"
                     f" {DOWN_KEYS} Down, then {after_up!r} after {DOWN_KEYS} Up"
                     f" (expected {want[0]!r}, {want[1]!r}, {want[2]!r})")
    return downs, ups


def row_with(proc, text):
    pos = proc.screen.find(text)
    return proc.screen.lines()[pos[0]] if pos else ""


def send_and_exit(proc, key):
    """A key that ends the program; VmHWM is read often from here to the exit."""
    wait_rest([proc])
    proc.hwm_every = HWM_FAST_S
    proc.write(key)
    return wait_exit(proc, EXIT_LIMIT_S)


def hwm_entry(p):
    before = None if p.exit_t is None or p.hwm_t is None else (p.exit_t - p.hwm_t) * 1000
    return {"label": p.label, "kib": p.hwm, "before_exit_ms": before,
            "exit": None if p.popen is None else p.popen.returncode}


def ours_click(o):
    """A click on an item of ours picks it: timed from the release to the next prompt."""
    pos = o.screen.find(CLICKED)
    if pos is None:
        raise RunFailed(f"{o.label}: {CLICKED!r} is not on the list\n" + o.describe())
    ev = mouse_click(o, pos[0], pos[1] + 1)
    if ev is None:
        raise RunFailed(f"{o.label}: asked the terminal for no mouse reports\n" + o.describe())
    t_press, t = press_release(o, ev)
    at = await_answer(o, t, lambda: o.screen.has("Subject:"), "the Subject: prompt")
    return {"ms": (at - t) * 1000, "clicks": 1,
            "press_bytes": sum(len(d) for tt, d in o.chunks if t_press < tt <= t)}


def peer_click(mm):
    """A click on the item, then one on OK if the program is still there. The time is the
    two clicks' response times added up: from the first release to the last byte before
    output rests, and from the second release to the answer (the program's exit). None
    when the program asked for no mouse reports."""
    pos = mm.screen.find(CLICKED)
    if pos is None:
        raise RunFailed(f"{mm.label}: {CLICKED!r} is not in the menu\n" + mm.describe())
    ev = mouse_click(mm, pos[0], pos[1] + 1)
    if ev is None:
        return None
    mm.hwm_every = HWM_FAST_S
    t_press, t = press_release(mm, ev)
    end = t + FIRST_BYTE_LIMIT_S
    while mm.last_out <= t_press and mm.master >= 0:
        if time.monotonic() > end:
            raise RunFailed(f"{mm.label}: no response to a click on {CLICKED!r}\n"
                            + mm.describe())
        pump(0.020)
    wait_rest([mm])
    if mm.master < 0:
        wait_exit(mm, EXIT_LIMIT_S)
    early = sum(len(d) for tt, d in mm.chunks if t_press < tt <= t)
    if exited(mm)():
        return {"ms": (mm.last_out - t) * 1000, "clicks": 1, "press_bytes": early,
                "bar_after_first": None}
    # A response that was all out before the release took no time after it.
    first_ms = max(0.0, (mm.last_out - t) * 1000)
    first_bytes = sum(len(d) for tt, d in mm.chunks if tt > t_press)
    bar = bar_item(mm.screen)
    ok = None
    for label in ("<  OK  >", "< OK >", "<Ok>", "<OK>"):
        ok = mm.screen.find(label)
        if ok:
            ok = (ok[0], ok[1] + len(label) // 2)
            break
    if ok is None:
        raise RunFailed(f"{mm.label}: no OK button to click\n" + mm.describe())
    t_press2, t2 = press_release(mm, mouse_click(mm, *ok))
    at = await_answer(mm, t2, exited(mm), "the exit after a click on OK", EXIT_LIMIT_S,
                      on_screen=False)
    return {"ms": first_ms + (at - t2) * 1000, "clicks": 2, "first_ms": first_ms,
            "second_ms": (at - t2) * 1000, "press_bytes": early, "first_bytes": first_bytes,
            "bar_after_first": bar, "result": mm.stderr_text()}


# ---- A whole run ------------------------------------------------------------------------
#
# The questions answered one after the other as a person would, each key written once the
# last one's response has rested. Besides the bytes and the time from the start to the
# exit, "busy" adds up only the stretches the program is answering: from the start to the
# first prompt ready, and from each key to the last byte of its response (or, for the
# last, to the exit); the harness's rests between keys are left out, not the program's own
# pauses.

BACKTAB = b"\x1b[Z"


def step(proc, data, cond, what, busy):
    """Writes data once output rests; then waits until the screen shows cond and output
    rests, or with no cond for the response to rest. Adds the seconds from the write to
    the last read to busy."""
    if cond is None:
        busy.append(respond(proc, data)["last_ms"] / 1000)
        return
    wait_rest([proc])
    t = proc.write(data)
    at = screen_ready(proc, cond, what)
    busy.append(max(0.0, at - t))


def before_cursor(proc):
    row, col = proc.screen.cursor
    return proc.screen.lines()[row][:col]


def type_into(proc, text, busy):
    """Types text a key at a time, each shown left of the cursor before the next one."""
    for i in range(len(text)):
        typed = text[:i + 1]
        step(proc, typed[-1].encode(), lambda: before_cursor(proc).endswith(typed),
             f"{typed!r} typed", busy)


def move_bar(proc, items, target, busy):
    """Down keys until the bar is on target, which is below it."""
    for _ in range(len(items)):
        bar = bar_item(proc.screen, items)
        if bar == target:
            return
        if bar is None:
            raise RunFailed(f"{proc.label}: cannot tell which of {items} the bar is on\n"
                            + proc.describe())
        step(proc, arrow(proc, "B"), None, "", busy)
    raise RunFailed(f"{proc.label}: the bar did not reach {target!r}\n" + proc.describe())


def first_prompt(proc, cond, what, busy):
    at = screen_ready(proc, cond, what)
    busy.append(at - proc.t0)
    return {"bytes": sum(len(d) for t, d in proc.chunks if t <= at),
            "ms": (at - proc.t0) * 1000}


def ours_first_prompt(s):
    """From: shown, with the cursor shown on its row, right of it."""
    pos, cur = s.find("From:"), s.cursor
    return pos is not None and s.cursor_shown and cur[0] == pos[0] \
        and cur[1] >= pos[1] + len("From:")


def finish(proc, key, busy):
    """The last key, which ends the program; the whole run's figures."""
    wait_rest([proc])
    t = proc.write(key)
    status = wait_exit(proc, EXIT_LIMIT_S)
    busy.append(proc.exit_t - t)
    return {"bytes": proc.nbytes, "ms": (proc.exit_t - proc.t0) * 1000,
            "busy_ms": sum(busy) * 1000, "status": status}


def ours_whole_run(o, notes):
    busy = []
    first = first_prompt(o, lambda: ours_first_prompt(o.screen),
                         "the From: prompt with the cursor on it", busy)
    type_into(o, RUN_FROM, busy)
    step(o, ENTER, lambda: ours_list(o.screen), "the To Whom: list", busy)
    move_bar(o, RECIPIENTS, RUN_KIND, busy)
    step(o, ENTER, lambda: o.screen.has("Subject:"), "the Subject: prompt", busy)
    type_into(o, RUN_SUBJECT, busy)
    step(o, ENTER, lambda: o.screen.has("READ ACCESS", "Public", "Private"),
         "the READ ACCESS list", busy)
    step(o, ENTER, lambda: o.screen.has("Conference #:"), "the Conference #: prompt", busy)
    type_into(o, RUN_CONFERENCE, busy)
    step(o, ENTER, lambda: o.screen.has("Message", "Create", "Picklist"), "the Message list",
         busy)
    step(o, arrow(o, "B"), None, "", busy)                   # Create to Picklist
    files = ["../", "./", MESSAGE_FILE]
    step(o, ENTER, lambda: all(find_item(o.screen, f) for f in files), "the file picker", busy)
    move_bar(o, files, MESSAGE_FILE, busy)
    step(o, ENTER, lambda: o.screen.has("Send Message (Y/n):"), "the confirmation", busy)
    wait_rest([o])
    t = o.write(b"Y")
    wait_for(o, lambda: o.screen.has("Command Line:"), "the command line")
    if not o.screen.has(MESSAGE_FILE, RUN_SUBJECT):
        notes.append(f"{o.label}: the command line does not name {MESSAGE_FILE} and"
                     f" {RUN_SUBJECT!r}")
    status = wait_exit(o, EXIT_LIMIT_S)
    busy.append(o.exit_t - t)
    if status != 0:
        notes.append(f"{o.label}: exit status {status}")
    return {"first": first, "bytes": o.nbytes, "ms": (o.exit_t - o.t0) * 1000,
            "busy_ms": sum(busy) * 1000}


def peer_whole_run(peer, w, answers, notes):
    """The peer's script on the pty: its boxes one after the other, each its own process."""
    busy = []
    first = first_prompt(w, lambda: w.screen.has("From:", "Cancel"), "the From: input box",
                         busy)
    type_into(w, RUN_FROM, busy)
    step(w, ENTER, lambda: peer_menu(w.screen), "the To Whom menu", busy)
    move_bar(w, RECIPIENTS, RUN_KIND, busy)
    step(w, ENTER, lambda: w.screen.has("Subject:", "Cancel"), "the Subject: input box", busy)
    type_into(w, RUN_SUBJECT, busy)
    step(w, ENTER, lambda: w.screen.has("Who may read it?", "Private"), "the access menu",
         busy)
    step(w, ENTER, lambda: w.screen.has("Conference #:", "Cancel"), "the Conference #: box",
         busy)
    type_into(w, RUN_CONFERENCE, busy)
    step(w, ENTER, lambda: w.screen.has("The message text:", "Picklist"), "the message menu",
         busy)
    step(w, arrow(w, "B"), None, "", busy)                   # Create to Picklist

    def ask():
        return w.screen.has("Send Message?", "Yes", "No")
    if peer.name == "dialog":
        step(w, ENTER, lambda: w.screen.has("Directories", "Files", MESSAGE_FILE),
             "the file box", busy)
        step(w, BACKTAB, None, "", busy)                     # to the list of files
        step(w, b" ", None, "", busy)                        # the file under the bar
        step(w, ENTER, ask, "the yes/no box", busy)
        yes = b"y"
    else:
        files = ["../", "./", MESSAGE_FILE]
        step(w, ENTER, lambda: w.screen.has("Pick the message file:")
             and all(find_item(w.screen, f) for f in files), "the file menu", busy)
        move_bar(w, files, MESSAGE_FILE, busy)
        step(w, ENTER, ask, "the yes/no box", busy)
        yes = ENTER                                          # whiptail's Yes has no hot key
    r = finish(w, yes, busy)
    r["first"] = first
    if r["status"] != 0:
        notes.append(f"{w.label}: the script's exit status is {r['status']}")
    got = {}
    for n, want in ((2, RUN_KIND), (7, MESSAGE_FILE)):
        try:
            with open(f"{answers}-{n}") as f:
                got[n] = f.read().strip()
        except OSError:
            got[n] = None
        if not (got[n] or "").endswith(want):
            notes.append(f"{w.label}: answer {n} reads {got[n]!r}, not {want!r}")
    return r


def whole_runs(which, binary, peers, new, tmp, notes):
    """Every program's whole run, one at a time, in a directory holding MESSAGE_FILE alone."""
    where = os.path.join(tmp, "whole")
    if not os.path.isdir(where):
        os.mkdir(where)
        with open(os.path.join(where, MESSAGE_FILE), "w") as f:
            f.write("The message.\n")
    out = {}
    if "ours" in which:
        out["ours"] = ours_whole_run(new("ours-whole", [binary], where), notes)
    for name, peer in peers.items():
        answers = os.path.join(tmp, f"answers-{name}")
        script = os.path.join(tmp, f"whole-{name}.sh")
        with open(script, "w") as f:
            f.write(peer.whole_run_script(shlex.quote(answers)))
        out[name] = peer_whole_run(peer, new(f"{name}-whole", ["/bin/sh", script], where),
                                   answers, notes)
    return out


def editor_repaint(o):
    """Create in the message list: the program hands the terminal to the stand-in editor,
    which exits at once, and takes it back. Counted from the take-back (the program
    entering full-screen mode again, the first thing after the editor's exit) to the
    screen complete: the header with the answers and the confirmation, rested."""
    wait_rest([o])
    t = o.write(ENTER)
    at = screen_ready(o, lambda: o.screen.has("Send Message (Y/n):", "From:", "Conference #:"),
                      "the confirmation after the editor")
    chunks = [(tt, d) for tt, d in o.chunks if t < tt <= at]
    data = b"".join(d for _, d in chunks)
    back = data.find(RMCUP)
    again = data.find(SMCUP, back + 1) if back >= 0 else -1
    if again < 0:
        raise RunFailed(f"{o.label}: no hand-back and take-back of the terminal around the"
                        " editor\n" + o.describe())
    seen = 0
    for tt, d in chunks:
        seen += len(d)
        if seen > again:
            break
    return {"bytes": len(data) - again, "ms": (at - tt) * 1000, "handback_bytes": again}


# ---- One run --------------------------------------------------------------------------

def echo_first_byte(env, tmp, raw_dir, label):
    p = Proc(label, ["/bin/echo", "x"], env, tmp, raw_dir).start()
    try:
        wait_for(p, lambda: p.nbytes > 0, "its output", 5.0)
        return (p.chunks[0][0] - p.t0) * 1000
    finally:
        wait_exit(p, 5.0)
        p.stop()


def paint(proc, cond, what):
    t = screen_ready(proc, cond, what)
    reads = [d for at, d in proc.chunks if at <= t]
    return {"ms": (t - proc.t0) * 1000, "bytes": sum(map(len, reads)), "reads": len(reads),
            "first_ms": (proc.chunks[0][0] - proc.t0) * 1000}


def one_run(run, which, binary, peers, env, tmp, raw_dir, notes):
    """All figures of one run for every program in `which`; run names it ("run1-xterm").

    At each kind of prompt (pick list, line, yes/no) every program is brought there, one
    at a time, and then a single idle window is opened over all of them together: while
    they all wait none of them runs, so none disturbs another's figures, and the run
    takes 15 s of waiting rather than 45. Everything timed or counted besides runs with
    the other programs asleep at a prompt; the whole runs come last, one at a time."""
    res = {name: {"hwm": []} for name in which}
    procs = []

    def new(label, argv, cwd=tmp):
        p = Proc(f"{run}-{label}", argv, env, cwd, raw_dir)
        procs.append(p)
        return p.start()

    try:
        res["echo_ms"] = echo_first_byte(env, tmp, raw_dir, f"{run}-echo")
        o = None
        pp = {name: {} for name in peers}

        # -- Pick lists: ours from its start to the recipient kinds; the peers' menus.
        if "ours" in which:
            o = new("ours", [binary])
            res["ours"]["paint"] = paint(o, lambda: welcome_complete(o.screen),
                                         "the welcome window")
            screen_ready(o, lambda: o.screen.has("From:"), "the From: prompt")
            for ch in "Bob":
                respond(o, ch.encode())
            respond(o, ENTER)
            screen_ready(o, lambda: ours_list(o.screen), "the To Whom: list")
        for name, peer in peers.items():
            m = pp[name]["menu"] = new(f"{name}-menu", peer.menu())
            res[name]["paint"] = paint(m, lambda: peer_menu(m.screen), "the menu")
        lists = ([o] if o else []) + [pp[n]["menu"] for n in peers]
        for p, v in idle_window(lists).items():
            res[owner(p, o, pp)]["idle_list"] = v

        # -- Ours: the bar on the list, then a click on an item, which leads to Subject:.
        if o is not None:
            r = res["ours"]
            r["down"], r["up"] = bar_moves(o, notes)
            r["click"] = ours_click(o)
            screen_ready(o, lambda: o.screen.has("Subject:"), "the Subject: prompt")

        # -- Lines: ours at Subject:, the peers' input boxes.
        for name, peer in peers.items():
            b = pp[name]["inputbox"] = new(f"{name}-inputbox", peer.inputbox())
            screen_ready(b, lambda: b.screen.has("Subject:", "Cancel"), "the input box")
        lines = ([o] if o else []) + [pp[n]["inputbox"] for n in peers]
        for p, v in idle_window(lines).items():
            res[owner(p, o, pp)]["idle_line"] = v

        # -- Ours: typing on Subject:, Esc in the read access list, on to the confirmation.
        if o is not None:
            r = res["ours"]
            r["typed"], r["erased"], r["pasted"] = type_line(
                o, lambda: row_with(o, "Subject:"), notes)
            respond(o, ENTER)
            screen_ready(o, lambda: o.screen.has("READ ACCESS", "Public", "Private"),
                         "the READ ACCESS list")
            r["esc"] = answer(o, ESC, lambda: o.screen.has("Read Access: Private"),
                              "the line \"Read Access: Private\"")
            if b"Private" not in r["esc"]["data"]:
                notes.append(f"{o.label}: the bytes \"Private\" are not in the answer to Esc")
            screen_ready(o, lambda: o.screen.has("Conference #:"), "the Conference #: prompt")
            respond(o, b"1")
            respond(o, ENTER)
            screen_ready(o, lambda: o.screen.has("Message", "Create", "Picklist"),
                         "the Message list")
            r["repaint"] = editor_repaint(o)     # Create: the stand-in editor ends at once

        # -- Yes/no: ours at its confirmation, the peers' yes/no boxes.
        for name, peer in peers.items():
            y = pp[name]["yesno"] = new(f"{name}-yesno", peer.yesno())
            screen_ready(y, lambda: y.screen.has("Send Message?", "Yes", "No"), "the yes/no box")
        asks = ([o] if o else []) + [pp[n]["yesno"] for n in peers]
        for p, v in idle_window(asks).items():
            res[owner(p, o, pp)]["idle_yesno"] = v

        # -- Ours: yes, the command line, the farewell, the poster, the exit.
        if o is not None:
            wait_rest([o])
            o.hwm_every = HWM_FAST_S
            o.write(b"y")
            wait_for(o, lambda: o.screen.has("Command Line:"), "the command line")
            status = wait_exit(o, EXIT_LIMIT_S)
            res["ours"]["hwm"].append(hwm_entry(o))
            if status != 0:
                notes.append(f"{o.label}: exit status {status}")
            o.stop()

        # -- The peers, one at a time, while the others still wait at their prompts.
        for name, peer in peers.items():
            r = res[name]
            m, b, y = pp[name]["menu"], pp[name]["inputbox"], pp[name]["yesno"]
            r["down"], r["up"] = bar_moves(m, notes)
            m.hwm_every = HWM_FAST_S
            r["esc"] = answer(m, ESC, exited(m), "the exit after Esc", EXIT_LIMIT_S,
                              on_screen=False)
            r["hwm"].append(hwm_entry(m))

            r["typed"], r["erased"], r["pasted"] = type_line(
                b, lambda: b.screen.text(), notes)
            send_and_exit(b, ENTER)
            r["hwm"].append(hwm_entry(b))

            send_and_exit(y, ENTER)
            r["hwm"].append(hwm_entry(y))

            # The mouse, on a fresh menu.
            mm = new(f"{name}-mouse", peer.menu())
            screen_ready(mm, lambda: peer_menu(mm.screen), "the menu")
            r["click"] = peer_click(mm)
            if r["click"] is not None and r["click"]["clicks"] == 2 \
                    and r["click"]["bar_after_first"] != CLICKED:
                notes.append(f"{mm.label}: after the first click the bar is on "
                             f"{r['click']['bar_after_first']!r}, not {CLICKED!r}")
            if mm.running:
                send_and_exit(mm, ESC)
            r["hwm"].append(hwm_entry(mm))
            for p in (m, b, y, mm):
                p.stop()

        # -- Whole runs, each program alone.
        for name, v in whole_runs(which, binary, peers, new, tmp, notes).items():
            res[name]["whole"] = v
        return res
    finally:
        for p in procs:
            p.stop()


def owner(p, o, pp):
    if p is o:
        return "ours"
    for name, d in pp.items():
        if p in d.values():
            return name
    raise KeyError(p.label)


# ---- Figures and the table --------------------------------------------------------------

def mean(xs):
    return sum(xs) / len(xs) if xs else None


def figures(r, echo_ms):
    """The table's figures of one program in one run."""
    f = {}
    if "paint" in r:
        f["paint_ms"] = r["paint"]["ms"]
        f["paint_bytes"] = r["paint"]["bytes"]
        f["paint_ratio"] = r["paint"]["ms"] / echo_ms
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
    ("idle_line_cpu", "idle at a line: CPU", "%core", "{:.2f}"),
    ("idle_line_wake", "idle at a line: wake-ups", "/s", "{:.1f}"),
    ("idle_list_cpu", "idle at a pick list: CPU", "%core", "{:.2f}"),
    ("idle_list_wake", "idle at a pick list: wake-ups", "/s", "{:.1f}"),
    ("idle_yesno_cpu", "idle at yes/no: CPU", "%core", "{:.2f}"),
    ("idle_yesno_wake", "idle at yes/no: wake-ups", "/s", "{:.1f}"),
    ("hwm_kib", "peak resident memory (VmHWM)", "KiB", "{:.0f}"),
]

BITS_PER_BYTE = 10        # a start bit, 8 data bits and a stop bit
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


def cell(values, fmt):
    """'median (min-max)' over the runs; n/a where no run had the figure. fmt is a format
    string or a function."""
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
        if len(head) > len(row):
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
                   f" {p['bytes']} B in {p['reads']} read(s)")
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
                   f" {w['ms'] / 1000:.2f} s, {w['busy_ms'] / 1000:.2f} s of it answering")
    for h in r.get("hwm", []):
        be = "-" if h["before_exit_ms"] is None else f"{h['before_exit_ms']:.1f} ms"
        out.append(f"  {h['label']}: VmHWM {h['kib']} KiB read {be} before exit,"
                   f" exit status {h['exit']}")
    print("\n".join(out), flush=True)


# ---- Setting up -------------------------------------------------------------------------

def ensure_peers(names):
    """dialog and whiptail come from Debian's packages of the same names."""
    missing = [n for n in names if shutil.which(n) is None]
    if missing and apt_install(missing):
        still = [n for n in missing if shutil.which(n) is None]
        if still:
            print(f"compare: could not install {', '.join(still)}", file=sys.stderr)


def binary_stamp(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return st.st_ino, st.st_size, st.st_mtime_ns


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return f.read().split()[0]
    except OSError:
        return "?"


def child_env(stand_in_dir, term):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LINES", "COLUMNS", "LANGUAGE",
                                                     "ESCDELAY", "NCURSES_NO_UTF8_ACS",
                                                     "DIALOGRC", "NEWT_COLORS")}
    # LINES and COLUMNS would override the size the terminal reports; ESCDELAY and the
    # programs' own settings would make the runs differ from one machine to another.
    env["TERM"] = term
    env["LANG"] = "C.UTF-8"
    env["PATH"] = stand_in_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def terminfo_has(term):
    if shutil.which("infocmp") is None or subprocess.call(
            ["infocmp", term], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
        return True
    print(f"compare: no terminfo entry for {term}: its table is left out", file=sys.stderr)
    return False


def write_stand_ins(directory):
    for name in ("varn", "edit.com"):
        path = os.path.join(directory, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, 0o755)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("binary", nargs="?",
                    default=os.path.join(repo_root(), "build", "veririre"),
                    help="our program (default: build/veririre in the repository)")
    ap.add_argument("--runs", type=int, default=5, help="how many runs (default 5)")
    ap.add_argument("--only", choices=PROGRAMS, help="measure this program alone")
    ap.add_argument("--term", choices=TERMS + ("both",), default="both",
                    help="the TERM the programs run with (default: both, one table each)")
    ap.add_argument("-v", "--verbose", action="store_true", help="print each run's details")
    ap.add_argument("--raw", metavar="DIR",
                    help="keep every program's output and keys, timestamped, in DIR")
    args = ap.parse_args()
    if args.runs < 1:
        ap.error("--runs must be at least 1")
    which = [args.only] if args.only else list(PROGRAMS)
    binary = os.path.abspath(args.binary)
    default = os.path.join(repo_root(), "build", "veririre")
    if "ours" in which and binary == default and not os.access(binary, os.X_OK):
        # A fresh clone: build the program the way ./run.sh does.
        root = repo_root()
        print("compare: building build/veririre", file=sys.stderr)
        subprocess.run([os.path.join(root, "scripts", "deps")], check=True)
        subprocess.run(["cmake", "-S", root, "-B", os.path.join(root, "build"),
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.join(root, "build"), "-j", str(os.cpu_count() or 2)],
                       check=True, stdout=subprocess.DEVNULL)
    if "ours" in which and not os.access(binary, os.X_OK):
        sys.exit(f"compare: {binary} is not an executable; build it first"
                 " (cmake -S . -B build && cmake --build build -j4)")
    ensure_peers([n for n in which if n != "ours"])
    peers = {}
    for n in which:
        if n != "ours":
            path = shutil.which(n)
            if path is None:
                print(f"compare: {n} is missing: its column reads n/a", file=sys.stderr)
            else:
                peers[n] = Peer(n, path)
    measured = [n for n in which if n == "ours" or n in peers]
    if not measured:
        sys.exit("compare: nothing to measure")
    terms = [t for t in (TERMS if args.term == "both" else (args.term,)) if terminfo_has(t)]
    if not terms:
        sys.exit("compare: no terminfo entry for the TERM asked for")
    if args.raw:
        os.makedirs(args.raw, exist_ok=True)

    # A terminating signal goes through the same clean-up as Ctrl-C, and the clean-up
    # itself is not cut short by a second one.
    def ending(sig, _frame):
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)
        raise KeyboardInterrupt
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, ending)

    per_prog = {t: {n: [] for n in which} for t in terms}
    echoes = {t: [] for t in terms}
    load_before = load_average()
    notes = []
    failures = 0
    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="veririre-compare-") as tmp:
            write_stand_ins(tmp)
            stamp = binary_stamp(binary) if "ours" in measured else None
            # The TERMs take turns run by run, so that a change in the machine's load
            # falls on both alike.
            for i in range(1, args.runs + 1):
                for term in terms:
                    run = f"run{i}-{term.split('-')[0]}"
                    if stamp is not None and binary_stamp(binary) != stamp:
                        # A rebuild while the benchmark runs: the runs before and after differ.
                        stamp = binary_stamp(binary)
                        notes.append(f"{binary} changed before {run}: the figures of ours mix"
                                     " two builds")
                    try:
                        res = one_run(run, measured, binary, peers, child_env(tmp, term), tmp,
                                      args.raw, notes)
                    except RunFailed as e:
                        failures += 1
                        print(f"{run} failed: {e}", file=sys.stderr, flush=True)
                        continue
                    echoes[term].append(res["echo_ms"])
                    for n in measured:
                        per_prog[term][n].append(figures(res[n], res["echo_ms"]))
                        if args.verbose:
                            print_detail(run, n, res[n])
                    if args.verbose:
                        print(f"{run}: /bin/echo's first byte at {res['echo_ms']:.2f} ms",
                              flush=True)
                    else:
                        print(f"run {i} of {args.runs} ({term}) done", file=sys.stderr,
                              flush=True)
    except KeyboardInterrupt:
        for p in list(Proc.live):
            p.stop()
        print("compare: interrupted", file=sys.stderr)
        return 130

    runs = sum(len(e) for e in echoes.values())
    print()
    print(f"veririre ({binary}) against " + (", ".join(
        f"{n} ({peers[n].path})" for n in peers) or "no peer"))
    print(f"{runs} run(s) of {args.runs * len(terms)} in {time.monotonic() - started:.0f} s;"
          f" each program on a fresh {COLS}x{ROWS} pty, LANG=C.UTF-8;"
          f" rest = {REST_S * 1000:.0f} ms without output")
    print(f"load average (1 min) {load_before} at the start, {load_average()} at the end,"
          f" on {os.cpu_count()} CPUs: times are only as steady as the machine")
    print(f"cells: median (min\u2013max); clock tick {1000 / CLK_TCK:.0f} ms"
          f" ({100 / CLK_TCK / IDLE_S:.1f} % of a core over {IDLE_S:.0f} s)")
    for term in terms:
        if not echoes[term]:
            print(f"\nTERM={term}: no run could be measured")
            continue
        print(f"\nTERM={term}: {len(echoes[term])} run(s); /bin/echo's first byte:"
              f" {cell(echoes[term], '{:.2f}')[0]} ms")
        print()
        print_table(per_prog[term], which, ROWS_OF_TABLE)
        print(f"\nTERM={term}, over a slow link: the bytes above at {BITS_PER_BYTE} bits a byte"
              " (the program's own time not added)")
        print()
        print_table(per_prog[term], which, SLOW_LINK_ROWS)
    for n in which:
        if n != "ours" and n not in peers:
            print(f"\n{n} was not measured: it is not installed.")
    if "whiptail" in peers and runs and all(f.get("click_ms") is None
                                             for t in terms for f in per_prog[t]["whiptail"]):
        print("\nwhiptail asks the terminal for no mouse reports: its click reads n/a.")
    if "dialog" in peers and runs:
        print("\ndialog's mouse click is two clicks, on the item and then on OK: its time is"
              " the two releases' response times added up.")
    if peers and runs:
        print("\nThe peers have no editor: their repaint after it reads n/a. Their first prompt"
              " and whole run are a shell script's boxes, one process each (see bench/README.md).")
    if notes:
        print("\nWhat did not go as expected:")
        for n in notes:
            print("  " + n)
    return 1 if failures and not runs else 0


if __name__ == "__main__":
    sys.exit(main())
