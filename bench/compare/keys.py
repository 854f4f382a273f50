"""Keys and clicks as xterm sends them, and the timing of what a program does with them.

respond() counts a key's whole response, answer() and await_answer() time the read after
which an answer is on the screen (or the program has gone), press_release() clicks as a
hand does. Every key is written once the program's output has rested."""

import time

from .params import CLICK_HOLD_S, EXIT_LIMIT_S, FIRST_BYTE_LIMIT_S, HWM_FAST_S, SCREEN_LIMIT_S
from .process import RunFailed, pump, wait_exit, wait_rest

ENTER = b"\r"
ESC = b"\x1b"
BACKSPACE = b"\x7f"       # xterm's Backspace, and kbs in the xterm-256color entry
BACKTAB = b"\x1b[Z"


# The arrows depend on the cursor-key mode the program set.
def arrow(proc, letter):
    return (b"\x1bO" if 1 in proc.screen.modes else b"\x1b[") + letter.encode()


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
        if not proc.open:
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
        if not proc.open and not proc.running and not cond():
            raise RunFailed(f"{proc.label}: ended before {what}\n" + proc.describe())
        pump(0.020)


def send_and_exit(proc, key):
    """A key that ends the program; VmHWM is read often from here to the exit."""
    wait_rest([proc])
    proc.hwm_every = HWM_FAST_S
    proc.write(key)
    return wait_exit(proc, EXIT_LIMIT_S)
