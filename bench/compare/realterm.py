"""Our whole run in real terminals, xterm and urxvt, on a virtual X display (Xvfb).

The terminal runs bench/term_relay.py, which starts our program on a pty of its own,
passes the bytes both ways, records them and types the whole run's keys (relay.py). Here
the record is judged: the first paint is the bytes up to the welcome screen complete, told
by an emulated terminal fed the recorded output (the repeat as xterm does it); the whole
run's bytes; whether the shade went out repeated (the shade then CSI n b, after the start's
queries). Before the program starts, the relay asks the terminal where a few repeats put
the cursor, and the emulated terminal is asked the same: the cases where they differ are
told."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys

from harness import CPR_QUERY, end_process, read_until, reported_cursor

from .install import SYSTEM_PYTHON, apt_install
from .params import REST_S
from .process import RunFailed
from .replay import BATCH_END, mends, paint_of
from .screens import SHADE, welcome_screen_complete
from .terminal import Terminal

TERMINALS = {
    # name: (Debian package, its command before -e, the TERM its programs get)
    "xterm": ("xterm", ["xterm", "-u8", "-geometry", "80x25", "-tn", "xterm-256color"],
              "xterm-256color"),
    "urxvt": ("rxvt-unicode", ["urxvt", "-geometry", "80x25", "-tn", "rxvt-unicode-256color"],
              "rxvt-unicode-256color"),
}
RUN_LIMIT_S = 90.0          # a terminal's whole run, relay and all

# Where a repeat (CSI n b) leaves the cursor after what came before it, asked of the real
# terminal and of the emulated one. None of these asks anything of the terminal.
REP_CASES = {
    "A CSI 2 b": b"A\x1b[2b",
    "shade CSI 2 b": SHADE.encode() + b"\x1b[2b",
    "A CSI 0 b": b"A\x1b[0b",
    "x CSI 80 b": b"x\x1b[80b",
    "A SGR CSI 2 b": b"A\x1b[m\x1b[2b",
    "A CR CSI 2 b": b"\x1b[1;5HA\r\x1b[2b",
    "A BS CSI 2 b": b"A\x08\x1b[2b",
    "A CUF CSI 2 b": b"A\x1b[C\x1b[2b",
    "A NUL CSI 2 b": b"A\x00\x1b[2b",
    "A SI CSI 2 b": b"A\x0f\x1b[2b",
    "A OSC CSI 2 b": b"A\x1b]2;bench\x07\x1b[2b",
    "A CSI 2 b CSI 2 b": b"A\x1b[2b\x1b[2b",
    "DEC graphics q CSI 5 b": b"\x1b(0q\x1b[5b\x1b(B",
    "wide CSI 2 b": "\u4e00".encode() + b"\x1b[2b",
    "e combining CSI 2 b": "e\u0301".encode() + b"\x1b[2b",
}
SHADE_REPEATED = re.compile(re.escape(SHADE.encode()) + rb"\x1b\[\d*b")


def emulated_cursor(case):
    """Where the emulated terminal puts the cursor after a case, [row, col]."""
    got = []
    t = Terminal(lambda data, at: got.append(data))
    t.feed(0.0, b"\x1b[H\x1b[2J" + case + CPR_QUERY)
    return reported_cursor(b"".join(got))


def available(names):
    """The terminals asked for that are there, with Xvfb (installed with apt-get when
    missing, as the rest of the harness's needs are); says what is left out."""
    want = ["xvfb"] if shutil.which("Xvfb") is None else []
    want += [TERMINALS[n][0] for n in names if shutil.which(TERMINALS[n][1][0]) is None]
    if want:
        apt_install(want + (["xfonts-base"] if "xvfb" in want else []))
    if shutil.which("Xvfb") is None:
        print("compare: Xvfb is missing: no real terminal is measured", file=sys.stderr)
        return []
    got = [n for n in names if shutil.which(TERMINALS[n][1][0])]
    for n in names:
        if n not in got:
            print(f"compare: {n} is missing: it is not measured", file=sys.stderr)
    return got


class Display:
    """A virtual X display of our own for the terminals' windows, ended with the runs."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        got = read_until(r, lambda got: got.endswith(b"\n"), 15)
        os.close(r)
        if not got.strip().isdigit():
            self.__exit__()
            raise RunFailed("Xvfb did not start")
        self.name = ":" + got.strip().decode()
        return self

    def __exit__(self, *exc):
        end_process(self.proc, 5)


def real_run(label, name, display, binary, env, where, tmp, raw_dir):
    """Our whole run in the real terminal `name`; its figures."""
    _, command, term = TERMINALS[name]
    result_path = os.path.join(tmp, f"{label}.json")
    job_path = os.path.join(tmp, f"{label}-job.json")
    job = {"label": label, "binary": binary, "env": dict(env, TERM=term), "cwd": where,
            "raw_dir": raw_dir, "result": result_path,
            "rep_cases": {k: v.hex() for k, v in REP_CASES.items()}}
    with open(job_path, "w") as f:
        json.dump(job, f)
    relay = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                         "term_relay.py")
    tenv = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    tenv.update(DISPLAY=display.name, LANG="C.UTF-8", LIBGL_ALWAYS_SOFTWARE="1")
    if os.path.exists(result_path):
        os.remove(result_path)
    t = subprocess.Popen(command + ["-e", SYSTEM_PYTHON, relay, job_path], env=tenv,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = t.communicate(timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        end_terminal(t)
        raise RunFailed(f"{label}: {name} did not finish its run within {RUN_LIMIT_S:.0f} s")
    except BaseException:
        end_terminal(t)
        raise
    try:
        with open(result_path) as f:
            r = json.load(f)
    except (OSError, ValueError):
        raise RunFailed(f"{label}: {name} left no record (exit status {t.returncode};"
                        f" {err.decode('utf-8', 'replace').strip()[:300]})") from None
    if r.get("error"):
        raise RunFailed(f"{label}: {r['error']}")
    return judge(r)


def end_terminal(t):
    """The terminal we started, and the relay and program in its session, ended and reaped."""
    try:
        os.killpg(t.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    t.communicate()


def judge(r):
    """The figures of a real terminal's record."""
    out = [(t, bytes.fromhex(h)) for t, h in r["out"]]
    answered = [(t, bytes.fromhex(h)) for t, h in r["answered"]]
    got = paint_of(out, welcome_screen_complete, REST_S)
    if got is None:
        raise RunFailed("the recorded output never shows the whole welcome screen")
    paint_s, paint_bytes, reads = got
    data = b"".join(d for _, d in out)
    batch = BATCH_END.search(data)
    frame = data[batch.end() if batch else 0:paint_bytes]
    rep = {name: (real, emulated_cursor(REP_CASES[name]))
           for name, real in r["rep_cases"].items()}
    whole = r["whole"]
    return {"paint_bytes": paint_bytes, "paint_ms": paint_s * 1000, "paint_reads": reads,
            "shade_repeated": int(bool(SHADE_REPEATED.search(frame))),
            "mend": mends(out, paint_bytes, answered[0][0] if answered else None),
            "run_bytes": whole["bytes"], "run_s": whole["ms"] / 1000,
            "run_cpu_ms": r.get("cpu_ms"), "notes": r.get("notes", []),
            "answers_at_start": bytes.fromhex(r["answers_at_start"]),
            "rep_cases": rep, "rep_agrees": int(all(a == b for a, b in rep.values()))}


def real_runs(run, names, display, binary, env, where, tmp, raw_dir, notes):
    """One run in each real terminal: {name: figures} of those that did not fail, and how
    many failed, each said on stderr."""
    out, failed = {}, 0
    for name in names:
        label = f"{run}-ours-{name}"
        try:
            out[name] = real_run(label, name, display, binary, env, where, tmp, raw_dir)
            notes.extend(f"{label}: {n}" for n in out[name]["notes"])
        except RunFailed as e:
            failed += 1
            print(f"{label} failed: {e}", file=sys.stderr, flush=True)
    return out, failed
