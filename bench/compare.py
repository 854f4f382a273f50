#!/usr/bin/env python3
"""Measures veririre against dialog and whiptail on the same kinds of work.

Every program runs on a fresh 80x25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8)
as its controlling terminal. Keys are written to the master side as a terminal would
send them; everything the program writes is read, timestamped and fed to a small
terminal emulator, so that "the screen shows X" can be asked at any moment. Figures:

  1. first paint: bytes and time until the first screen is complete, and that time
     over a trivial /bin/echo's time to first byte on the same kind of terminal;
  2. bytes per Down and per Up key in a pick list;
  3. bytes per printable key and per Backspace in a line of input;
  4. bytes of the response to a paste of 20 characters in one write;
  5. time from the Esc byte to its answer;
  6. time from a mouse click's release to its answer;
  7. CPU share and wake-ups per second over 5 s of waiting at a line, a pick list and
     a yes/no question;
  8. peak resident memory (VmHWM) of the program's own process, read just before it exits.

The median and the range over the runs are printed in one table. Nothing is judged:
the figures are for reading.
"""

import argparse
import codecs
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80

REST_S = 0.150            # output has rested when nothing more came for this long
CLICK_HOLD_S = 0.050      # a mouse button is held this long in a click
FIRST_BYTE_LIMIT_S = 5.0  # a key that gets no byte at all within this is unanswered
SCREEN_LIMIT_S = 10.0     # any screen waited for (ours shows two 2 s pauses on the way)
EXIT_LIMIT_S = 15.0       # from the last key to the program's exit
IDLE_S = 5.0              # each idle window
HWM_EVERY_S = 0.010       # how often VmHWM is read while a program runs ...
HWM_FAST_S = 0.002        # ... and once its exit is near

DOWN_KEYS = 3             # Down presses, then as many Up presses, from the 2nd item
TYPED = "abcdefghij"      # printable keys typed one by one into a line
BACKSPACES = 5
PASTE = "The quick brown fox."   # 20 characters written at once
assert len(PASTE) == 20

RECIPIENTS = ["Security Level", "Specific User", "New User", "All Users",
              "User Number", "Caller Online", "File List"]
CLICKED = "All Users"

CLK_TCK = os.sysconf("SC_CLK_TCK")
PROGRAMS = ("ours", "dialog", "whiptail")


class RunFailed(Exception):
    pass


def repo_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- A terminal emulator, as much of xterm as these programs use -------------------------

DEC_GRAPHICS = {
    "j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼", "q": "─", "t": "├", "u": "┤",
    "v": "┴", "w": "┬", "x": "│", "a": "▒", "`": "◆", "f": "°", "g": "±", "~": "·",
    "0": "█", "h": "░", "o": "⎺", "s": "⎽", "p": "⎻", "r": "⎼", "y": "≤", "z": "≥",
    "{": "π", "|": "≠", "}": "£", ",": "←", "+": "→", ".": "↓", "-": "↑", "i": "␋",
}


DEFAULT_ATTR = (None, None, False, False)    # foreground, background, bold, reverse


class Screen:
    """Cells, cursor, scroll region, alternate screen and the private modes set.

    Each cell keeps its character and its colours (foreground, background, bold,
    reverse), enough to tell where a pick list's bar is. Answers to cursor-position and device-attribute queries are collected in
    `replies` for the caller to write back, as a terminal would."""

    def __init__(self, rows=ROWS, cols=COLS):
        self.rows, self.cols = rows, cols
        self.main = self._blank()
        self.alt = self._blank()
        self.grid, self.attrs = self.main
        self.attr = DEFAULT_ATTR
        self.r = self.c = 0
        self.wrap_next = False
        self.top, self.bot = 0, rows - 1
        self.charsets = ["B", "B"]
        self.shift = 0
        self.modes = {7, 25}          # autowrap and a visible cursor, as xterm starts
        self.ever = set()             # every private mode the program has set
        self.saved = (0, 0)
        self.last = " "
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.state = "text"
        self.seq = ""
        self.replies = bytearray()

    def _blank(self):
        return ([[" "] * self.cols for _ in range(self.rows)],
                [[DEFAULT_ATTR] * self.cols for _ in range(self.rows)])

    def attr_at(self, r, c):
        return self.attrs[r][c]

    # What is shown.
    def lines(self):
        return ["".join(row) for row in self.grid]

    def text(self):
        return "\n".join(self.lines())

    def find(self, s):
        for i, line in enumerate(self.lines()):
            j = line.find(s)
            if j >= 0:
                return i, j
        return None

    def has(self, *texts):
        t = self.text()
        return all(s in t for s in texts)

    # Input.
    def feed(self, data):
        for ch in self.decoder.decode(data):
            self._char(ch)

    def _char(self, ch):
        st = self.state
        if st == "text":
            if ch == "\x1b":
                self.state, self.seq = "esc", ""
            elif ch < " " or ch == "\x7f":
                self._control(ch)
            else:
                self._print(ch)
        elif st == "esc":
            self._esc(ch)
        elif st == "csi":
            if "\x40" <= ch <= "\x7e":
                self.state = "text"
                self._csi(self.seq, ch)
            elif ch == "\x1b":
                self.state, self.seq = "esc", ""
            else:
                self.seq += ch
        elif st == "string":                      # OSC, DCS, APC, PM: up to BEL or ST
            if ch == "\x07":
                self.state = "text"
            elif ch == "\x1b":
                self.state = "string-esc"
        elif st == "string-esc":
            self.state = "text" if ch == "\\" else "string"
        elif st.startswith("charset"):
            self.charsets[int(st[-1])] = ch
            self.state = "text"
        elif st == "esc-skip":
            self.state = "text"

    def _control(self, ch):
        if ch == "\r":
            self.c, self.wrap_next = 0, False
        elif ch in "\n\x0b\x0c":
            self._linefeed()
        elif ch == "\b":
            self.c, self.wrap_next = max(0, self.c - 1), False
        elif ch == "\t":
            self.c, self.wrap_next = min(self.cols - 1, (self.c // 8 + 1) * 8), False
        elif ch == "\x0e":
            self.shift = 1
        elif ch == "\x0f":
            self.shift = 0

    def _print(self, ch):
        if self.charsets[self.shift] == "0":
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.wrap_next:
            self.wrap_next = False
            if 7 in self.modes:
                self.c = 0
                self._linefeed()
        self.grid[self.r][self.c] = ch
        self.attrs[self.r][self.c] = self.attr
        self.last = ch
        if self.c == self.cols - 1:
            self.wrap_next = True
        else:
            self.c += 1

    def _linefeed(self):
        self.wrap_next = False
        if self.r == self.bot:
            self._scroll_up(1)
        elif self.r < self.rows - 1:
            self.r += 1

    def _scroll_up(self, n):
        for _ in range(min(n, self.bot - self.top + 1)):
            for g, blank in ((self.grid, " "), (self.attrs, DEFAULT_ATTR)):
                del g[self.top]
                g.insert(self.bot, [blank] * self.cols)

    def _scroll_down(self, n):
        for _ in range(min(n, self.bot - self.top + 1)):
            for g, blank in ((self.grid, " "), (self.attrs, DEFAULT_ATTR)):
                del g[self.bot]
                g.insert(self.top, [blank] * self.cols)

    def _esc(self, ch):
        self.state = "text"
        if ch == "[":
            self.state, self.seq = "csi", ""
        elif ch in "]P_^X":
            self.state = "string"
        elif ch in "()":
            self.state = "charset" + ("0" if ch == "(" else "1")
        elif ch in "*+-./":
            self.state = "esc-skip"               # G2/G3: not used here
        elif ch in "# %":
            self.state = "esc-skip"
        elif ch == "7":
            self.saved = (self.r, self.c)
        elif ch == "8":
            self.r, self.c = self.saved
            self.wrap_next = False
        elif ch == "D":
            self._linefeed()
        elif ch == "E":
            self.c = 0
            self._linefeed()
        elif ch == "M":
            self.wrap_next = False
            if self.r == self.top:
                self._scroll_down(1)
            elif self.r > 0:
                self.r -= 1
        elif ch == "c":
            self.__init__(self.rows, self.cols)
        # '=' and '>' (keypad modes) and anything else: nothing to show

    def _csi(self, seq, final):
        private = seq[:1] if seq[:1] in "?<=>" else ""
        body = seq[len(private):]
        if any(ch in body for ch in " !\"#$%&'()*+,-./"):
            return                                 # with intermediates: soft reset and such
        try:
            params = [int(p.split(":")[0]) if p.split(":")[0] else 0
                      for p in body.split(";")] if body else []
        except ValueError:
            return

        def p(i, default=1):
            v = params[i] if i < len(params) else 0
            return v if v else default

        if private == "?":
            if final in "hl":
                for m in params:
                    self._mode(m, final == "h")
            return
        if private == ">":
            if final == "c":
                self.replies += b"\x1b[>41;380;0c"
            return
        if private:
            return
        self.wrap_next = False
        if final in "Hf":
            self.r = min(self.rows - 1, p(0) - 1)
            self.c = min(self.cols - 1, p(1) - 1)
        elif final == "A":
            self.r = max(self.top if self.r >= self.top else 0, self.r - p(0))
        elif final in "Be":
            self.r = min(self.bot if self.r <= self.bot else self.rows - 1, self.r + p(0))
        elif final in "Ca":
            self.c = min(self.cols - 1, self.c + p(0))
        elif final == "D":
            self.c = max(0, self.c - p(0))
        elif final == "E":
            self.r, self.c = min(self.rows - 1, self.r + p(0)), 0
        elif final == "F":
            self.r, self.c = max(0, self.r - p(0)), 0
        elif final in "G`":
            self.c = min(self.cols - 1, p(0) - 1)
        elif final == "d":
            self.r = min(self.rows - 1, p(0) - 1)
        elif final == "J":
            mode = p(0, 0)
            if mode == 0:
                self._erase(self.r, self.c, self.cols)
                for r in range(self.r + 1, self.rows):
                    self._erase(r, 0, self.cols)
            elif mode == 1:
                for r in range(self.r):
                    self._erase(r, 0, self.cols)
                self._erase(self.r, 0, self.c + 1)
            else:
                for r in range(self.rows):
                    self._erase(r, 0, self.cols)
        elif final == "K":
            mode = p(0, 0)
            if mode == 0:
                self._erase(self.r, self.c, self.cols)
            elif mode == 1:
                self._erase(self.r, 0, self.c + 1)
            else:
                self._erase(self.r, 0, self.cols)
        elif final == "X":
            self._erase(self.r, self.c, self.c + p(0))
        elif final == "@":
            n = min(p(0), self.cols - self.c)
            for row, blank in ((self.grid[self.r], " "), (self.attrs[self.r], self.attr)):
                row[self.c:] = [blank] * n + row[self.c:self.cols - n]
        elif final == "P":
            n = min(p(0), self.cols - self.c)
            for row, blank in ((self.grid[self.r], " "), (self.attrs[self.r], self.attr)):
                row[self.c:] = row[self.c + n:] + [blank] * n
        elif final in "LM":
            if self.top <= self.r <= self.bot:
                top = self.top
                self.top = self.r
                (self._scroll_down if final == "L" else self._scroll_up)(p(0))
                self.top = top
                self.c = 0
        elif final == "S":
            self._scroll_up(p(0))
        elif final == "T":
            self._scroll_down(p(0))
        elif final == "r":
            top, bot = p(0) - 1, (p(1, self.rows)) - 1
            if 0 <= top < bot < self.rows:
                self.top, self.bot = top, bot
                self.r = self.c = 0
        elif final == "b":
            for _ in range(p(0)):
                self._print(self.last)
        elif final == "n":
            if p(0, 0) == 6:
                self.replies += f"\x1b[{self.r + 1};{self.c + 1}R".encode()
            elif p(0, 0) == 5:
                self.replies += b"\x1b[0n"
        elif final == "c":
            if p(0, 0) == 0:
                self.replies += b"\x1b[?62;22c"
        elif final == "s":
            self.saved = (self.r, self.c)
        elif final == "u":
            self.r, self.c = self.saved
        elif final == "m":
            self._sgr(params)
        # 't' (window ops), 'h'/'l' (ANSI modes) and the rest: nothing to show

    def _erase(self, r, c0, c1):
        # Erased cells take the current background, as xterm's erase does.
        row, arow = self.grid[r], self.attrs[r]
        blank = (None, self.attr[1], False, False)
        for c in range(max(0, c0), min(self.cols, c1)):
            row[c] = " "
            arow[c] = blank

    def _sgr(self, params):
        fg, bg, bold, rev = self.attr
        params = params or [0]
        i = 0
        while i < len(params):
            v = params[i]
            if v == 0:
                fg, bg, bold, rev = DEFAULT_ATTR
            elif v == 1:
                bold = True
            elif v == 22:
                bold = False
            elif v == 7:
                rev = True
            elif v == 27:
                rev = False
            elif 30 <= v <= 37 or 90 <= v <= 97:
                fg = v
            elif v == 39:
                fg = None
            elif 40 <= v <= 47 or 100 <= v <= 107:
                bg = v
            elif v == 49:
                bg = None
            elif v in (38, 48) and i + 1 < len(params):
                if params[i + 1] == 5 and i + 2 < len(params):
                    colour, i = ("5", params[i + 2]), i + 2
                elif params[i + 1] == 2 and i + 4 < len(params):
                    colour, i = ("2",) + tuple(params[i + 2:i + 5]), i + 4
                else:
                    colour = None
                if v == 38:
                    fg = colour
                else:
                    bg = colour
            i += 1
        self.attr = (fg, bg, bold, rev)

    def _mode(self, m, on):
        if on:
            self.ever.add(m)
        if m in (1049, 1047, 47):
            if on and self.grid is not self.alt[0]:
                if m == 1049:
                    self.saved = (self.r, self.c)
                self.alt = self._blank()
                self.grid, self.attrs = self.alt
            elif not on and self.grid is self.alt[0]:
                self.grid, self.attrs = self.main
                if m == 1049:
                    self.r, self.c = self.saved
        if on:
            self.modes.add(m)
        else:
            self.modes.discard(m)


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
        self.nbytes = 0
        self.screen = Screen()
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
        self.screen.feed(data)
        if self.screen.replies:
            self.write(bytes(self.screen.replies), log=False)
            self.screen.replies.clear()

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
    def write(self, data, log=True):
        if self.master < 0:
            raise RunFailed(f"{self.label}: the terminal closed before a key could be sent")
        at = time.monotonic()
        os.write(self.master, data)
        if log:
            self.sent.append((at, data))
        return at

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
        events = [(t, "<", d) for t, d in self.chunks] + [(t, ">", d) for t, d in self.sent]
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
            fds[fd].read_ready()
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


def answer(proc, data, cond, what, limit=SCREEN_LIMIT_S):
    """Writes data and times the answer: the read after which cond() holds. cond is checked
    after every read, so the time is that of the read that completed the answer."""
    wait_rest([proc])
    t = proc.write(data)
    at = await_answer(proc, t, cond, f"{what} after {data!r}", limit)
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


def await_answer(proc, t, cond, what, limit=SCREEN_LIMIT_S):
    """Pumps until cond() holds; the time is that of the read after which it first held."""
    end = t + limit
    while not cond():
        if time.monotonic() > end:
            raise RunFailed(f"{proc.label}: {what} not seen within {limit:.0f} s\n"
                            + proc.describe())
        if proc.master < 0 and not proc.running and not cond():
            raise RunFailed(f"{proc.label}: ended before {what}\n" + proc.describe())
        pump(0.020)
    return proc.last_out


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


def bar_item(s):
    """The recipient kind under the bar: the one item whose colours differ from those all
    the other items share (looked at on each item's second character, after any hot key)."""
    looks = {}
    for item in RECIPIENTS:
        pos = s.find(item)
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

    def menu(self):
        # Tags alone, the same seven as ours, the bar starting on the second as ours does.
        head = [self.path, "--title", "To Whom", "--default-item", RECIPIENTS[1]]
        body = ["--menu", "Pick the kind of recipient:", "15", "40", "7"]
        if self.name == "dialog":
            return head[:1] + ["--no-items"] + head[1:] + body + RECIPIENTS
        pairs = [x for r in RECIPIENTS for x in (r, "")]
        return head[:1] + ["--noitem"] + head[1:] + body + pairs

    def inputbox(self):
        return [self.path, "--title", "Subject", "--inputbox", "Subject:", "8", "60"]

    def yesno(self):
        return [self.path, "--title", "Send", "--yesno", "Send Message?", "7", "40"]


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
    at = await_answer(mm, t2, exited(mm), "the exit after a click on OK", EXIT_LIMIT_S)
    return {"ms": first_ms + (at - t2) * 1000, "clicks": 2, "first_ms": first_ms,
            "second_ms": (at - t2) * 1000, "press_bytes": early, "first_bytes": first_bytes,
            "bar_after_first": bar, "result": mm.stderr_text()}


# ---- One run --------------------------------------------------------------------------

def echo_first_byte(env, tmp, raw_dir, i):
    p = Proc(f"run{i}-echo", ["/bin/echo", "x"], env, tmp, raw_dir).start()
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


def one_run(i, which, binary, peers, env, tmp, raw_dir, notes):
    """All figures of one run for every program in `which`.

    At each kind of prompt (pick list, line, yes/no) every program is brought there, one
    at a time, and then a single idle window is opened over all of them together: while
    they all wait none of them runs, so none disturbs another's figures, and the run
    takes 15 s of waiting rather than 45. Everything timed or counted besides runs with
    the other programs asleep at a prompt."""
    res = {name: {"hwm": []} for name in which}
    procs = []

    def new(label, argv):
        p = Proc(f"run{i}-{label}", argv, env, tmp, raw_dir)
        procs.append(p)
        return p.start()

    try:
        res["echo_ms"] = echo_first_byte(env, tmp, raw_dir, i)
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
            respond(o, ENTER)            # Create: the stand-in editor ends at once
            screen_ready(o, lambda: o.screen.has("Send Message (Y/n):"), "the confirmation")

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
            r["esc"] = answer(m, ESC, exited(m), "the exit after Esc", EXIT_LIMIT_S)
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
    return f


ROWS_OF_TABLE = [
    # key, label, unit, format
    ("paint_ms", "first paint: time to complete", "ms", "{:.1f}"),
    ("paint_bytes", "first paint: bytes", "B", "{:.0f}"),
    ("paint_ratio", "first paint: time / echo's first byte", "x", "{:.1f}"),
    ("down_bytes", "pick list: bytes per Down", "B", "{:.0f}"),
    ("up_bytes", "pick list: bytes per Up", "B", "{:.0f}"),
    ("key_bytes", "line: bytes per printable key", "B", "{:.0f}"),
    ("bs_bytes", "line: bytes per Backspace", "B", "{:.0f}"),
    ("paste_bytes", "line: bytes for a 20-char paste", "B", "{:.0f}"),
    ("esc_ms", "Esc: time to answer", "ms", "{:.1f}"),
    ("click_ms", "mouse click: time to answer", "ms", "{:.2f}"),
    ("idle_line_cpu", "idle at a line: CPU", "%core", "{:.2f}"),
    ("idle_line_wake", "idle at a line: wake-ups", "/s", "{:.1f}"),
    ("idle_list_cpu", "idle at a pick list: CPU", "%core", "{:.2f}"),
    ("idle_list_wake", "idle at a pick list: wake-ups", "/s", "{:.1f}"),
    ("idle_yesno_cpu", "idle at yes/no: CPU", "%core", "{:.2f}"),
    ("idle_yesno_wake", "idle at yes/no: wake-ups", "/s", "{:.1f}"),
    ("hwm_kib", "peak resident memory (VmHWM)", "KiB", "{:.0f}"),
]


def cell(values, fmt):
    """'median (min-max)' over the runs; n/a where no run had the figure."""
    vals = [v for v in values if v is not None]
    if not vals:
        return "n/a", None
    med = statistics.median(vals)
    lo, hi = min(vals), max(vals)
    text = fmt.format(med) if lo == hi else \
        f"{fmt.format(med)} ({fmt.format(lo)}\u2013{fmt.format(hi)})"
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


def print_table(per_prog, which):
    head = ["figure", "unit"] + list(which) + (
        ["ours \u00f7 best peer"] if "ours" in which and len(which) > 1 else [])
    rows = []
    for key, label, unit, fmt in ROWS_OF_TABLE:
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


def print_detail(i, name, r):
    def keys(ks):
        return "/".join(str(k["bytes"]) for k in ks)

    def lat(ks):
        return "/".join(f"{k['last_ms']:.2f}" for k in ks)
    out = [f"run {i} {name}:"]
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
    for h in r.get("hwm", []):
        be = "-" if h["before_exit_ms"] is None else f"{h['before_exit_ms']:.1f} ms"
        out.append(f"  {h['label']}: VmHWM {h['kib']} KiB read {be} before exit,"
                   f" exit status {h['exit']}")
    print("\n".join(out), flush=True)


# ---- Setting up -------------------------------------------------------------------------

def ensure_peers(names):
    """dialog and whiptail come from Debian's packages of the same names."""
    missing = [n for n in names if shutil.which(n) is None]
    if not missing:
        return
    cmd = ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if os.geteuid() != 0:
        if shutil.which("sudo") is None:
            print(f"compare: {', '.join(missing)} not installed, and neither root nor sudo"
                  " is at hand to install them", file=sys.stderr)
            return
        cmd = ["sudo", "env", "DEBIAN_FRONTEND=noninteractive"] + cmd
    print(f"compare: {', '.join(missing)} not found; running: {' '.join(cmd)}", flush=True)
    if subprocess.call(cmd, env=env) != 0:
        update = cmd[:cmd.index("apt-get") + 1] + ["update", "-q"]
        print(f"compare: that failed; running: {' '.join(update)} and trying again", flush=True)
        subprocess.call(update, env=env)
        subprocess.call(cmd, env=env)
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


def child_env(stand_in_dir):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LINES", "COLUMNS", "LANGUAGE",
                                                     "ESCDELAY", "NCURSES_NO_UTF8_ACS",
                                                     "DIALOGRC", "NEWT_COLORS")}
    # LINES and COLUMNS would override the size the terminal reports; ESCDELAY and the
    # programs' own settings would make the runs differ from one machine to another.
    env["TERM"] = "xterm-256color"
    env["LANG"] = "C.UTF-8"
    env["PATH"] = stand_in_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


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

    per_prog = {n: [] for n in which}
    load_before = load_average()
    echoes = []
    notes = []
    failures = 0
    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="veririre-compare-") as tmp:
            write_stand_ins(tmp)
            env = child_env(tmp)
            stamp = binary_stamp(binary) if "ours" in measured else None
            for i in range(1, args.runs + 1):
                if stamp is not None and binary_stamp(binary) != stamp:
                    # A rebuild while the benchmark runs: the runs before and after differ.
                    stamp = binary_stamp(binary)
                    notes.append(f"{binary} changed before run {i}: the figures of ours mix"
                                 " two builds")
                try:
                    res = one_run(i, measured, binary, peers, env, tmp, args.raw, notes)
                except RunFailed as e:
                    failures += 1
                    print(f"run {i} failed: {e}", file=sys.stderr, flush=True)
                    continue
                echoes.append(res["echo_ms"])
                for n in measured:
                    per_prog[n].append(figures(res[n], res["echo_ms"]))
                    if args.verbose:
                        print_detail(i, n, res[n])
                if args.verbose:
                    print(f"run {i}: /bin/echo's first byte at {res['echo_ms']:.2f} ms",
                          flush=True)
                else:
                    print(f"run {i} of {args.runs} done", file=sys.stderr, flush=True)
    except KeyboardInterrupt:
        for p in list(Proc.live):
            p.stop()
        print("compare: interrupted", file=sys.stderr)
        return 130

    runs = len(echoes)
    print()
    print(f"veririre ({binary}) against " + (", ".join(
        f"{n} ({peers[n].path})" for n in peers) or "no peer"))
    print(f"{runs} run(s) of {args.runs} in {time.monotonic() - started:.0f} s; each program on a"
          f" fresh {COLS}x{ROWS} pty, TERM=xterm-256color, LANG=C.UTF-8;"
          f" rest = {REST_S * 1000:.0f} ms without output")
    print(f"load average (1 min) {load_before} at the start, {load_average()} at the end,"
          f" on {os.cpu_count()} CPUs: times are only as steady as the machine")
    if echoes:
        print(f"/bin/echo's first byte: {cell(echoes, '{:.2f}')[0]} ms;"
              f" clock tick {1000 / CLK_TCK:.0f} ms ({100 / CLK_TCK / IDLE_S:.1f} % of a core over"
              f" {IDLE_S:.0f} s); cells: median (min\u2013max)")
        print()
        print_table(per_prog, which)
    for n in which:
        if n != "ours" and n not in peers:
            print(f"\n{n} was not measured: it is not installed.")
    if "whiptail" in peers and runs and all(f.get("click_ms") is None
                                             for f in per_prog["whiptail"]):
        print("\nwhiptail asks the terminal for no mouse reports: its click reads n/a.")
    if "dialog" in peers and runs:
        print("\ndialog's mouse click is two clicks, on the item and then on OK: its time is"
              " the two releases' response times added up.")
    if notes:
        print("\nWhat did not go as expected:")
        for n in notes:
            print("  " + n)
    return 1 if failures and not runs else 0


if __name__ == "__main__":
    sys.exit(main())
