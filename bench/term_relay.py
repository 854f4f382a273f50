#!/usr/bin/python3
"""Runs inside a real terminal for bench/compare.py --real-xterm: starts our program on a
pty of its own, passes bytes both ways, records them and types a whole run's keys (see
bench/compare/relay.py). Not meant to be started by hand."""

import sys

from compare.relay import main

if __name__ == "__main__":
    sys.exit(main(sys.argv))
