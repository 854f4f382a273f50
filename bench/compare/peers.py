"""The peers, dialog and whiptail: the command lines of their boxes, and the shell script
of boxes that asks what ours asks in a whole run."""

import shlex

from .params import RECIPIENTS
from .screens import WELCOME_TEXT


class Peer:
    def __init__(self, name, path):
        self.name, self.path = name, path

    def list_menu(self, title, text, items, default=None):
        """A --menu of tags alone, the bar starting on default (else the first)."""
        head = [self.path, "--title", title] + (["--default-item", default] if default else [])
        body = ["--menu", text, "15", "40", str(min(7, len(items)))]
        if self.name == "dialog":
            return head[:1] + ["--no-items"] + head[1:] + body + items
        pairs = [x for r in items for x in (r, "")]
        return head[:1] + ["--noitem"] + head[1:] + body + pairs

    def menu(self):
        # The same seven as ours, the bar starting on the second as ours does.
        return self.list_menu("To Whom", "Pick the kind of recipient:", RECIPIENTS,
                              RECIPIENTS[1])

    def msgbox(self):
        """The welcome window's text in a message box, the peers' first box."""
        return [self.path, "--title", "Welcome", "--msgbox", "\n".join(WELCOME_TEXT),
                "12", "50"]

    def inputbox(self, title="Subject", text="Subject:"):
        return [self.path, "--title", title, "--inputbox", text, "8", "60"]

    def yesno(self):
        return [self.path, "--title", "Send", "--yesno", "Send Message?", "7", "40"]

    def whole_run_script(self, answers):
        """A shell script asking what ours asks in a whole run, in the same order, one box
        at a time (the message question too); each answer goes to answers-N. dialog picks
        the file with --fselect; whiptail has no file box, so the script lists the
        directory into a menu as ours shows it."""
        q = shlex.join
        lines = ["#!/bin/sh", "set -e"]
        boxes = [self.inputbox("From", "From:"), self.menu(), self.inputbox(),
                 self.list_menu("Read Access", "Who may read it?", ["Public", "Private"]),
                 self.inputbox("Conference", "Conference #:"),
                 self.list_menu("Message", "The message text:", ["Create", "Picklist"])]
        for n, argv in enumerate(boxes, 1):
            lines.append(f"{q(argv)} 2>{answers}-{n}")
        n = len(boxes) + 1
        if self.name == "dialog":
            lines.append(f'{q([self.path, "--title", "File", "--fselect"])} "$PWD/" 14 60'
                         f" 2>{answers}-{n}")
        else:
            lines.append("set --")
            lines.append('for f in ../ ./ *.TXT; do set -- "$@" "$f" ""; done')
            lines.append(f'{q([self.path, "--title", "File", "--noitem", "--menu"])}'
                         f' "Pick the message file:" 15 40 5 "$@" 2>{answers}-{n}')
        lines.append(q(self.yesno()))
        return "\n".join(lines) + "\n"

