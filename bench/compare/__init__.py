"""veririre beside dialog and whiptail on an emulated xterm; bench/compare.py runs it.

  install      what is missing from Debian (pyte, the peers), installed with apt-get
  params       the settings: the terminal's size, the rests and time limits, what is typed
  terminal     the emulated terminal: pyte, what it lacks of xterm, the answers to queries
  link         the line between a pty and its terminal: a far link's delay, a slow line's pace
  procfs       what /proc tells of a running program
  process      programs on ptys, the loop that reads them all, waiting for a screen or a rest
  replay       recorded bytes shown again, to find a moment to the byte, and mended frames
  keys         keys and clicks as xterm sends them, and the timing of their responses
  screens      what the screens show: the welcome window, the lists, the boxes, the bar
  peers        dialog's and whiptail's boxes and whole-run scripts
  paint        the first paint, and /bin/echo's first byte beside it
  keystrokes   bytes per key at a line and in a pick list, the mouse click
  idle         CPU and wake-ups while waiting at a prompt
  editor       the repaint after the editor
  whole_run    a whole typical run
  run          one run of the main table, every program on one TERM
  delays       the delay table's runs, every byte held both ways as over a far link
  slowline     our whole run on a slow line, and how long its pauses stand on the screen
  realterm     our whole run in real terminals (xterm, urxvt) under Xvfb, judged
  relay        what runs inside such a terminal: the program on its own pty, the keys
  figures      the figures of a run, and the rows of the tables
  tables       the tables and the details printed
  environment  the programs' environment, terminfo, our binary, the machine's load
  cli          the options, the runs in turn, the report

Spawning on a pty, the reads with a deadline and xterm's answers are the end-to-end
harness's (tests/e2e/harness.py), put on the path here for every module.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
