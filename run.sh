#!/bin/sh
# Builds veririre alone (no tests, no benchmarks) in the clone's build-run/ and starts it
# in this terminal, in the directory run.sh was called from, with the arguments given:
# the message file and the editor's SYSOP.TXT are looked for and written there, not in
# the clone. Without a poster "varn" on PATH, the stand-in in examples/ shows the command
# line the run ends with. The build options are given each time, so that a directory
# configured otherwise by hand cannot keep tests in or out.
set -e
clone=$(cd "$(dirname "$0")" && pwd)

case "${1-}" in
-h | --help)
    cat <<EOF
Usage: $0 [VERIRIRE-OPTION...]
Builds VERIRire in $clone/build-run and starts it in the current
directory with the options given. Where they are missing, it installs what
building needs with apt-get (through sudo when not run as root): cmake, make, g++,
libncurses-dev and libgpm-dev, without what they merely recommend. Without a poster "varn" on
PATH, the stand-in examples/varn shows the command line the run ends with.
This help installs and builds nothing.

EOF
    # The program's own help, as its source has it.
    sed -n '/^constexpr const char\* usage =$/,/;$/{/^constexpr/d;s/^ *"//;s/\\n";*$//;s/\\"/"/g;p}' \
        "$clone/frontend/main.cpp"
    exit 0
    ;;
esac

(
    cd "$clone"
    ./scripts/deps --run
    cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERIRIRE_TESTS=OFF -DVERIRIRE_BENCH=OFF >/dev/null
    cmake --build build-run -j"$(nproc)" >/dev/null
)
command -v varn >/dev/null 2>&1 || PATH="$PATH:$clone/examples"
export PATH
exec "$clone/build-run/veririre" "$@"
