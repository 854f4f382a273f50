#!/bin/sh
# Builds veririre and starts it in this terminal. Without a poster "varn" on PATH, the
# stand-in in examples/ shows the command line the run ends with.
set -e
cd "$(dirname "$0")"
./scripts/deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
command -v varn >/dev/null 2>&1 || PATH="$PATH:$(pwd)/examples"
export PATH
exec ./build/veririre "$@"
