#!/bin/sh
# Builds veririre alone (no tests, no benchmarks) in build-run/ and starts it in this
# terminal. Without a poster "varn" on PATH, the stand-in in examples/ shows the command
# line the run ends with. The options are given each time, so that a directory configured
# otherwise by hand cannot keep tests in or out.
set -e
cd "$(dirname "$0")"
./scripts/deps --run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERIRIRE_TESTS=OFF -DVERIRIRE_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null
command -v varn >/dev/null 2>&1 || PATH="$PATH:$(pwd)/examples"
export PATH
exec ./build-run/veririre "$@"
