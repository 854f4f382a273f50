"""What the programs' screens show, asked of a Terminal: the welcome window and its
background, our lists and prompts, the peers' boxes, the item under a bar. Each takes
the Terminal (s) and only looks; rows and columns are zero-based."""

import re

from .params import MESSAGE_FILE, RECIPIENTS, RUN_SUBJECT

# The welcome window's lines of text, and the light shade its background is made of.
WELCOME_TEXT = ("***  WELCOME  ***", "to", "VERIRire", "VARN's graphical front end",
                "One message, to one user or many:", "a few questions, and VARN posts it.")
SHADE = "\u2591"
# The farewell's line, in the dialog shown before the program ends.
FAREWELL = "-= Thanks for using VARN & VERIRIRE =-"


def welcome_frame(s):
    """The first double-line frame whose top and bottom borders span the same columns,
    with a side border on every row between: (top, left, bottom, right), borders included;
    None when there is none."""
    lines = s.lines()
    for i, ln in enumerate(lines):
        a, b = ln.find("╔═"), ln.rfind("═╗") + 1
        if a < 0 or b <= a:
            continue
        for j in range(i + 1, len(lines)):
            row = lines[j]
            if row[a] == "╚" and row[b] == "╝" and set(row[a + 1:b]) == {"═"}:
                return i, a, j, b
            if row[a] != "║" or row[b] != "║":
                break
    return None


def welcome_complete(s):
    """The welcome window is out: its frame, and WELCOME inside."""
    frame = welcome_frame(s)
    if frame is None:
        return False
    top, left, bottom, right = frame
    return any("WELCOME" in s.lines()[k][left:right] for k in range(top + 1, bottom))


def welcome_text_shown(s):
    """Every line of the welcome window's text is on the screen, frame or not."""
    return s.has(*WELCOME_TEXT)


def welcome_screen_complete(s):
    """The whole welcome screen: the window with its text, every cell around it the shade
    of the background, and the window's shadow (two columns to its right and a row below
    it, two columns in) the shade in colours of its own."""
    if not (welcome_complete(s) and welcome_text_shown(s)):
        return False
    top, left, bottom, right = frame = welcome_frame(s)
    lines = s.lines()
    for r, line in enumerate(lines):
        outside = line if not top <= r <= bottom else line[:left] + line[right + 1:]
        if set(outside) - {SHADE}:
            return False
    shadow = {(r, c) for r, c in shadow_cells(frame) if r < len(lines) and c < len(lines[r])}
    background = {s.attr_at(r, c) for r in range(len(lines)) for c in range(len(lines[r]))
                  if not (top <= r <= bottom and left <= c <= right) and (r, c) not in shadow}
    shadowed = {s.attr_at(r, c) for r, c in shadow}
    return len(background) == 1 and len(shadowed) == 1 and background != shadowed


def shadow_cells(frame):
    top, left, bottom, right = frame
    return ([(r, c) for r in range(top + 1, bottom + 2) for c in (right + 1, right + 2)]
            + [(bottom + 1, c) for c in range(left + 2, right + 1)])


def command_line_shown(s):
    """The command line the program hands to the poster, with the file and the subject."""
    return s.has("Command Line:", MESSAGE_FILE, RUN_SUBJECT)


def farewell_shown(s):
    return s.has(FAREWELL)


def ours_first_prompt(s):
    """From: shown, with the cursor shown on its row, right of it."""
    pos, cur = s.find("From:"), s.cursor
    return pos is not None and s.cursor_shown and cur[0] == pos[0] \
        and cur[1] >= pos[1] + len("From:")


def ours_list(s):
    return s.has("To Whom:", *RECIPIENTS) and s.find("└──") is not None


def peer_menu(s):
    return s.has(*RECIPIENTS) and s.has("Cancel")


def peer_message_box(s):
    """A peer's message box of the welcome text (dialog squeezes the spaces), and its OK."""
    return s.has("WELCOME", WELCOME_TEXT[-1]) and (s.has("OK") or s.has("Ok"))


def peer_input_box(s, prompt):
    return s.has(prompt, "Cancel")


def find_item(s, item):
    """Where an item of a list is shown: its text with no other name character either side
    (so that "./" is not found inside "../")."""
    pat = re.compile(r"(?<![\w./])" + re.escape(item) + r"(?![\w./])")
    for i, line in enumerate(s.lines()):
        m = pat.search(line)
        if m:
            return i, m.start()
    return None


def bar_item(s, items=RECIPIENTS):
    """The item under the bar: the one item whose colours differ from those all the other
    items share (looked at on each item's second character, after any hot key). None
    when that cannot be told, as in a list of two."""
    looks = {}
    for item in items:
        pos = find_item(s, item)
        if pos is None:
            return None
        looks[item] = s.attr_at(pos[0], pos[1] + 1)
    counts = {}
    for v in looks.values():
        counts[v] = counts.get(v, 0) + 1
    odd = [item for item, v in looks.items() if counts[v] == 1]
    return odd[0] if len(odd) == 1 and len(counts) == 2 else None


def row_with(s, text):
    """The whole row that shows text; empty when none does."""
    pos = s.find(text)
    return s.lines()[pos[0]] if pos else ""


def before_cursor(s):
    """What the cursor's row shows left of the cursor."""
    row, col = s.cursor
    return s.lines()[row][:col]
