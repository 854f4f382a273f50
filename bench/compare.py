#!/usr/bin/python3
"""Measures veririre against dialog and whiptail on the same kinds of work.

Every program runs on a fresh 80x25 pseudo-terminal (LANG=C.UTF-8, TERM=xterm-256color
and then TERM=tmux-256color) as its controlling terminal. Keys are written to the master
side as a terminal would send them; everything the program writes is read, timestamped
and fed to pyte, a terminal emulator library, made to act as xterm where these programs
need it (the alternate screen, the answers to position and attribute queries, the repeat
as xterm does it), so that "the screen shows X" can be asked at any moment. Figures:

  1. first paint: bytes and time until the first screen is complete (ours the whole
     welcome screen, a peer a message box), and that time over a trivial /bin/echo's
     time to first byte on the same kind of terminal; starts mended or dearer, counted;
  2. bytes per Down and per Up key in a pick list;
  3. bytes per printable key and per Backspace in a line of input;
  4. bytes of the response to a paste of 20 characters in one write;
  5. time from the Esc byte to its answer;
  6. time from a mouse click's release to its answer;
  7. CPU share and wake-ups per second over 5 s of waiting at a line, a pick list and
     a yes/no question;
  8. peak resident memory (VmHWM) of the program's own process, read just before it exits;
  9. bytes until the first prompt is ready for typing;
 10. bytes, time and CPU time of a whole typical run, from the start to the exit (for the
     peers a shell script of their boxes asking the same questions);
 11. bytes and time of the full repaint after the editor returns (ours);
 12. what the byte counts take over a 9,600 and a 115,200 baud line;
 13. over a far link holding every byte 0 to 300 ms each way: when the whole first screen
     shows, the bytes of the first paint and of a whole run, and starts that had to be
     mended after the terminal's answers came;
 14. ours on a 9,600-baud line paced both ways: how long the welcome, the command line and
     the farewell stand on the screen;
 15. with --real-xterm, ours in a real xterm and urxvt under Xvfb: the first paint's and
     the whole run's bytes, and whether the shade went out repeated.

The median and the range over the runs are printed in one table per TERM, and a table of
the slow-link times beside it, then the delay table, the slow line's and the real
terminals'. Nothing is judged: the figures are for reading. The work is done by the
package beside this script, bench/compare/.
"""

import sys

from compare.cli import main

if __name__ == "__main__":
    sys.exit(main())
