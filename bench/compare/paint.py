"""The first paint: bytes and time from a program's start to its first screen complete,
and the yardstick beside it, /bin/echo's first byte on the same kind of terminal."""

from .process import Proc, screen_ready, wait_exit, wait_for


def echo_first_byte(env, tmp, raw_dir, label):
    p = Proc(label, ["/bin/echo", "x"], env, tmp, raw_dir).start()
    try:
        wait_for(p, lambda: p.nbytes > 0, "its output", 5.0)
        return (p.chunks[0][0] - p.t0) * 1000
    finally:
        wait_exit(p, 5.0)
        p.stop()


def paint(proc, cond, what):
    t = screen_ready(proc, cond, what)
    reads = [d for at, d in proc.chunks if at <= t]
    return {"ms": (t - proc.t0) * 1000, "bytes": sum(map(len, reads)), "reads": len(reads),
            "first_ms": (proc.chunks[0][0] - proc.t0) * 1000}

