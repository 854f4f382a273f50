"""Recorded bytes shown again on a fresh emulated terminal, to find moments to the byte.

A Recording is what reached a terminal, each byte with the time it arrived (on a paced
line the bytes of one read arrive one after the other; elsewhere together). A Replay
feeds it to a Terminal of its own, whose answers go nowhere, as far as asked: a read at
a time or a byte at a time. From these: the first byte after which a screen shows, the
next byte that changes a cell, how long a screen stands, a first paint judged as the
harness judges it live, and the cells of a first frame drawn again after the answers."""

import re

from .params import COLS, ROWS
from .terminal import Terminal

# The start's batch of queries ends with primary device attributes; the first frame follows.
BATCH_END = re.compile(rb"\x1b\[0?c")


class Recording:
    def __init__(self, chunks, gap=0.0):
        """chunks: (arrival of the last byte, bytes); gap: seconds between two bytes of a
        read on a paced line (0: a read's bytes arrive together)."""
        self.data = b"".join(d for _, d in chunks)
        self.times = []          # arrival of each byte
        self.ends = []           # offset just after each read
        for at, d in chunks:
            n = len(d)
            self.times.extend(at - (n - 1 - j) * gap for j in range(n))
            self.ends.append(len(self.times))

    def __len__(self):
        return len(self.data)

    def time_after(self, offset):
        """When the byte just before offset arrived: the time the screen showed what it
        shows after the first `offset` bytes."""
        return self.times[offset - 1] if offset > 0 else None


class Replay:
    def __init__(self, rec, track_draws=False):
        self.rec = rec
        self.term = Terminal(lambda data, at: None, track_draws=track_draws)
        self.pos = 0

    def to(self, offset):
        if offset > self.pos:
            self.term.feed(self.rec.time_after(offset), self.rec.data[self.pos:offset])
            self.pos = offset
        return self

    def step(self):
        return self.to(self.pos + 1)

    def rows(self):
        buf = self.term.screen.buffer
        return [tuple(buf[y][x] for x in range(COLS)) for y in range(ROWS)]


def first_offset(rec, cond, start=0):
    """The first offset after `start` after which cond(terminal) holds, to the byte, and a
    Replay standing there; (None, None) when it never does. Read by read first, then byte
    by byte within the read that made it hold."""
    r = Replay(rec).to(start)
    if cond(r.term):
        return start, r
    for end in rec.ends:
        if end <= r.pos:
            continue
        begin = r.pos
        r.to(end)
        if cond(r.term):
            exact = Replay(rec).to(begin)
            while exact.pos < end:
                exact.step()
                if cond(exact.term):
                    return exact.pos, exact
            return end, r
    return None, None


def next_change(r):
    """Feeds r a byte at a time until a cell changes (its character, colours or
    attributes); the offset just after that byte, or None at the end."""
    screen = r.term.screen
    before = r.rows()
    while r.pos < len(r.rec):
        screen.dirty.clear()
        r.step()
        for y in screen.dirty:
            if 0 <= y < ROWS:
                row = tuple(screen.buffer[y][x] for x in range(COLS))
                if row != before[y]:
                    return r.pos
    return None


def stands(rec, cond, settle_s=None, end_time=None):
    """How long a screen stands whole on the terminal: from the byte after which cond first
    holds until the next byte that changes a cell. With settle_s, the screen is taken as
    whole only once its cells stop changing for settle_s (the last change of the output
    that put it up). Returns (whole at, stands s, True when nothing changed it before the
    end), or None when cond never holds."""
    at_offset, r = first_offset(rec, cond)
    if at_offset is None:
        return None
    whole = rec.time_after(at_offset) if at_offset else 0.0
    end = max(filter(None, (end_time, rec.times[-1] if rec.times else None)), default=whole)
    while True:
        nxt = next_change(r)
        if nxt is None:
            return whole, end - whole, True
        t = rec.time_after(nxt)
        if settle_s is None or t - whole >= settle_s:
            return whole, t - whole, False
        whole = t


def paint_of(chunks, cond, rest):
    """A first paint judged as the harness judges one live: the first read after which
    cond holds, then on to the last read before output rests `rest` seconds. Returns
    (time of that read, bytes up to it, reads) or None."""
    t = Terminal(lambda data, at: None)
    for i, (at, d) in enumerate(chunks):
        t.feed(at, d)
        if cond(t):
            j = i
            while j + 1 < len(chunks) and chunks[j + 1][0] - chunks[j][0] < rest:
                j += 1
            return chunks[j][0], sum(len(d) for _, d in chunks[:j + 1]), j + 1
    return None


def mends(out, upto, answers_at):
    """The cells of the first frame drawn again after the answers reached the program.

    out: the program's output as it wrote it, (time, bytes); upto: how many of its bytes
    the first paint takes; answers_at: when the terminal's first answer reached the
    program. The first frame is what follows the start's batch of queries; its cells drawn
    before the answers came are those the answers may have disproved. Returns the number
    of those cells drawn again, and the bytes of the first paint written after the
    answers; None when the start asked nothing (no batch, or no answer)."""
    data = b"".join(d for _, d in out)[:upto]
    batch = BATCH_END.search(data)
    if batch is None or answers_at is None:
        return None
    split = 0
    for at, d in out:
        if at >= answers_at:
            break
        split += len(d)
    start = batch.end()
    split = min(max(split, start), len(data))
    t = Terminal(lambda d, at: None, track_draws=True)
    t.feed(0.0, data[:start])
    t.screen.drawn = []
    t.feed(0.0, data[start:split])
    before = set(t.screen.drawn)
    t.screen.drawn = []
    t.feed(0.0, data[split:])
    again = {c for c in t.screen.drawn if c in before}
    return {"cells": len(again), "bytes_after": len(data) - split}
