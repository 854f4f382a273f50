"""The emulated terminal: pyte, and the little of xterm it leaves out for these programs.

Terminal keeps what a program on the pty has drawn, as xterm would show it, for the
harness to look at any moment; XtermScreen adds to pyte's screen the alternate screen,
the answers to queries, bright colours, the private modes set and xterm's rule for the
repeat; the filters below take out of the bytes what pyte's parser would get wrong.
Answers go to the callable the Terminal was given, as soon as the query has been read,
with the time the query arrived; when they reach the program is the caller's business.
Their bytes are xterm's as the end-to-end harness has them (harness.py)."""

import collections
import re
import unicodedata

from harness import DA1, DA2, STATUS_OK, cpr, palette, xterm_colour

from .install import need_pyte
from .params import COLS, ROWS

pyte = need_pyte()


class XtermScreen(pyte.Screen):
    """pyte's screen with what xterm does beyond it for these programs: the alternate
    screen (pyte keeps one buffer and ignores modes 47, 1047 and 1049), the answers to
    the cursor position report (CSI 6n) and primary device attributes (CSI c) as xterm
    gives them, bright colours kept apart from bold (pyte turns SGR 90-97 into bold), and
    the set of private modes the program has set (cursor keys, mouse reports, paste).
    Answers are collected in `replies` for the caller to write back."""

    def __init__(self, cols, rows, track_draws=False):
        self.replies = bytearray()
        # With track_draws, every cell a character is drawn in is noted in `drawn`, as
        # (row, column), in order, for as long as `drawn` is a list.
        self.track_draws = track_draws
        self.drawn = None
        self.drawing = False
        super().__init__(cols, rows)             # calls reset()

    def reset(self):
        super().reset()
        self.private_modes = {7, 25}             # autowrap and a visible cursor, as xterm starts
        self.main_screen = None                  # (buffer, cursor) while the alternate one shows
        self.buffer = self.new_buffer()
        # What a repeat (CSI n b) draws again: the graphic character just drawn, as long
        # as nothing else came after it. xterm forgets it at any control function (a
        # control sequence, an escape sequence, a string such as OSC, any C0 control,
        # NUL and DEL included), and at the repeat itself.
        self.rep_char = None

    def new_buffer(self):
        if not self.track_draws:
            return collections.defaultdict(
                lambda: pyte.screens.StaticDefaultDict(self.default_char))
        return collections.defaultdict(lambda: TrackedRow(self))

    def draw(self, data):
        self.drawing = True
        try:
            super().draw(data)
        finally:
            self.drawing = False
        for ch in reversed(data):
            # A combining mark joins the character before it, which stays the one repeated.
            if not unicodedata.combining(ch):
                self.rep_char = ch
                break

    def repeat(self, count):
        """CSI count b: the character just drawn, count more times (0 counts as 1)."""
        ch, self.rep_char = self.rep_char, None
        if ch is not None:
            self.draw(ch * max(1, count))
        self.rep_char = None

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
            self.buffer = self.new_buffer()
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
            self.replies += DA1

    def report_device_status(self, mode=0, **kwargs):
        if kwargs.get("private"):
            return                               # DECXCPR and the like: not asked here
        if mode == 5:
            self.replies += STATUS_OK
        elif mode == 6:
            # Just after the last column the cursor waits to wrap; xterm reports the last column.
            row = self.cursor.y + 1
            if pyte.modes.DECOM in self.mode and self.margins is not None:
                row -= self.margins.top
            col = min(self.cursor.x, self.columns - 1) + 1
            self.replies += cpr(row, col)


class TrackedRow(pyte.screens.StaticDefaultDict):
    """A row of cells that notes, while its screen draws characters and keeps a list of
    them, each cell a character goes to (on the cursor's row, where pyte draws)."""

    def __init__(self, screen):
        super().__init__(screen.default_char)
        self.screen = screen

    def __setitem__(self, x, char):
        s = self.screen
        if s.drawing and s.drawn is not None:
            s.drawn.append((s.cursor.y, x))
        super().__setitem__(x, char)


class XtermStream(pyte.ByteStream):
    """pyte's byte stream, telling the screen of every byte that is not plain text: any
    such byte is (part of) a control function, which ends what a repeat may draw again."""

    def feed(self, data):
        if self.use_utf8:
            data = self.utf8_decoder.decode(data)
        else:
            data = pyte.streams.pass_through_str(data)
        # pyte.Stream.feed, with the screen told of each byte that goes to the parser.
        screen = self.listener
        send = self._parser.send
        draw = screen.draw
        match_text = self._text_pattern.match
        taking_plain_text = self._taking_plain_text
        length = len(data)
        offset = 0
        while offset < length:
            if taking_plain_text:
                match = match_text(data, offset)
                if match:
                    start, offset = match.span()
                    draw(data[start:offset])
                else:
                    taking_plain_text = False
            else:
                screen.rep_char = None
                taking_plain_text = send(data[offset:offset + 1])
                offset += 1
        self._taking_plain_text = taking_plain_text


ALT_SCREEN_MODES = {47, 1047, 1049}

# Sequences pyte's parser gets wrong or drops, taken out of the bytes before it sees them:
# character set designation and shifts (pyte ignores them in UTF-8 mode, so dialog's
# borders would read "lqqk"); repeat, scroll up and scroll down (not in pyte; xterm takes
# the first parameter); the strings OSC, DCS, SOS, PM and APC (pyte would draw the text
# of all but OSC, and ignores OSC 4, the palette, which is answered here); and control
# sequences with a marker, a colon or intermediate bytes, which pyte misreads
# (the final byte drawn as text, CSI > 4;1 m taken as an SGR, CSI ? 4 m raising a
# TypeError). Of these only the private modes and the erase and query sequences go on to
# pyte.
PYTE_LACKS = re.compile(
    rb"\x1b([()])([\x20-\x7e])"
    rb"|([\x0e\x0f])"
    rb"|\x1b\[(\d*)(?:;[\d;]*)?([bST])"
    rb"|\x1b\[(?=[<=>?]|[0-9;]*[:\x20-\x2f])([<=>?]?)([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])"
    rb"|(\x1b[]P^_X](?:[^\x1b\x07]|\x1b[^\\])*(\x1b\\|\x07))")
PASSED_ON_PRIVATE = b"hlJKnc"    # the finals pyte takes with a ? marker
# A sequence cut off at the end of a read, held until the rest comes; and a string not
# yet ended.
CUT_OFF = re.compile(rb"\x1b(?:[()]|\[[\x30-\x3f]*[\x20-\x2f]*)?")
OPEN_STRING = re.compile(rb"\x1b[]P^_X](?:[^\x1b\x07]|\x1b[^\\])*\x1b?\Z")
# What may be a query: the screen is brought up to date at once, to answer in time.
QUERY = re.compile(rb"\x1b\[[\x30-\x3f]*[\x20-\x2f]*[nc]|\x1b\]4;[^\x07\x1b]*(?:\x07|\x1b\\)")


class Terminal:
    """What a program on the pty has drawn, as xterm would show it, asked for by the
    harness at any moment.

    Reads are only queued by take(), so that a burst of output is read (and timestamped)
    without waiting for the emulator; the screen catches up when it is looked at, or at
    once when a read may hold a query, whose answer goes to `answer`. Rows and columns are
    zero-based; each line has one character per cell (a wide character's second cell is
    a space), so that a column in a line is a column on the screen."""

    def __init__(self, answer, rows=ROWS, cols=COLS, track_draws=False):
        self.screen = XtermScreen(cols, rows, track_draws)
        self.stream = XtermStream(self.screen)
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

    def feed(self, at, data):
        """Shows bytes at once, ahead of anything still queued (for a replay of bytes
        recorded elsewhere, whose answers nobody waits for)."""
        self._show(at, data)

    def _show(self, at, data):
        self.shown_at = at
        data = self.held + data
        self.held = b""
        cut = data.rfind(b"\x1b")
        if cut >= 0 and CUT_OFF.fullmatch(data, cut):
            data, self.held = data[:cut], data[cut:]
        string = OPEN_STRING.search(data)
        if string:
            data, self.held = data[:string.start()], data[string.start():] + self.held
        pos = 0
        for m in PYTE_LACKS.finditer(data):
            self.stream.feed(data[pos:m.start()])
            pos = m.end()
            self._lacking(m)
        self.stream.feed(data[pos:])
        self._lines = None
        s = self.screen
        if s.replies:
            self.answer(bytes(s.replies), at)
            s.replies.clear()

    def _lacking(self, m):
        s = self.screen
        designate, code, shift, count, edit, marker, params, inter, final, string, end = \
            m.groups()
        plain = bool(final) and not inter and b":" not in params
        if edit == b"b":
            s.repeat(int(count or 1))
            return
        s.rep_char = None                        # every other one is a control function
        if designate:
            s.define_charset(code.decode(), designate.decode())
        elif shift:
            (s.shift_out if shift == b"\x0e" else s.shift_in)()
        elif edit:
            self._scroll(int(count or 1), edit == b"S")
        elif marker == b"?" and plain and final in PASSED_ON_PRIVATE:
            self.stream.feed(m.group(0))
        elif marker == b">" and plain and final == b"c" and params in (b"", b"0"):
            s.replies += DA2
        elif string and string.startswith(b"\x1b]4;"):
            self._palette(string[4:-len(end)], end)

    def _palette(self, body, end):
        """OSC 4: each colour asked for ("N;?") answered as xterm does, one OSC a colour,
        ended as the question was; colours set are not kept."""
        fields = body.split(b";")
        for n, query in zip(fields[::2], fields[1::2]):
            if query == b"?" and n.isdigit():
                rgb = xterm_colour(int(n))
                if rgb is not None:
                    self.screen.replies += palette(n, rgb.encode(), end)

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

