"""What /proc tells about a running program: CPU time, context switches, time on CPU,
peak resident memory and where it sleeps. Each reader returns None (or "?") once the
process is gone."""

import os


def cpu_ticks(pid):
    """utime + stime of the whole process, in clock ticks; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read().decode("ascii", "replace")
    except OSError:
        return None
    # The command name may hold spaces and parentheses: the fields start after the last ')'.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])     # fields 14 and 15 of the full line


def status_fields(path):
    out = {}
    try:
        with open(path, "rb") as f:
            for line in f.read().decode("ascii", "replace").splitlines():
                key, _, value = line.partition(":")
                out[key] = value.strip()
    except OSError:
        return None
    return out


def context_switches(pid):
    """Voluntary + involuntary switches summed over the threads; None once gone."""
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    total = 0
    for tid in tids:
        st = status_fields(f"/proc/{pid}/task/{tid}/status")
        if st is None:
            continue
        total += int(st.get("voluntary_ctxt_switches", 0))
        total += int(st.get("nonvoluntary_ctxt_switches", 0))
    return total


def on_cpu_ns(pid):
    try:
        with open(f"/proc/{pid}/schedstat", "rb") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def peak_rss_kib(pid):
    """VmHWM in KiB; None once the process has let go of its memory (a zombie has none)."""
    st = status_fields(f"/proc/{pid}/status")
    if st is None or "VmHWM" not in st:
        return None
    return int(st["VmHWM"].split()[0])


def wait_channel(pid):
    try:
        with open(f"/proc/{pid}/wchan", "rb") as f:
            return f.read().decode("ascii", "replace") or "-"
    except OSError:
        return "?"

