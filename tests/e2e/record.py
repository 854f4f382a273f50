#!/usr/bin/env python3
"""record.py DIR PROGRAM [ARG...]

Runs PROGRAM as an interactive shell runs a job, in the shell's process group on the
terminal, and records into DIR what a test needs to judge how it ended:

  stty.before, stty.after   `stty -a` just before the program and just after it
  pid                       the program's process id, once it runs
  wrapper                   ours
  stops                     a line each time the program stopped itself (Ctrl-Z)
  signals                   the job-control signals we got, a line each: they go to
                            the whole foreground process group, the program's and ours
  rchar                     the bytes it had read in all when it ended
  how                       "exit N" or "signal NAME"
  status                    the shell's $? for it: N, or 128 + the signal's number
  after                     what the terminal sent afterwards, raw, up to a "q"

rchar counts everything the program read, the last key included: the kernel adds a
child's counts to its parent's when the parent reaps it, so it is what our own rchar
gains across the waitpid(2). The program's /proc/PID/io will not do once it has ended:
a zombie's files are root's, and foot's runs are another user's. While it is stopped
we stop too: the shell waits for us, not for it, and must see the job stop only once
the program has given the terminal back, as it would with the program as its own child.
status is written last but for after: once it is there, the terminal is raw and what it
sends is ours to read.
"""
import os
import signal
import subprocess
import sys
import termios
import tty

from harness import drain, read_until


def put(d, name, data):
    tmp = os.path.join(d, name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.replace(tmp, os.path.join(d, name))


def stty_all():
    return subprocess.run(["stty", "-a"], stdin=0, capture_output=True, text=True).stdout


def own_rchar():
    """Our rchar, and what reading it added to it (one read(2), which counts its bytes);
    None if it cannot be read."""
    try:
        fd = os.open("/proc/self/io", os.O_RDONLY)
        try:
            data = os.read(fd, 4096)
        finally:
            os.close(fd)
    except OSError:
        return None
    for line in data.decode().splitlines():
        if line.startswith("rchar:"):
            return int(line.split()[1]), len(data)
    return None


def main():
    d, argv = sys.argv[1], sys.argv[2:]
    put(d, "wrapper", f"{os.getpid()}\n")
    put(d, "stty.before", stty_all())
    saved = termios.tcgetattr(0)
    got = []
    # Ours alone: handlers, not SIG_IGN, so the program starts with the defaults.
    for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        signal.signal(s, lambda n, _: got.append(signal.Signals(n).name))
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    put(d, "pid", f"{pid}\n")
    stops = ""
    while True:
        info = os.waitid(os.P_PID, pid, os.WEXITED | os.WSTOPPED | os.WNOWAIT)
        if info.si_code not in (os.CLD_STOPPED, os.CLD_TRAPPED):
            break
        os.waitid(os.P_PID, pid, os.WSTOPPED)
        stops += f"stopped by {signal.Signals(info.si_status).name}\n"
        put(d, "signals", "".join(g + "\n" for g in got))
        put(d, "stops", stops)
        os.kill(os.getpid(), signal.SIGSTOP)   # the shell's fg continues us both
    # Nothing else is read between the two looks at our counters.
    before = own_rchar()
    _, st = os.waitpid(pid, 0)
    after = own_rchar()
    rchar = after[0] - before[0] - before[1] if before and after else "unknown: no /proc/self/io"
    if os.WIFSIGNALED(st):
        how, status = f"signal {signal.Signals(os.WTERMSIG(st)).name}", 128 + os.WTERMSIG(st)
    else:
        how, status = f"exit {os.WEXITSTATUS(st)}", os.WEXITSTATUS(st)
    put(d, "stty.after", stty_all())
    put(d, "signals", "".join(g + "\n" for g in got))
    put(d, "rchar", f"{rchar}\n")
    put(d, "how", f"{how}\n")

    tty.setraw(0)
    drain(0, 0.1)                              # what came before the end is not ours to judge
    put(d, "status", f"{status}\n")
    sent = read_until(0, lambda sent: b"q" in sent, 30)
    put(d, "after", sent.split(b"q")[0])
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
    sys.exit(status)


main()
