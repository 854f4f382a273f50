#!/usr/bin/python3
"""relay.py DIR COMMAND [ARG...]
relay.py --figures DIR

Runs COMMAND on a pseudo-terminal of its own, between it and the terminal on our standard
input and output, passes every byte on unchanged both ways, and records them into DIR:

  out     what COMMAND wrote, as the terminal got it
  in      what the terminal sent, as COMMAND got it
  times   a line for each piece as it passed: "o" or "i", where the piece ends in out
          or in, and the seconds since the start

COMMAND's terminal starts with the settings and the size of ours and follows our size;
ours is raw meanwhile, and is put back once nothing holds COMMAND's terminal any more.
When ours goes away, COMMAND's terminal hangs up.

--figures DIR prints what a record shows, a "name value" line each:

  written, read       every byte each way
  first_paint         bytes written up to the first pause, PAUSE seconds or more with
                      nothing written: the start's queries and the welcome, which stays
                      2 s before anything more is drawn
  queries             bytes written up to the end of the start's queries (their device
                      attributes query comes last), which the first paint counts too
  first_paint_read    bytes the terminal sent before anything more was written: its
                      answers to the queries
  first_shade_repeats how often the light shade is followed at once by CSI n b in the
                      first paint, after the start's queries
  later_shade_repeats the same after the first paint, drawn as the answers said
"""
import fcntl
import os
import select
import signal
import sys
import termios
import time
import tty

from harness import DA_QUERY, SHADE_REPEAT, spawn

PAUSE = 1.0


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def relay(d, argv):
    names = ("out", "in", "times")
    files = {n: os.open(os.path.join(d, n), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) for n in names}
    master, slave = os.openpty()
    try:
        termios.tcsetattr(slave, termios.TCSANOW, termios.tcgetattr(0))
    except termios.error:
        pass

    def follow_size(*_):
        try:
            fcntl.ioctl(master, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
        except OSError:
            pass

    follow_size()
    # spawn runs Python in the child, which a process of one thread, as this is, may do.
    # COMMAND starts with our signals' dispositions as they stand, those Python ignores
    # (SIGPIPE, SIGXFSZ) ignored too.
    try:
        child = spawn(argv, slave, restore_signals=False)
    except OSError as e:
        print("relay.py: cannot start %s: %s" % (argv[0], e.strerror), file=sys.stderr)
        return 127
    finally:
        os.close(slave)
    signal.signal(signal.SIGWINCH, follow_size)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    start = time.monotonic()
    ends = {"o": 0, "i": 0}

    def passed(way, data):
        os.write(files["out" if way == "o" else "in"], data)
        ends[way] += len(data)
        os.write(files["times"], b"%s %d %.4f\n" % (way.encode(), ends[way], time.monotonic() - start))

    try:
        while True:
            ready, _, _ = select.select([0, master], [], [])
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:               # EIO: nothing holds COMMAND's terminal
                    data = b""
                if not data:
                    break
                passed("o", data)
                write_all(1, data)
            if 0 in ready:
                try:
                    data = os.read(0, 65536)
                except OSError:
                    data = b""
                if not data:                  # our terminal is gone
                    break
                passed("i", data)
                write_all(master, data)
    finally:
        try:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)
        except termios.error:
            pass
        os.close(master)
    status = child.poll()
    return 0 if status is None else status


def figures(d):
    def read(name):
        with open(os.path.join(d, name), "rb") as f:
            return f.read()
    out, got = read("out"), read("in")
    marks = [line.split() for line in read("times").decode().splitlines()]
    marks = [(w, int(end), float(t)) for w, end, t in marks]
    outs = [(end, t) for w, end, t in marks if w == "o"]
    paint, until = len(out), float("inf")
    for (end, t), (_, later) in zip(outs, outs[1:]):
        if later - t >= PAUSE:
            paint, until = end, later
            break
    read_then = max([end for w, end, t in marks if w == "i" and t < until], default=0)
    asked = out.find(DA_QUERY)
    frames_from = asked + len(DA_QUERY) if asked >= 0 else 0
    print("written", len(out))
    print("read", len(got))
    print("first_paint", paint)
    print("queries", frames_from)
    print("first_paint_read", read_then)
    print("first_shade_repeats", len(SHADE_REPEAT.findall(out[:paint], frames_from)))
    print("later_shade_repeats", len(SHADE_REPEAT.findall(out, max(paint, frames_from))))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--figures":
        figures(sys.argv[2])
        return 0
    if len(sys.argv) < 3:
        print(__doc__.splitlines()[0] + "\n" + __doc__.splitlines()[1], file=sys.stderr)
        return 2
    return relay(sys.argv[1], sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
