"""A whole run: the questions answered one after the other as a person would, each key
written once the last one's response has rested, ours and the peers' scripts alike.

Besides the bytes and the time from the start to the exit, "busy" adds up only the
stretches the program is answering: from the start to the first prompt ready, and from
each key to the last byte of its response (or, for the last, to the exit); the harness's
rests between keys are left out, not the program's own pauses."""

import os
import shlex

from .keys import BACKTAB, ENTER, arrow, respond
from .params import (EXIT_LIMIT_S, MESSAGE_FILE, RECIPIENTS, RUN_CONFERENCE, RUN_FROM,
                     RUN_KIND, RUN_SUBJECT)
from .process import RunFailed, screen_ready, wait_exit, wait_for, wait_rest
from .screens import (bar_item, before_cursor, find_item, ours_first_prompt, ours_list,
                      peer_input_box, peer_menu)


def step(proc, data, cond, what, busy):
    """Writes data once output rests; then waits until the screen shows cond and output
    rests, or with no cond for the response to rest. Adds the seconds from the write to
    the last read to busy."""
    if cond is None:
        busy.append(respond(proc, data)["last_ms"] / 1000)
        return
    wait_rest([proc])
    t = proc.write(data)
    at = screen_ready(proc, cond, what)
    busy.append(max(0.0, at - t))


def type_into(proc, text, busy):
    """Types text a key at a time, each shown left of the cursor before the next one."""
    for i in range(len(text)):
        typed = text[:i + 1]
        step(proc, typed[-1].encode(), lambda: before_cursor(proc.screen).endswith(typed),
             f"{typed!r} typed", busy)


def move_bar(proc, items, target, busy):
    """Down keys until the bar is on target, which is below it."""
    for _ in range(len(items)):
        bar = bar_item(proc.screen, items)
        if bar == target:
            return
        if bar is None:
            raise RunFailed(f"{proc.label}: cannot tell which of {items} the bar is on\n"
                            + proc.describe())
        step(proc, arrow(proc, "B"), None, "", busy)
    raise RunFailed(f"{proc.label}: the bar did not reach {target!r}\n" + proc.describe())


def first_prompt(proc, cond, what, busy):
    at = screen_ready(proc, cond, what)
    busy.append(at - proc.t0)
    return {"bytes": sum(len(d) for t, d in proc.chunks if t <= at),
            "ms": (at - proc.t0) * 1000}


def finish(proc, key, busy):
    """The last key, which ends the program; the whole run's figures."""
    wait_rest([proc])
    t = proc.write(key)
    status = wait_exit(proc, EXIT_LIMIT_S)
    busy.append(proc.exit_t - t)
    return {"bytes": proc.nbytes, "ms": (proc.exit_t - proc.t0) * 1000,
            "busy_ms": sum(busy) * 1000, "status": status} | cpu(proc)


def ours_whole_run(o, notes):
    busy = []
    first = first_prompt(o, lambda: ours_first_prompt(o.screen),
                         "the From: prompt with the cursor on it", busy)
    type_into(o, RUN_FROM, busy)
    step(o, ENTER, lambda: ours_list(o.screen), "the To Whom: list", busy)
    move_bar(o, RECIPIENTS, RUN_KIND, busy)
    step(o, ENTER, lambda: o.screen.has("Subject:"), "the Subject: prompt", busy)
    type_into(o, RUN_SUBJECT, busy)
    step(o, ENTER, lambda: o.screen.has("READ ACCESS", "Public", "Private"),
         "the READ ACCESS list", busy)
    step(o, ENTER, lambda: o.screen.has("Conference #:"), "the Conference #: prompt", busy)
    type_into(o, RUN_CONFERENCE, busy)
    step(o, ENTER, lambda: o.screen.has("Message", "Create", "Picklist"), "the Message list",
         busy)
    step(o, arrow(o, "B"), None, "", busy)                   # Create to Picklist
    files = ["../", "./", MESSAGE_FILE]
    step(o, ENTER, lambda: all(find_item(o.screen, f) for f in files), "the file picker", busy)
    move_bar(o, files, MESSAGE_FILE, busy)
    step(o, ENTER, lambda: o.screen.has("Send Message (Y/n):"), "the confirmation", busy)
    wait_rest([o])
    t = o.write(b"Y")
    wait_for(o, lambda: o.screen.has("Command Line:"), "the command line")
    wait_rest([o])                       # its pause: the whole line is in
    if not o.screen.has(MESSAGE_FILE, RUN_SUBJECT):
        notes.append(f"{o.label}: the command line does not name {MESSAGE_FILE} and"
                     f" {RUN_SUBJECT!r}")
    status = wait_exit(o, EXIT_LIMIT_S)
    busy.append(o.exit_t - t)
    if status != 0:
        notes.append(f"{o.label}: exit status {status}")
    return {"first": first, "bytes": o.nbytes, "ms": (o.exit_t - o.t0) * 1000,
            "busy_ms": sum(busy) * 1000} | cpu(o)


def cpu(proc):
    """CPU time of a program that has ended: utime + stime of it and the children it waited
    for, and its own time on a CPU alone (None where it could not be read)."""
    own = proc.own_cpu_ns
    return {"cpu_ms": proc.cpu_ms, "own_cpu_ms": None if own is None else own / 1e6}


def peer_whole_run(peer, w, answers, notes):
    """The peer's script on the pty: its boxes one after the other, each its own process."""
    busy = []
    first = first_prompt(w, lambda: peer_input_box(w.screen, "From:"), "the From: input box",
                         busy)
    type_into(w, RUN_FROM, busy)
    step(w, ENTER, lambda: peer_menu(w.screen), "the To Whom menu", busy)
    move_bar(w, RECIPIENTS, RUN_KIND, busy)
    step(w, ENTER, lambda: w.screen.has("Subject:", "Cancel"), "the Subject: input box", busy)
    type_into(w, RUN_SUBJECT, busy)
    step(w, ENTER, lambda: w.screen.has("Who may read it?", "Private"), "the access menu",
         busy)
    step(w, ENTER, lambda: w.screen.has("Conference #:", "Cancel"), "the Conference #: box",
         busy)
    type_into(w, RUN_CONFERENCE, busy)
    step(w, ENTER, lambda: w.screen.has("The message text:", "Picklist"), "the message menu",
         busy)
    step(w, arrow(w, "B"), None, "", busy)                   # Create to Picklist

    def ask():
        return w.screen.has("Send Message?", "Yes", "No")
    if peer.name == "dialog":
        step(w, ENTER, lambda: w.screen.has("Directories", "Files", MESSAGE_FILE),
             "the file box", busy)
        step(w, BACKTAB, None, "", busy)                     # to the list of files
        step(w, b" ", None, "", busy)                        # the file under the bar
        step(w, ENTER, ask, "the yes/no box", busy)
        yes = b"y"
    else:
        files = ["../", "./", MESSAGE_FILE]
        step(w, ENTER, lambda: w.screen.has("Pick the message file:")
             and all(find_item(w.screen, f) for f in files), "the file menu", busy)
        move_bar(w, files, MESSAGE_FILE, busy)
        step(w, ENTER, ask, "the yes/no box", busy)
        yes = ENTER                                          # whiptail's Yes has no hot key
    r = finish(w, yes, busy)
    r["first"] = first
    if r["status"] != 0:
        notes.append(f"{w.label}: the script's exit status is {r['status']}")
    got = {}
    for n, want in ((2, RUN_KIND), (7, MESSAGE_FILE)):
        try:
            with open(f"{answers}-{n}") as f:
                got[n] = f.read().strip()
        except OSError:
            got[n] = None
        if not (got[n] or "").endswith(want):
            notes.append(f"{w.label}: answer {n} reads {got[n]!r}, not {want!r}")
    return r


def whole_run_setup(name, binary, peer, tmp):
    """What a program's whole run starts: its argv, the directory it runs in (one holding
    MESSAGE_FILE alone) and, for a peer, where its script's answers go (else None)."""
    where = os.path.join(tmp, "whole")
    if not os.path.isdir(where):
        os.mkdir(where)
        with open(os.path.join(where, MESSAGE_FILE), "w") as f:
            f.write("The message.\n")
    if peer is None:
        return [binary], where, None
    answers = os.path.join(tmp, f"answers-{name}")
    script = os.path.join(tmp, f"whole-{name}.sh")
    with open(script, "w") as f:
        f.write(peer.whole_run_script(shlex.quote(answers)))
    return ["/bin/sh", script], where, answers


def whole_run(proc, peer, answers, notes):
    """The questions of a whole run answered on proc, started as whole_run_setup said."""
    if peer is None:
        return ours_whole_run(proc, notes)
    return peer_whole_run(peer, proc, answers, notes)


def whole_runs(which, binary, peers, new, tmp, notes):
    """Every program's whole run, one at a time, ours first."""
    out = {}
    for name in (["ours"] if "ours" in which else []) + list(peers):
        peer = peers.get(name)
        argv, where, answers = whole_run_setup(name, binary, peer, tmp)
        out[name] = whole_run(new(f"{name}-whole", argv, where), peer, answers, notes)
    return out
