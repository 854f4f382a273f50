"""What the end-to-end harnesses and the benchmarks do alike: a program started on a fresh
pseudo-terminal as its controlling terminal, waits and deadlines on the monotonic clock,
reads that stop once a condition holds, and the answers xterm gives to what a program
asks its terminal.

Each harness keeps its own way of running a program: pty_cases.py runs it as the job of
a small parent, relay.py passes its bytes to and from a real terminal, record.py runs it
as a shell's job there, console.py drives a real virtual console, and the benchmark
reads every program in one loop and times each read. Only what they do alike is here.
It needs nothing but the standard library, so that a copy of it beside a copy of
record.py or relay.py serves them too.

Scripts in this directory import it as it stands beside them; those elsewhere put this
directory on sys.path first (bench/terminal_path.py, bench/compare/__init__.py).
"""

import fcntl
import os
import re
import select
import struct
import subprocess
import termios
import time

# ---- Waiting ---------------------------------------------------------------------------
# Every wait and every deadline is on the monotonic clock: the wall clock may be set
# while a run waits.


def poll(ready, timeout, every=0.02):
    """True as soon as ready() is, False if it is not within timeout seconds."""
    until = time.monotonic() + timeout
    while True:
        if ready():
            return True
        if time.monotonic() >= until:
            return False
        time.sleep(every)


def read_until(fd, done, timeout, got=b""):
    """Reads fd onto got until done(got) holds, fd ends or timeout seconds have passed;
    returns all that got then holds, for the caller to judge with done again."""
    until = time.monotonic() + timeout
    while not done(got):
        left = until - time.monotonic()
        if left <= 0:
            break
        if select.select([fd], [], [], left)[0]:
            data = os.read(fd, 4096)
            if not data:
                break
            got += data
    return got


def drain(fd, quiet=0.0):
    """Reads and drops what fd has until nothing more comes within quiet seconds, or it
    ends."""
    while select.select([fd], [], [], quiet)[0]:
        if not os.read(fd, 4096):
            break


# ---- A program on a pseudo-terminal --------------------------------------------------


def set_size(fd, rows, cols):
    """The terminal's size, as the kernel tells its programs (SIGWINCH, TIOCGWINSZ)."""
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def open_pty(rows, cols):
    """A fresh pseudo-terminal of rows x cols: (master, slave)."""
    master, slave = os.openpty()
    set_size(master, rows, cols)
    return master, slave


def take_terminal():
    # In the child between fork and exec, with the slave already on 0 and 1: a session
    # of its own, and the slave its controlling terminal.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def spawn(argv, slave, env=None, cwd=None, stderr=None, **popen):
    """argv started on the pseudo-terminal whose slave is given, as the leader of a session
    whose controlling terminal it is: the slave is its standard input and output, and
    its error output unless stderr says where that goes. popen: more of subprocess.Popen's
    arguments. The child runs Python between fork and exec to take the terminal, which a
    process with threads must not do: a thread's lock may be held in the copy."""
    return subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave if stderr is None else stderr,
                            cwd=cwd, env=env, preexec_fn=take_terminal, **popen)


def end_process(proc, grace):
    """Ends a process that subprocess started and reaps it: SIGTERM first, SIGKILL once
    grace seconds have passed without its end."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(grace)


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def proc_state(pid):
    """The process's state as /proc has it (S asleep, T stopped, Z ended but not reaped),
    or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


# ---- What a program asks its terminal, and xterm's answers -----------------------------
# As Debian's xterm 379 answers.

SMCUP, RMCUP = b"\x1b[?1049h", b"\x1b[?1049l"   # full screen on and off, in both TERMs' entries
CPR_QUERY = b"\x1b[6n"                      # where the cursor is
DA_QUERY = b"\x1b[c"                        # primary device attributes
KEYBOARD_QUERY = b"\x1b[?u"                 # the keyboard protocol's flags
DA1 = b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"   # a VT420 with its features
DA2 = b"\x1b[>41;379;0c"                    # to CSI > c: xterm, patch 379
XTVERSION = b"\x1bP>|XTerm(379)\x1b\\"      # to CSI > q
STATUS_OK = b"\x1b[0n"                      # to CSI 5 n
CPR = re.compile(rb"\x1b\[(\d+);(\d+)R")
# The program's shade (U+2591) with a repeat right after it, as xterm repeats it.
SHADE_REPEAT = re.compile(rb"\xe2\x96\x91\x1b\[\d+b")


def cpr(row, col):
    """The answer to a cursor position query: row and col from 1."""
    return b"\x1b[%d;%dR" % (row, col)


def reported_cursor(data):
    """Where the first position report in data puts the cursor, [row, col] from 1, or
    None when data holds none."""
    m = CPR.search(data)
    return [int(m.group(1)), int(m.group(2))] if m else None


def keyboard_flags(flags):
    """The answer to KEYBOARD_QUERY of a terminal that speaks the keyboard protocol (xterm
    itself does not answer it)."""
    return b"\x1b[?%du" % flags


def palette(n, colour, end=b"\x1b\\"):
    """The answer to OSC 4 ; n ; ? (n as the question gave it): colour is as X names it,
    rgb:RR/GG/BB or rgb:RRRR/GGGG/BBBB; ended as the question was."""
    return b"\x1b]4;%s;%s%s" % (n, colour, end)


def xterm_colour(n):
    """xterm's default palette entry n as it answers OSC 4 (16 colours, the 6x6x6 cube and
    the grey ramp), or None past 255."""
    if 0 <= n < 16:
        rgb = XTERM_16[n]
    elif 16 <= n < 232:
        levels = (0, 95, 135, 175, 215, 255)
        i = n - 16
        rgb = (levels[i // 36], levels[i // 6 % 6], levels[i % 6])
    elif 232 <= n < 256:
        rgb = (8 + 10 * (n - 232),) * 3
    else:
        return None
    return "rgb:" + "/".join(f"{c:02x}" * 2 for c in rgb)


XTERM_16 = [(0x00, 0x00, 0x00), (0xcd, 0x00, 0x00), (0x00, 0xcd, 0x00), (0xcd, 0xcd, 0x00),
            (0x00, 0x00, 0xee), (0xcd, 0x00, 0xcd), (0x00, 0xcd, 0xcd), (0xe5, 0xe5, 0xe5),
            (0x7f, 0x7f, 0x7f), (0xff, 0x00, 0x00), (0x00, 0xff, 0x00), (0xff, 0xff, 0x00),
            (0x5c, 0x5c, 0xff), (0xff, 0x00, 0xff), (0x00, 0xff, 0xff), (0xff, 0xff, 0xff)]
