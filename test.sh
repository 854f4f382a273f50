#!/bin/sh
# Builds veririre, every test and the benchmarks with warnings as errors and runs every
# test, then builds them again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test once more. The options are given each time, so that a directory
# configured otherwise by hand still builds everything; a build with no tests fails.
# After each run, a test that was skipped says why (ctest itself says only "Skipped").
set -e
cd "$(dirname "$0")"
./scripts/deps
jobs="$(nproc)"
tests_in() { # BUILD-DIR: ctest there; then the reasons of what it skipped
    status=0
    ctest --test-dir "$1" --output-on-failure --no-tests=error -j"$jobs" || status=$?
    grep -h '^SKIP ' "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
    return "$status"
}
all="-DVERIRIRE_TESTS=ON -DVERIRIRE_BENCH=ON -DVERIRIRE_WERROR=ON"
# shellcheck disable=SC2086
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $all
cmake --build build -j"$jobs"
tests_in build
# shellcheck disable=SC2086
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVERIRIRE_SANITIZE=ON $all
cmake --build build-asan -j"$jobs"
tests_in build-asan
