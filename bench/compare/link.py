"""The line between a program's pty and the terminal that shows it.

A Link has two ways, down (the program's output to the terminal) and up (keys and the
terminal's answers to the program). Each way holds its bytes `delay` seconds, as a far
link does, and on a paced line (a modem, `rate` bytes a second) sends them one after the
other, each byte 1/rate after the one ahead of it; a byte handed in while the line is
busy waits its turn. What a way hands out is a slice of one piece handed in, timed by the
arrival of its last byte: within a slice the bytes came back to back, so the arrival of
each is known to the microsecond whatever the harness was doing meanwhile.

The default link is no link at all: every byte arrives the moment it is handed in."""

import collections
import math

# On a paced line the bytes that have arrived are handed out at most this often (a few
# bytes at 960 B/s), so that the reading loop does not wake for every byte.
PACED_TICK_S = 0.004


class Way:
    """One direction of a Link."""

    def __init__(self, delay, gap):
        self.delay, self.gap = delay, gap
        self.queue = collections.deque()     # [first byte's start on the line, data, tag, sent]
        self.free = 0.0                      # when the line can take the next byte

    def put(self, now, data, tag=None):
        # A line keeps its order: nothing overtakes what was handed in before it.
        start = max(now, self.free)
        self.free = start + len(data) * self.gap
        self.queue.append([start, data, tag, 0])

    def arrival(self, start, i):
        """When byte i of a piece whose first byte started at `start` arrives."""
        return start + (i + 1) * self.gap + self.delay

    def due(self, now):
        """The slices that have arrived by now: (arrival of the slice's last byte, bytes, tag)."""
        out = []
        q = self.queue
        while q:
            start, data, tag, sent = q[0]
            if not self.gap:
                if start + self.delay > now:
                    break
                out.append((start + self.delay, data, tag))
                q.popleft()
                continue
            n = min(len(data), math.floor((now - self.delay - start) / self.gap + 1e-6))
            if n <= sent:
                break
            out.append((self.arrival(start, n - 1), data[sent:n], tag))
            if n < len(data):
                q[0][3] = n
                break
            q.popleft()
        return out

    def next_due(self):
        """When the next byte arrives; None when nothing is on the way."""
        if not self.queue:
            return None
        start, _, _, sent = self.queue[0]
        return self.arrival(start, sent) if self.gap else start + self.delay

    @property
    def busy(self):
        return bool(self.queue)

    def clear(self):
        self.queue.clear()


class Link:
    def __init__(self, delay_s=0.0, rate=None):
        self.delay = delay_s
        self.rate = rate                     # bytes a second each way, or None: unpaced
        self.gap = 1.0 / rate if rate else 0.0
        self.down = Way(delay_s, self.gap)
        self.up = Way(delay_s, self.gap)

    @property
    def immediate(self):
        return not self.delay and not self.rate

    @property
    def round_trip(self):
        return 2 * self.delay

    def wake_at(self):
        """When the reading loop should next hand out what has arrived; None: nothing on
        the way."""
        times = [t for t in (self.down.next_due(), self.up.next_due()) if t is not None]
        if not times:
            return None
        return min(times) + (PACED_TICK_S if self.gap else 0.0)

    def describe(self):
        if self.immediate:
            return "no link"
        parts = []
        if self.delay:
            parts.append(f"{self.delay * 1000:.0f} ms each way")
        if self.rate:
            parts.append(f"{self.rate:.0f} B/s each way")
        return ", ".join(parts)
