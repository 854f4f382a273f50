"""What the benchmark needs from Debian: pyte (python3-pyte) for the emulated terminal, and
the two peers. Missing packages are installed with apt-get, as root or through sudo, saying
what runs; nothing else is fetched."""

import os
import shutil
import subprocess
import sys

SYSTEM_PYTHON = "/usr/bin/python3"        # Debian's, for which python3-pyte is packaged


def apt_install(packages):
    """Installs Debian packages with apt-get (as root, or through sudo), saying what it runs;
    an 'apt-get update' and a second try when the first fails. True when it ran at all."""
    cmd = ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + packages
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if os.geteuid() != 0:
        if shutil.which("sudo") is None:
            print(f"compare: {', '.join(packages)} not installed, and neither root nor sudo"
                  " is at hand to install them", file=sys.stderr)
            return False
        cmd = ["sudo", "env", "DEBIAN_FRONTEND=noninteractive"] + cmd
    print(f"compare: {', '.join(packages)} missing; running: {' '.join(cmd)}",
          file=sys.stderr, flush=True)
    if subprocess.call(cmd, env=env, stdout=sys.stderr) != 0:
        update = cmd[:cmd.index("apt-get") + 1] + ["update", "-q"]
        print(f"compare: that failed; running: {' '.join(update)} and trying again",
              file=sys.stderr, flush=True)
        subprocess.call(update, env=env, stdout=sys.stderr)
        subprocess.call(cmd, env=env, stdout=sys.stderr)
    return True


def need_pyte():
    """pyte, from Debian's python3-pyte: installed when missing, and the script run again
    under /usr/bin/python3 when the Python running it cannot import it."""
    try:
        import pyte
        return pyte
    except ImportError:
        pass

    def system_has_pyte():
        return os.access(SYSTEM_PYTHON, os.X_OK) and subprocess.call(
            [SYSTEM_PYTHON, "-c", "import pyte"], stderr=subprocess.DEVNULL) == 0
    if not system_has_pyte():
        apt_install(["python3-pyte"])
    here = os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON)
    if system_has_pyte():
        if not here:
            print(f"compare: {sys.executable} has no pyte; running again under"
                  f" {SYSTEM_PYTHON}", file=sys.stderr, flush=True)
            # sys.argv[0] is the script that was started, bench/compare.py.
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(sys.argv[0])]
                     + sys.argv[1:])
        import importlib
        importlib.invalidate_caches()
        import pyte
        return pyte
    sys.exit("compare: needs the pyte terminal emulator: apt-get install python3-pyte,"
             f" then run this script with {SYSTEM_PYTHON}")


def ensure_peers(names):
    """dialog and whiptail come from Debian's packages of the same names."""
    missing = [n for n in names if shutil.which(n) is None]
    if missing and apt_install(missing):
        still = [n for n in missing if shutil.which(n) is None]
        if still:
            print(f"compare: could not install {', '.join(still)}", file=sys.stderr)
