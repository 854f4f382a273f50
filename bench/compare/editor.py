"""The repaint after the editor (ours): the bytes and time from taking the terminal back
to the screen complete again."""

from harness import RMCUP, SMCUP

from .keys import ENTER
from .process import RunFailed, screen_ready, wait_rest


def editor_repaint(o):
    """Create in the message list: the program hands the terminal to the stand-in editor,
    which exits at once, and takes it back. Counted from the take-back (the program
    entering full-screen mode again, the first thing after the editor's exit) to the
    screen complete: the header with the answers and the confirmation, rested."""
    wait_rest([o])
    t = o.write(ENTER)
    at = screen_ready(o, lambda: o.screen.has("Send Message (Y/n):", "From:", "Conference #:"),
                      "the confirmation after the editor")
    chunks = [(tt, d) for tt, d in o.chunks if t < tt <= at]
    data = b"".join(d for _, d in chunks)
    back = data.find(RMCUP)
    again = data.find(SMCUP, back + 1) if back >= 0 else -1
    if again < 0:
        raise RunFailed(f"{o.label}: no hand-back and take-back of the terminal around the"
                        " editor\n" + o.describe())
    seen = 0
    for tt, d in chunks:
        seen += len(d)
        if seen > again:
            break
    return {"bytes": len(data) - again, "ms": (at - tt) * 1000, "handback_bytes": again}

