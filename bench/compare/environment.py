"""What the programs run in: their environment (TERM, locale, the stand-ins on PATH),
the terminfo entries, our binary and its build, and the machine's load."""

import os
import shutil
import subprocess
import sys


def repo_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def default_binary():
    return os.path.join(repo_root(), "build", "veririre")


def build_binary():
    """A fresh clone: the program built the way ./run.sh does."""
    root = repo_root()
    print("compare: building build/veririre", file=sys.stderr)
    subprocess.run([os.path.join(root, "scripts", "deps")], check=True)
    subprocess.run(["cmake", "-S", root, "-B", os.path.join(root, "build"),
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(root, "build"), "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)


def binary_stamp(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    return st.st_ino, st.st_size, st.st_mtime_ns


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return f.read().split()[0]
    except OSError:
        return "?"


def child_env(stand_in_dir, term):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LINES", "COLUMNS", "LANGUAGE",
                                                     "ESCDELAY", "NCURSES_NO_UTF8_ACS",
                                                     "DIALOGRC", "NEWT_COLORS")}
    # LINES and COLUMNS would override the size the terminal reports; ESCDELAY and the
    # programs' own settings would make the runs differ from one machine to another.
    env["TERM"] = term
    env["LANG"] = "C.UTF-8"
    env["PATH"] = stand_in_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def terminfo_has(term):
    if shutil.which("infocmp") is None or subprocess.call(
            ["infocmp", term], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
        return True
    print(f"compare: no terminfo entry for {term}: its table is left out", file=sys.stderr)
    return False


def write_stand_ins(directory):
    for name in ("varn", "edit.com"):
        path = os.path.join(directory, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, 0o755)

