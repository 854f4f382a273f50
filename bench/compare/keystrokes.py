"""The figures of single keys and clicks: bytes per key typed, erased and pasted at a
line, bytes per bar move in a pick list, and the time a mouse click takes to answer."""

import time

from .keys import BACKSPACE, arrow, await_answer, mouse_click, paste, press_release, respond
from .params import (BACKSPACES, CLICKED, DOWN_KEYS, EXIT_LIMIT_S, FIRST_BYTE_LIMIT_S,
                     HWM_FAST_S, PASTE, RECIPIENTS, TYPED)
from .process import RunFailed, exited, pump, wait_exit, wait_rest
from .screens import bar_item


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
    while mm.last_out <= t_press and mm.open:
        if time.monotonic() > end:
            raise RunFailed(f"{mm.label}: no response to a click on {CLICKED!r}\n"
                            + mm.describe())
        pump(0.020)
    wait_rest([mm])
    if not mm.open:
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

