"""The benchmark's settings: the terminal, the time limits, and what is typed."""

import os

ROWS, COLS = 25, 80
TERMS = ("xterm-256color", "tmux-256color")
PROGRAMS = ("ours", "dialog", "whiptail")

REST_S = 0.150            # output has rested when nothing more came for this long
CLICK_HOLD_S = 0.050      # a mouse button is held this long in a click
FIRST_BYTE_LIMIT_S = 5.0  # a key that gets no byte at all within this is unanswered
SCREEN_LIMIT_S = 10.0     # any screen waited for (ours shows two 2 s pauses on the way)
EXIT_LIMIT_S = 15.0       # from the last key to the program's exit
IDLE_S = 5.0              # each idle window
HWM_EVERY_S = 0.010       # how often VmHWM is read while a program runs ...
HWM_FAST_S = 0.002        # ... and once its exit is near
DRAIN_READS = 64          # reads taken in a row from one program before the others' turn ...
LINGER_S = 0.001          # ... as long as the next comes within this (a burst's reads)

DOWN_KEYS = 3             # Down presses, then as many Up presses, from the 2nd item
TYPED = "abcdefghij"      # printable keys typed one by one into a line
BACKSPACES = 5
PASTE = "The quick brown fox."   # 20 characters written at once
assert len(PASTE) == 20
BAUDS = (9600, 115200)    # slow links, at 10 bits a byte (start, 8 data, stop)
BITS_PER_BYTE = 10        # a start bit, 8 data bits and a stop bit

# How long a far link holds every byte each way, in ms (the round trip is twice that).
LINK_DELAYS_MS = (0, 25, 75, 150, 300)
SLOW_LINE_BAUD = 9600     # the slow line's speed, paced both ways at BITS_PER_BYTE a byte

RECIPIENTS = ["Security Level", "Specific User", "New User", "All Users",
              "User Number", "Caller Online", "File List"]
CLICKED = "All Users"

# The whole run: what is typed at each question.
RUN_FROM, RUN_KIND, RUN_SUBJECT, RUN_CONFERENCE = "Bob", "All Users", "Hello", "1"
MESSAGE_FILE = "MSG.TXT"

CLK_TCK = os.sysconf("SC_CLK_TCK")
