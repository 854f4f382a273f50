#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time from its seed corpus, then prints executions per second.
#   FUZZ_TIME   seconds per target (default 60)
#   FUZZ_BUILD  build directory (default build-fuzz)
#   FUZZ_JOBS   build jobs (default: the cores)
# New inputs go to a scratch corpus, never into the seeds in the repository; a crash,
# a failed check or a hang (one input over 20 s) leaves its input in FUZZ_BUILD/artifacts
# and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/../.."
time_each=${FUZZ_TIME:-60}
build=${FUZZ_BUILD:-build-fuzz}
[[ $build == /* ]] || build="$PWD/$build"
jobs=${FUZZ_JOBS:-$(nproc)}
targets=(fuzz_decode fuzz_wputs fuzz_pickfile fuzz_frames fuzz_caps)

command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVERIRIRE_FUZZ=ON -DVERIRIRE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz >/dev/null

mkdir -p "$build/artifacts"
# Scratch files of the targets (the file picker's names) stay in the build directory,
# also after a crash.
export TMPDIR="$build/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
summary=()
status=0
passed=0
failed=0
for t in "${targets[@]}"; do
    work="$build/corpus/$t"   # new inputs; the seeds in the repository stay as they are
    mkdir -p "$work"
    log="$build/$t.log"
    echo "fuzz: $t for ${time_each}s"
    if "$build/tests/fuzz/$t" -max_total_time="$time_each" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        result=ok
        passed=$((passed + 1))
    else
        result=FAILED
        status=1
        failed=$((failed + 1))
        tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    summary+=("$(printf '%-14s %-6s %10s runs %8s exec/s  %s' "$t" "$result" "${runs:-?}" "${rate:-?}" "${cov:-}")")
done
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
exit $status
