#!/usr/bin/python3
"""Whole runs of the real binary on a virtual console of this machine, cell for cell.

Usage: console.py /path/to/veririre /path/to/veririre_cells [CASE...]

The suite makes a console of its own (the first free one, with /dev/ttyN and /dev/vcsaN
made where missing), shows it, and runs the program on it with TERM=linux, as a session
leader whose controlling terminal it is. Keys are typed into it with TIOCSTI; the mouse
is a gpm daemon that reads Mouse Systems packets from a FIFO. At every screen of a run,
each wait for input and each pause, the console's characters and attributes as
/dev/vcsaN has them must be the virtual PC's cells for the same run (veririre_cells
gives those); the stand-in poster must get the virtual PC's command line, and the
console's modes afterwards must be as before. On a console larger than 80x25 the PC
screen is where the program centres it, and is judged there. At the end the console
shown before is shown again, and the console, the nodes, the FIFO and gpm's files made
are gone.

It needs root, virtual consoles (/dev/tty0 answers VT_GETSTATE), TIOCSTI
(dev.tty.legacy_tiocsti = 1) and gpm (the gpm package). Where a virtual console cannot
be had, it says why in a line and ends with 77, which ctest counts as skipped; so does
the mouse case alone where a gpm daemon runs already (its mouse is someone's).

No fixed pause is a judgement: each step polls for the screen it waits for, for
WAIT seconds at most, and before any input the program must be asleep with nothing left
to read (and gpm too, for the mouse), so that input comes where the virtual PC had it.
"""

import fcntl
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import traceback

from harness import end_process, poll, proc_state, write_script

PROGRAM = CELLS = None
WAIT = 15.0                               # seconds: the bound of a wait for what must come
SKIP = 77                                 # ctest's skip code (SKIP_RETURN_CODE)
ROWS, COLS = 25, 80                       # the PC screen, centred on a larger console

VT_OPENQRY, VT_GETMODE, VT_GETSTATE = 0x5600, 0x5601, 0x5603
VT_ACTIVATE, VT_DISALLOCATE = 0x5606, 0x5608
TIOCSTI, TIOCLINUX = 0x5412, 0x541C
KDGETLED, KDSETLED, KDGKBTYPE, KDGETMODE = 0x4B31, 0x4B32, 0x4B33, 0x4B3B
KDGKBMODE, KDGKBENT, KDGKBMETA, KDGKBLED, KDSKBLED = 0x4B44, 0x4B46, 0x4B62, 0x4B64, 0x4B65
K_CAPSLOCK, K_NUMLOCK = 0x04, 0x02        # the flags, and the lights (LED_CAP, LED_NUM)
KT_LETTER = 11
TIOCL_SETSEL, TIOCL_SELPOINTER, TIOCL_SELCLEAR = 2, 3, 4
GPM_SOCKET = "/dev/gpmctl"

# What the console shows, in a locale without UTF-8, for the PC glyphs the runs draw that
# are not ASCII: lines and corners from the line-drawing set (double ones drawn single),
# the shade as its checker board, the rest as the ASCII stand-ins. As code page 437
# bytes, the console font's order.
WITHOUT_UTF8 = {0xB0: 0xB1, 0xBA: 0xB3, 0xBB: 0xBF, 0xBC: 0xD9, 0xC8: 0xC0, 0xC9: 0xDA,
                0xCD: 0xC4, 0xB3: 0xB3, 0xBF: 0xBF, 0xC0: 0xC0, 0xC4: 0xC4, 0xD9: 0xD9,
                0xDA: 0xDA, 0xAE: ord("<")}

failures = []
skipped = []
started = []                              # processes this suite started, to end by pid


class Skip(Exception):
    pass


def ioctl_char(fd, req):
    return fcntl.ioctl(fd, req, b"\0")[0]


# ---- The console ---------------------------------------------------------------------

class Console:
    """A virtual console of our own, shown while the suite runs."""

    def __init__(self):
        self.made = []                    # nodes made here, removed at the end
        try:
            self.tty0 = os.open("/dev/tty0", os.O_RDWR | os.O_NOCTTY)
        except OSError as e:
            raise Skip("no virtual console: /dev/tty0: %s" % e.strerror)
        try:
            self.before = self.state()[0]
        except OSError as e:
            raise Skip("no virtual console: /dev/tty0 does not answer VT_GETSTATE (%s)" % e.strerror)
        self.n = struct.unpack("i", fcntl.ioctl(self.tty0, VT_OPENQRY, b"\0" * 4))[0]
        if self.n <= 0:
            raise Skip("no free virtual console")
        self.tty = "/dev/tty%d" % self.n
        self.vcsa = "/dev/vcsa%d" % self.n
        for path, major, minor in ((self.tty, 4, self.n), (self.vcsa, 7, 128 + self.n)):
            if not os.path.exists(path):
                os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(major, minor))
                self.made.append(path)
        self.fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)   # allocates it
        self.show(self.n)
        self.measure()
        if self.rows < ROWS or self.cols < COLS:
            self.close()
            raise Skip("the console is %dx%d, smaller than the %dx%d the runs need" % (self.cols, self.rows, COLS, ROWS))
        self.size = (self.rows, self.cols)   # as it came, to be put back

    def measure(self):
        with open(self.vcsa, "rb") as f:
            self.rows, self.cols = f.read(2)
        self.top, self.left = (self.rows - ROWS) // 2, (self.cols - COLS) // 2   # where the program puts it

    def resize(self, rows, cols):
        """The console made rows x cols: a virtual console takes its size from the window
        size set on it. (Our descriptor is opened again: the end of the last session on the
        console hung up the one before.)"""
        os.close(self.fd)
        self.fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.measure()
        if (self.rows, self.cols) != (rows, cols):
            raise Skip("the console did not take the size %dx%d (it is %dx%d)" % (cols, rows, self.cols, self.rows))

    def state(self):
        return struct.unpack("HHH", fcntl.ioctl(self.tty0, VT_GETSTATE, b"\0" * 6))

    def show(self, n):
        fcntl.ioctl(self.tty0, VT_ACTIVATE, n)
        if not poll(lambda: self.state()[0] == n, 10):
            raise RuntimeError("console %d was not shown within 10 s" % n)

    def whole(self):
        """Every cell of the console, a character and an attribute byte each."""
        with open(self.vcsa, "rb") as f:
            return f.read()[4:4 + self.rows * self.cols * 2]

    def cells(self):
        """The cells where the program shows the PC screen, in the PC's layout."""
        whole = self.whole()
        return b"".join(whole[((self.top + r) * self.cols + self.left) * 2:][:COLS * 2] for r in range(ROWS))

    def reset(self):
        """The console as a fresh one: the terminal reset and cleared, keys unread dropped.
        Our descriptor is opened again: the end of the last session on the console hung
        up the one before."""
        os.close(self.fd)
        self.fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)
        os.write(self.fd, b"\x1bc\x1b[H\x1b[2J")
        termios.tcflush(self.fd, termios.TCIFLUSH)

    def modes(self):
        """The console's modes that a program could leave changed, by name. (Our
        descriptor is hung up once the session on the console ends: a fresh one reads.)"""
        os.close(self.fd)
        self.fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)
        vt_mode = fcntl.ioctl(self.fd, VT_GETMODE, b"\0" * 8)
        return {"termios": termios.tcgetattr(self.fd),
                "keyboard mode (KDGKBMODE)": struct.unpack("i", fcntl.ioctl(self.fd, KDGKBMODE, b"\0" * 4))[0],
                "display mode (KDGETMODE)": struct.unpack("i", fcntl.ioctl(self.fd, KDGETMODE, b"\0" * 4))[0],
                "meta key mode (KDGKBMETA)": struct.unpack("i", fcntl.ioctl(self.fd, KDGKBMETA, b"\0" * 4))[0],
                "switching mode (VT_GETMODE)": vt_mode[0],
                "keyboard flags (KDGKBLED)": ioctl_char(self.fd, KDGKBLED)}

    def type(self, data):
        for b in data:
            fcntl.ioctl(self.fd, TIOCSTI, bytes([b]))

    def unread(self):
        return struct.unpack("i", fcntl.ioctl(self.fd, termios.FIONREAD, b"\0" * 4))[0]

    def close(self):
        """Shows the console shown before, and removes ours and what was made for it."""
        try:
            self.resize(*self.size)
            self.show(self.before)
        finally:
            os.close(self.fd)
            try:
                if not poll(self.disallocate, 1):
                    # A pointer gpm drew on it leaves the console its selection's, and
                    # busy: the selection goes to the console shown (a pointer drawn and
                    # taken away again, which leaves its cells as they were).
                    sel = lambda mode: bytes([TIOCL_SETSEL]) + struct.pack("<5H", 1, 1, 1, 1, mode)
                    fcntl.ioctl(self.tty0, TIOCLINUX, sel(TIOCL_SELPOINTER))
                    fcntl.ioctl(self.tty0, TIOCLINUX, sel(TIOCL_SELCLEAR))
                    if not poll(self.disallocate, 5):
                        print("e2e_console: console %d stays allocated: it is still busy" % self.n)
            finally:
                for path in self.made:
                    os.unlink(path)
                os.close(self.tty0)

    def disallocate(self):
        """The console given up, once nothing holds it (the last session's end lets it go
        a little after)."""
        try:
            fcntl.ioctl(self.tty0, VT_DISALLOCATE, self.n)
            return True
        except OSError:
            return False


def glyphs(cells, row, cols=COLS):
    return "".join(chr(c) if 0x20 <= c < 0x7F else "." for c in cells[row * cols * 2:(row + 1) * cols * 2:2])


def first_difference(got, want):
    """Where the console's cells differ from those wanted, in words; "" where they do not."""
    for i in range(ROWS * COLS):
        if got[2 * i:2 * i + 2] != want[2 * i:2 * i + 2]:
            row, col = divmod(i, COLS)
            return ("row %d col %d is %02X in %02X, expected %02X in %02X; the row is '%s', expected '%s'"
                    % (row, col, got[2 * i], got[2 * i + 1], want[2 * i], want[2 * i + 1],
                       glyphs(got, row), glyphs(want, row)))
    return ""


def sleeping(pid):
    """The process is asleep (waiting), as its state in /proc says."""
    return proc_state(pid) == "S"


# ---- gpm -------------------------------------------------------------------------------

class Gpm:
    """A gpm daemon on a FIFO held open, fed Mouse Systems packets, and where its pointer
    will be once the packets planned so far have gone: gpm moves it a cell for every
    scale_x counts of a packet across, or scale_y down, and speeds up a move of more than
    25 counts, so no packet moves more."""

    def __init__(self, work, con):
        self.con = con                    # its size, and where the PC screen is on it
        if shutil.which("gpm") is None:
            raise RuntimeError("gpm is not installed (the gpm package)")
        for path in (GPM_SOCKET, "/run/gpm.pid", "/var/run/gpm.pid"):
            if os.path.exists(path):
                raise Skip("a gpm daemon runs already (%s is there): its mouse is someone's" % path)
        self.fifo = os.path.join(work, "gpm-fifo")
        if os.path.exists(self.fifo):     # a case before had its own daemon on it
            os.unlink(self.fifo)
        os.mkfifo(self.fifo)
        self.feed = os.open(self.fifo, os.O_RDWR)   # held open: gpm never sees it end
        self.log = os.path.join(work, "gpm.log")
        with open(self.log, "w") as log:
            self.proc = subprocess.Popen(["gpm", "-D", "-m", self.fifo, "-t", "msc"], stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True)
        started.append(self.proc)
        if not poll(lambda: os.path.exists(GPM_SOCKET) and self.idle(), WAIT):
            raise RuntimeError("gpm did not start: %s" % self.said())
        scale = re.search(r"\bx (\d+), y (\d+)", self.said())   # its start says so
        self.scale_x, self.scale_y = (int(scale.group(1)), int(scale.group(2))) if scale else (10, 20)
        self.per_x, self.per_y = 25 // self.scale_x, 25 // self.scale_y   # cells a packet moves
        if not self.per_x or not self.per_y:
            raise RuntimeError("gpm moves a cell every %d, %d counts: a packet cannot move one unhurried"
                               % (self.scale_x, self.scale_y))
        self.x = self.y = None            # the pointer's cell, from 1; unknown until homed

    def said(self):
        with open(self.log, errors="replace") as f:
            return f.read().strip().replace("\n", " | ")[-600:]

    def idle(self):
        return self.proc.poll() is None and sleeping(self.proc.pid)

    def clients(self):
        """The connections gpm holds, its own listening socket not counted."""
        n = 0
        for fd in os.listdir("/proc/%d/fd" % self.proc.pid):
            try:
                n += os.readlink("/proc/%d/fd/%s" % (self.proc.pid, fd)).startswith("socket:")
            except OSError:
                pass
        return n - 1

    def plan(self, moves, buttons=0):
        """The packets for moves of (dx, dy) cells with buttons (1 left, 2 right) held, and
        the PC cell under the pointer after each, (row, col), as the program finds it: gpm
        keeps the pointer on the console, the program on the PC screen."""
        data, cells = b"", []
        up = 7 & ~((4 if buttons & 1 else 0) | (1 if buttons & 2 else 0))
        for dx, dy in moves:
            data += bytes([0x80 | up, (dx * self.scale_x) & 0xFF, (-dy * self.scale_y) & 0xFF, 0, 0])
            if self.x is not None:
                self.x = min(max(self.x + dx, 1), self.con.cols)
                self.y = min(max(self.y + dy, 1), self.con.rows)
                cells.append(self.pc_cell())
        return data, cells

    def pc_cell(self):
        return (min(max(self.y - 1 - self.con.top, 0), ROWS - 1), min(max(self.x - 1 - self.con.left, 0), COLS - 1))

    def plan_home(self):
        """The pointer to the console's top left corner, wherever it was."""
        self.x = None
        data, _ = self.plan([(-self.per_x, -self.per_y)] *
                            (max(self.con.cols // self.per_x, self.con.rows // self.per_y) + 2))
        self.x = self.y = 1
        return data

    def moves_to(self, row, col):
        """Moves towards the PC cell, across first, then down."""
        row, col = row + self.con.top, col + self.con.left
        moves, x, y = [], self.x, self.y
        while x != col + 1:
            d = max(-self.per_x, min(self.per_x, col + 1 - x))
            moves.append((d, 0))
            x += d
        while y != row + 1:
            d = max(-self.per_y, min(self.per_y, row + 1 - y))
            moves.append((0, d))
            y += d
        return moves

    def send(self, data):
        os.write(self.feed, data)

    def unread(self):
        return struct.unpack("i", fcntl.ioctl(self.feed, termios.FIONREAD, b"\0" * 4))[0]

    def stop(self):
        end_process(self.proc, 10)
        os.close(self.feed)
        for path in (GPM_SOCKET, "/run/gpm.pid", "/var/run/gpm.pid"):
            if os.path.exists(path):                   # ours, since none was there before
                os.unlink(path)


# ---- A run -----------------------------------------------------------------------------

KEYS = {"Enter": b"\r", "Esc": b"\x1b", "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C",
        "Left": b"\x1b[D", "Home": b"\x1b[1~", "End": b"\x1b[4~", "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~"}


class Batch:
    """Input that comes together: for the virtual PC (its veririre_cells form), and for the
    console as keys typed or mouse packets; after, when set, is done once it is sent."""

    def __init__(self, vpc, what, keys=b"", packets=b""):
        self.vpc, self.what, self.keys, self.packets = vpc, what, keys, packets
        self.after = None


def hexes(words):
    return [bytes.fromhex(w).decode("latin-1") if w != "-" else "" for w in words]


class Run:
    """One run of the program on the console, and of the virtual PC for the same input."""

    def __init__(self, con, name, files=(), locale="C.UTF-8", gpm=None, caps=False):
        self.con, self.name, self.gpm, self.caps = con, name, gpm, caps
        self.dir = os.path.join(WORK, name)
        self.cwd = os.path.join(self.dir, "bbs")
        self.bin = os.path.join(self.dir, "bin")
        for f in files:
            path = os.path.join(self.cwd, f)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if not f.endswith("/"):
                with open(path, "w") as out:
                    out.write("text\n")
        os.makedirs(self.cwd, exist_ok=True)
        os.makedirs(self.bin, exist_ok=True)
        self.env = {"PATH": self.bin + ":/usr/bin:/bin", "TERM": "linux", "LC_ALL": locale, "HOME": self.dir,
                    # TIOCSTI types a key's sequence a byte at a time: on a loaded machine
                    # the program may read it in pieces, which the Esc wait puts together
                    "ESCDELAY": "1000", "ASAN_OPTIONS": "detect_leaks=0"}
        self.utf8 = locale.endswith("UTF-8")
        self.batches = []
        self.proc = None
        self.why = []
        self.write_stand_ins()

    # The stand-ins record how they were started and what their parent, the program,
    # holds open while they run; the editor waits until a file "go" is there (10 s at
    # most) once "wait" is, so that the case can use the console meanwhile.
    def write_stand_ins(self):
        for name, shown in (("varn", "varn stand-in ran"), ("edit.com", "edit.com stand-in ran")):
            rec = os.path.join(self.dir, name + ".rec")
            write_script(os.path.join(self.bin, name), f"""#!/bin/sh
ls -l /proc/$PPID/fd >'{rec}.parent-fds' 2>&1
{{ echo "$#"; for a in "$@"; do printf '%s\\n' "$a"; done; }} >'{rec}.tmp'
echo '{shown}'
i=0
while [ -e '{self.dir}/wait' ] && [ ! -e '{self.dir}/go' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
sleep 0.2
echo finished >>'{rec}.tmp'
mv '{rec}.tmp' '{rec}'
""")

    # ---- the input, planned --------------------------------------------------------

    def type(self, s):
        for ch in s:
            self.batches.append(Batch("c:%02X" % ord(ch), "'%s' typed" % ch, keys=ch.encode()))

    def key(self, name):
        self.batches.append(Batch("k:" + name, name, keys=KEYS[name]))

    def mouse(self, what, moves, buttons=0, press=None):
        """Moves (in cells), then, with press (1 left, 2 right), a click where they end."""
        data, cells = self.gpm.plan(moves)
        events = ["m:%d,%d" % c for c in cells]
        if press:
            down, _ = self.gpm.plan([(0, 0)], press)
            up, _ = self.gpm.plan([(0, 0)])
            data += down + up
            at = "%d,%d" % self.gpm.pc_cell()
            button = 0 if press == 1 else 1
            events += ["p:%d,%s" % (button, at), "r:%d,%s" % (button, at)]
        self.batches.append(Batch("+".join(events), what, packets=data))

    def click_on(self, text, press=1):
        """A click on the first character of text where the screen shows it then."""
        row, col = self.where(text)
        self.mouse("a click on '%s'" % text, self.gpm.moves_to(row, col), press=press)

    def point_at(self, text):
        """The pointer moved onto the first character of text, no button pressed."""
        row, col = self.where(text)
        self.mouse("the pointer onto '%s'" % text, self.gpm.moves_to(row, col))

    def where(self, text):
        cells = self.expected()[0][-1][2]
        for row in range(ROWS):
            col = glyphs(cells, row).find(text)
            if col >= 0:
                return row, col
        raise RuntimeError("%s: '%s' is not on the screen the mouse would be on" % (self.name, text))

    def expected(self):
        """What the virtual PC does with the batches: its screens as (kind, batch, cells),
        the arguments of each program it started, and its exit code (None when it was
        left waiting for more)."""
        argv = [CELLS] + (["--mouse"] if self.gpm else []) + (["--caps"] if self.caps else [])
        out = subprocess.run(argv + [b.vpc for b in self.batches], cwd=self.cwd, capture_output=True,
                             text=True, timeout=60)
        if out.returncode != 0:
            raise RuntimeError("veririre_cells failed: %s" % out.stderr.strip())
        screens, spawns, code = [], [], None
        for line in out.stdout.splitlines():
            w = line.split()
            if w[0] == "wait":
                screens.append(("wait", int(w[1]), bytes.fromhex(w[2])))
            elif w[0] == "pause":
                screens.append(("pause", None, bytes.fromhex(w[1])))
            elif w[0] == "spawn":
                spawns.append(hexes(w[1:]))
            elif w[0] == "exit":
                code = int(w[1])
        return screens, spawns, code

    def as_shown(self, cells):
        """The virtual PC's cells as the console shows them in this run's locale."""
        if self.utf8:
            return cells
        out = bytearray(cells)
        for i in range(0, len(out), 2):
            c = out[i]
            if not 0x20 <= c < 0x7F:
                if c not in WITHOUT_UTF8:
                    raise RuntimeError("no glyph is known for %02X without UTF-8" % c)
                out[i] = WITHOUT_UTF8[c]
        return bytes(out)

    # ---- the run on the console ----------------------------------------------------

    def start(self, setup=None):
        """Starts the program on the console reset; setup, when given, runs between."""
        self.con.reset()
        if setup:
            setup()
        self.before = self.con.modes()
        self.proc = subprocess.Popen(["/bin/sh", "-c", 'exec 0<>"$0" 1>&0 2>&0; exec "$@"', self.con.tty, PROGRAM],
                                     cwd=self.cwd, env=self.env, start_new_session=True)
        started.append(self.proc)

    def fail(self, why):
        self.why.append(why)
        return False

    def ended(self):
        return self.proc.poll() is not None

    def wait_screen(self, want, where):
        if poll(lambda: self.con.cells() == want or self.ended(), WAIT) and not self.ended():
            return True
        if self.ended():
            return self.fail("%s: the program ended with status %s" % (where, self.status()))
        return self.fail("%s: %s" % (where, first_difference(self.con.cells(), want)))

    def ready_for(self, batch):
        """The program asleep with nothing to read; for the mouse, gpm asleep too, and
        holding the program's connection."""
        def ready():
            if not sleeping(self.proc.pid) or self.con.unread():
                return False
            return not batch.packets or (self.gpm.idle() and self.gpm.clients() == 1)

        def settled():   # two looks apart: a process seen asleep may be about to wake
            if not ready():
                return False
            time.sleep(0.05)
            return ready()
        if poll(settled, WAIT):
            return True
        if batch.packets and self.gpm.clients() != 1:
            return self.fail("before %s: gpm holds %d connections, not the program's one" %
                             (batch.what, self.gpm.clients()))
        return self.fail("before %s: the program never waited with nothing left to read" % batch.what)

    def walk(self, screens, upto=None):
        """Through the screens of the virtual PC's run, giving each batch at its wait;
        False, with the reason kept, at the first that does not come. upto: the batch
        whose wait ends the walk, before it is given."""
        last = "the start"
        for kind, n, cells in screens:
            where = "at the %s after %s" % ("pause" if kind == "pause" else "wait", last)
            if not self.wait_screen(self.as_shown(cells), where):
                return False
            if kind == "pause":
                continue
            if n == upto or n >= len(self.batches):
                return True
            batch = self.batches[n]
            if not self.ready_for(batch):
                return False
            if batch.keys:
                self.con.type(batch.keys)
            if batch.packets:
                self.gpm.send(batch.packets)
                # Once gpm has dealt with them, whatever it would draw is drawn, so the
                # next screen is judged with it.
                if not poll(lambda: not self.gpm.unread() and self.gpm.idle() and sleeping(self.proc.pid),
                            WAIT):
                    return self.fail("after %s: gpm never took the packets" % batch.what)
            last = batch.what
            if batch.after and not batch.after():
                return False
        return True

    def whole(self, setup=None):
        """The whole run against the virtual PC's: every screen, the exit, the programs
        started and the terminal handed back; the reasons it failed. setup runs once
        the virtual PC's run is known, before the program starts."""
        screens, spawns, code = self.expected()
        if setup:
            setup()
        try:
            self.start()
            if self.walk(screens) and self.finish(code):
                self.check_started(spawns)
                self.check_handed_over()
        finally:
            self.kill()
        return self.why

    def status(self):
        code = self.proc.poll()
        return code if code is None or code >= 0 else 128 - code

    def finish(self, want_status):
        """Waits for the end: the status, and the console's modes as before."""
        try:
            self.proc.wait(WAIT + 10)
        except subprocess.TimeoutExpired:
            self.fail("the program had not ended %d s after its last input" % (WAIT + 10))
            return False
        if self.status() != want_status:
            self.fail("exit status %s, expected %s" % (self.status(), want_status))
        after = self.con.modes()
        for what in self.before:
            if (what != "keyboard flags (KDGKBLED)" or not self.caps) and after[what] != self.before[what]:
                self.fail("the console's %s is %s after the run, %s before" % (what, after[what], self.before[what]))
        self.after = after
        return True

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)

    def record(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        except OSError:
            return None

    def check_started(self, spawns):
        """The stand-ins got what the virtual PC's programs got, and the program held no
        socket (gpm's) while they ran."""
        for argv in spawns:
            got = self.record(argv[0] + ".rec")
            want = "%d\n%s%s" % (len(argv) - 1, "".join(a + "\n" for a in argv[1:]), "finished\n")
            if got != want:
                self.fail("%s got %r, expected %r" % (argv[0], got, want))
            fds = self.record(argv[0] + ".rec.parent-fds") or ""
            if "socket:" in fds:
                self.fail("the program held a socket while %s ran: %s" % (argv[0], " ".join(fds.split())))
        if not any(a[0] == "varn" for a in spawns):
            self.fail("the virtual PC started no varn")

    def check_handed_over(self):
        """After a run that started the poster: its line first, in plain colours, and
        nothing of our screen left."""
        cells = self.con.whole()
        if not glyphs(cells, 0, self.con.cols).startswith("varn stand-in ran"):
            self.fail("the first row after the run is '%s'" % glyphs(cells, 0, self.con.cols).rstrip())
        if set(cells[1:2 * 17:2]) != {0x07}:
            self.fail("the poster's line is in attributes %s, not 07" % sorted(set(cells[1:2 * 17:2])))
        if any(c in (0xB0, 0xB1) for c in cells[0::2]):
            self.fail("the background's shade is still on the console")


def case(name, what, fn, con):
    print("---- %s: %s" % (name, what), flush=True)
    t0 = time.monotonic()
    try:
        why = fn(con)
    except Skip as e:
        skipped.append(name)
        print("SKIP %s: %s" % (name, e), flush=True)
        return
    except Exception:
        why = ["the harness failed:\n" + traceback.format_exc()]
    if why:
        failures.append(name)
        print("FAIL %s (%.1f s)" % (name, time.monotonic() - t0))
        for w in why:
            print("     " + w.replace("\n", "\n     "))
    else:
        print("PASS %s (%.1f s)" % (name, time.monotonic() - t0))
    sys.stdout.flush()


# ---- The cases -------------------------------------------------------------------------

BOARD = ("ARCHIVE/OLD.TXT", "MEETING.TXT", "NEWS.TXT", "RULES.TXT")


def keyboard_run(con, name, locale):
    """The example run of the pictures: a specific user, the message picked in the file
    picker, sent; every screen the virtual PC's, the poster's line its line."""
    run = Run(con, name, BOARD, locale)
    run.type("board sysop")
    run.key("Enter")
    run.key("Enter")                      # Specific User, where the bar starts
    run.type("ann lee")
    run.key("Enter")
    run.type("Meeting on Friday")
    run.key("Enter")
    run.key("Enter")                      # Public
    run.type("2")
    run.key("Enter")
    run.key("Down")                       # Picklist
    run.key("Enter")
    for _ in range(3):                    # ../ ./ ARCHIVE/ MEETING.TXT
        run.key("Down")
    run.key("Enter")
    run.type("y")
    return run.whole()


def caps_run(con, name, lights_by_hand, num_lock=True):
    """Caps Lock (and Num Lock, or not) on before the start; once the sender is asked,
    Caps Lock is off, flag and light, and Num Lock as it was. Lights set by hand stay so,
    with the Caps light out. Then Ctrl-C ends the run with the console as before."""
    run = Run(con, name, caps=True)
    screens, _, _ = run.expected()
    entry = fcntl.ioctl(con.fd, KDGKBENT, struct.pack("BBH", 0, 30, 0))   # K_NORMTAB, the A key
    if (struct.unpack("BBH", entry)[2] >> 8) & 0x0F != KT_LETTER:
        return ["the console's keymap does not make the A key a letter, which Caps Lock changes"]
    flags = ioctl_char(con.fd, KDGKBLED)

    num = K_NUMLOCK if num_lock else 0

    def caps_on():
        fcntl.ioctl(con.fd, KDSKBLED, (flags & 0x70) | K_CAPSLOCK | num)
        if lights_by_hand:
            fcntl.ioctl(con.fd, KDSETLED, K_CAPSLOCK | 1)       # the Caps and Scroll Lock lights

    want_lights = 1 if lights_by_hand else num
    try:
        run.start(caps_on)
        if run.walk(screens, upto=0):
            if ioctl_char(con.fd, KDGKBLED) != (flags & 0x70) | num:
                run.fail("the keyboard flags are %02X once the sender is asked, expected %02X"
                         % (ioctl_char(con.fd, KDGKBLED), (flags & 0x70) | num))
            if not poll(lambda: ioctl_char(con.fd, KDGETLED) == want_lights, 2):
                run.fail("the lights are %02X once the sender is asked, expected %02X"
                         % (ioctl_char(con.fd, KDGETLED), want_lights))
            con.type(b"\x03")
            run.finish(128 + signal.SIGINT)
    finally:
        run.kill()
        fcntl.ioctl(con.fd, KDSETLED, 0xFF)                     # the lights follow the flags
        fcntl.ioctl(con.fd, KDSKBLED, flags & 0x77)
    return run.why


def mouse_run(con):
    """The dialog with gpm's mouse: a motion at a prompt is an arrow, which it ignores; a
    left click on an item takes it; a right click in a list is Esc; a left click at the
    question is Enter. The editor runs between: gpm's pointer, drawn on the console
    meanwhile, is gone from our cells once they are back. Every screen the virtual PC's
    with the same mouse events, the poster's line its line."""
    gpm = Gpm(WORK, con)
    try:
        run = Run(con, "mouse", gpm=gpm)
        gpm.send(gpm.plan_home())        # before the start: where it is, is known
        run.mouse("a motion at the sender's question", gpm.moves_to(5, 10))
        run.type("mouse user")
        run.key("Enter")
        run.click_on("User Number")
        run.type("42")
        run.key("Enter")
        run.type("Mice")
        run.key("Enter")
        run.point_at("Private")
        pointer = gpm.pc_cell()

        def pointer_drawn():
            # gpm draws no pointer for a program that takes the mouse: the program's own is
            # the cell under it, its colours inverted (XOR 77h), on the list's 1Bh.
            row, col = pointer
            want = 0x1B ^ 0x77
            if not poll(lambda: con.cells()[(row * COLS + col) * 2 + 1] == want, WAIT):
                cells = con.cells()
                inverted = [divmod(i, COLS) for i in range(ROWS * COLS) if cells[2 * i + 1] in (want, 0x71 ^ 0x77)]
                return run.fail("no pointer at %d,%d in the access list: attribute %02X, expected %02X "
                                "(cells with inverted list colours: %s)"
                                % (row, col, cells[(row * COLS + col) * 2 + 1], want, inverted[:4]))
            return True

        run.batches[-1].after = pointer_drawn
        run.mouse("a right click in the access list", [], press=2)
        run.type("12")
        run.key("Enter")
        run.click_on("Create")
        row, col = gpm.pc_cell()
        editor_packets, _ = gpm.plan(gpm.moves_to(row + 1, col + 1))
        run.mouse("a left click at the question", [], press=1)

        def while_the_editor_runs():
            if not poll(lambda: run.record("edit.com.rec.tmp") is not None, WAIT):
                return run.fail("the editor did not start after the click on Create")
            before = con.cells()
            gpm.send(editor_packets)
            if not poll(lambda: con.cells() != before, WAIT):
                run.fail("gpm drew no pointer on the console while the editor had it")
            open(os.path.join(run.dir, "go"), "w").close()
            return True

        run.batches[-2].after = while_the_editor_runs
        return run.whole(setup=lambda: open(os.path.join(run.dir, "wait"), "w").close())
    finally:
        gpm.stop()


def larger(fn, rows, cols):
    """fn's run on the console made rows x cols, and then its size as it came again."""
    def run(con):
        try:
            con.resize(rows, cols)
            return fn(con)
        finally:
            con.resize(*con.size)
    return run


CASES = {
    "keyboard": ("a whole run typed, UTF-8", lambda con: keyboard_run(con, "keyboard", "C.UTF-8")),
    "keyboard-c": ("the same run in the C locale: the line-drawing set and the stand-ins",
                   lambda con: keyboard_run(con, "keyboard-c", "C")),
    "capslock": ("Caps Lock on before the start, off once the sender is asked",
                 lambda con: caps_run(con, "capslock", False)),
    "capslock-lights": ("the same with the lights set by hand", lambda con: caps_run(con, "capslock-lights", True)),
    "capslock-alone": ("Caps Lock on and Num Lock off: only Caps Lock goes off",
                       lambda con: caps_run(con, "capslock-alone", False, num_lock=False)),
    "mouse": ("the dialog through gpm's mouse, the editor between", mouse_run),
    "mouse-100x30": ("the same on a console of 100x30, the PC screen centred on it", larger(mouse_run, 30, 100)),
}


def preconditions():
    if os.geteuid() != 0:
        raise Skip("not root: making a console, switching to it and typing into it need root")
    try:
        with open("/proc/sys/dev/tty/legacy_tiocsti") as f:
            if f.read().strip() != "1":
                raise Skip("TIOCSTI is off (dev.tty.legacy_tiocsti = 0): no keys can be typed")
    except FileNotFoundError:
        pass                               # kernels before 6.2 always have it


def main():
    global PROGRAM, CELLS, WORK
    PROGRAM, CELLS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    wanted = sys.argv[3:]
    t0 = time.monotonic()
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, lambda s, f: sys.exit(128 + s))   # the way out below still runs
    try:
        preconditions()
        # The lock is on the consoles' own device, which every root of this machine that
        # has the consoles shares (a chroot's /run may not be this one's).
        try:
            lock = os.open("/dev/tty0", os.O_RDWR | os.O_NOCTTY)
        except OSError as e:
            raise Skip("no virtual console: /dev/tty0: %s" % e.strerror)
        if not poll(lambda: try_lock(lock), 120, 0.2):
            raise Skip("another run of this suite holds the consoles (a lock on /dev/tty0) for 120 s")
        con = Console()
    except Skip as e:
        print("SKIP e2e_console: %s" % e)
        return SKIP
    WORK = tempfile.mkdtemp(prefix="veririre-console.")
    try:
        print("e2e_console: on /dev/tty%d, console %d shown before" % (con.n, con.before), flush=True)
        for name, (what, fn) in CASES.items():
            if not wanted or name in wanted:
                case(name, what, fn, con)
    finally:
        for p in started:
            if p.poll() is None:
                p.kill()
                p.wait(10)
        con.close()
        if not os.environ.get("VERIRIRE_KEEP_WORK"): shutil.rmtree(WORK, ignore_errors=True)
    print("e2e_console: %d failing, %d skipped, %.1f s" % (len(failures), len(skipped), time.monotonic() - t0))
    if failures:
        return 1
    return SKIP if skipped else 0


def try_lock(f):
    try:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


if __name__ == "__main__":
    sys.exit(main())
