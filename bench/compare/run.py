"""One run of the main table: every figure of every program on one TERM."""

from .editor import editor_repaint
from .idle import idle_window
from .keys import ENTER, ESC, answer, respond, send_and_exit
from .keystrokes import bar_moves, ours_click, peer_click, type_line
from .paint import echo_first_byte, paint
from .params import CLICKED, EXIT_LIMIT_S, HWM_FAST_S
from .process import Proc, exited, screen_ready, wait_exit, wait_for, wait_rest
from .replay import mends
from .screens import (ours_list, peer_menu, peer_message_box, row_with,
                      welcome_screen_complete)
from .whole_run import whole_runs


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
        ours = res.get("ours")
        o = new("ours", [binary]) if ours is not None else None
        boxes = {name: {} for name in peers}     # each peer's menu, inputbox and yesno

        # -- First paints: ours from its start to the recipient kinds, the peers' message
        #    boxes. Then the pick lists: ours the recipient kinds, the peers' menus.
        if o is not None:
            ours_to_list(o, ours)
        for name, peer in peers.items():
            res[name]["paint"] = peer_first_paint(peer, new, res[name])
        for name, peer in peers.items():
            m = boxes[name]["menu"] = new(f"{name}-menu", peer.menu())
            screen_ready(m, lambda: peer_menu(m.screen), "the menu")
        idle_over(res, o, boxes, "menu", "idle_list")
        if o is not None:
            ours_at_list(o, ours, notes)

        # -- Lines: ours at Subject:, the peers' input boxes.
        for name, peer in peers.items():
            b = boxes[name]["inputbox"] = new(f"{name}-inputbox", peer.inputbox())
            screen_ready(b, lambda: b.screen.has("Subject:", "Cancel"), "the input box")
        idle_over(res, o, boxes, "inputbox", "idle_line")
        if o is not None:
            ours_at_line(o, ours, notes)

        # -- Yes/no: ours at its confirmation, the peers' yes/no boxes.
        for name, peer in peers.items():
            y = boxes[name]["yesno"] = new(f"{name}-yesno", peer.yesno())
            screen_ready(y, lambda: y.screen.has("Send Message?", "Yes", "No"), "the yes/no box")
        idle_over(res, o, boxes, "yesno", "idle_yesno")
        if o is not None:
            ours_to_exit(o, ours, notes)

        # -- The peers, one at a time, while the others still wait at their prompts.
        for name, peer in peers.items():
            peer_keys(peer, boxes[name], new, res[name], notes)

        # -- Whole runs, each program alone.
        for name, v in whole_runs(which, binary, peers, new, tmp, notes).items():
            res[name]["whole"] = v
        return res
    finally:
        for p in procs:
            p.stop()


def idle_over(res, o, boxes, box, key):
    """One idle window over ours and every peer's `box`; each program's figures go to its
    results under key."""
    waiting = ({"ours": o} if o is not None else {}) | {
        name: b[box] for name, b in boxes.items()}
    got = idle_window(list(waiting.values()))
    for name, p in waiting.items():
        res[name][key] = got[p]


def ours_to_list(o, r):
    """Ours from its start, the whole welcome screen its first paint, to the recipient
    kinds."""
    r["paint"] = paint(o, lambda: welcome_screen_complete(o.screen), "the welcome screen")
    r["paint"]["mend"] = mends(o.out, r["paint"]["bytes"],
                               o.answered[0][0] if o.answered else None)
    screen_ready(o, lambda: o.screen.has("From:"), "the From: prompt")
    for ch in "Bob":
        respond(o, ch.encode())
    respond(o, ENTER)
    screen_ready(o, lambda: ours_list(o.screen), "the To Whom: list")


def peer_first_paint(peer, new, r):
    """A peer's first box, a message box of the welcome window's text, from its start to
    complete; Enter then ends it."""
    b = new(f"{peer.name}-msgbox", peer.msgbox())
    got = paint(b, lambda: peer_message_box(b.screen), "the message box")
    send_and_exit(b, ENTER)
    r["hwm"].append(hwm_entry(b))
    b.stop()
    return got


def ours_at_list(o, r, notes):
    """The bar on the list, then a click on an item, which leads to Subject:."""
    r["down"], r["up"] = bar_moves(o, notes)
    r["click"] = ours_click(o)
    screen_ready(o, lambda: o.screen.has("Subject:"), "the Subject: prompt")


def ours_at_line(o, r, notes):
    """Typing on Subject:, Esc in the read access list, the editor, on to the
    confirmation."""
    r["typed"], r["erased"], r["pasted"] = type_line(
        o, lambda: row_with(o.screen, "Subject:"), notes)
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
    screen_ready(o, lambda: o.screen.has("Message", "Create", "Picklist"), "the Message list")
    r["repaint"] = editor_repaint(o)     # Create: the stand-in editor ends at once


def ours_to_exit(o, r, notes):
    """Yes, the command line, the farewell, the poster, the exit."""
    wait_rest([o])
    o.hwm_every = HWM_FAST_S
    o.write(b"y")
    wait_for(o, lambda: o.screen.has("Command Line:"), "the command line")
    status = wait_exit(o, EXIT_LIMIT_S)
    r["hwm"].append(hwm_entry(o))
    if status != 0:
        notes.append(f"{o.label}: exit status {status}")
    o.stop()


def peer_keys(peer, boxes, new, r, notes):
    """A peer's keys in its menu, input box and yes/no box, each ending its box; then the
    mouse, on a fresh menu."""
    m, b, y = boxes["menu"], boxes["inputbox"], boxes["yesno"]
    r["down"], r["up"] = bar_moves(m, notes)
    m.hwm_every = HWM_FAST_S
    r["esc"] = answer(m, ESC, exited(m), "the exit after Esc", EXIT_LIMIT_S, on_screen=False)
    r["hwm"].append(hwm_entry(m))

    r["typed"], r["erased"], r["pasted"] = type_line(b, lambda: b.screen.text(), notes)
    send_and_exit(b, ENTER)
    r["hwm"].append(hwm_entry(b))

    send_and_exit(y, ENTER)
    r["hwm"].append(hwm_entry(y))

    mm = new(f"{peer.name}-mouse", peer.menu())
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


def hwm_entry(p):
    """The peak resident memory of a process that has ended, how long before its exit it
    was last read, and its exit status."""
    before = None if p.exit_t is None or p.hwm_t is None else (p.exit_t - p.hwm_t) * 1000
    return {"label": p.label, "kib": p.hwm, "before_exit_ms": before,
            "exit": None if p.popen is None else p.popen.returncode}
