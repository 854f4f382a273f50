#!/usr/bin/env bash
# The set-up scripts as a newcomer runs them, on a copy of run.sh, test.sh and
# scripts/deps, with stand-ins for apt-get, apt-config, dpkg-query, sudo, id, cmake and
# ctest alone on PATH: what gets installed, how, and with which build options, as root,
# through sudo, without sudo, and while another apt holds a lock. Nothing is installed.
# Usage: setup.sh
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
failures=0
# shellcheck source=tests/e2e/cases.sh
. "$src/tests/e2e/cases.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/veririre-setup.XXXXXX")
holders=()
cleanup() {
    for p in "${holders[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# The tools the scripts may use, and our stand-ins. Every stand-in writes what it was
# asked to do to $work/log, one line a call.
bin=$work/bin
mkdir -p "$bin" "$work/dpkg" "$work/lists"
for t in sh env dirname grep cat awk stat sleep nproc printf flock true pwd sed mktemp tail rm; do
    ln -s "$(type -P "$t")" "$bin/$t"
done
stub() { # NAME BODY
    printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
    chmod +x "$bin/$1"
}
# Every package is missing; id tells $FAKE_UID.
stub dpkg-query 'exit 1'
# shellcheck disable=SC2016 # expanded by the stand-in
stub id 'echo "$FAKE_UID"'
stub apt-config "echo \"lists='$work/lists/'\""
# Like apt-get, update fails at once while the lists are locked as apt locks them (fcntl).
ln -s /usr/bin/python3 "$bin/python3"
posix_lock_free='import fcntl, sys; fcntl.lockf(open(sys.argv[1], "a"), fcntl.LOCK_EX | fcntl.LOCK_NB)'
stub dpkg "echo \"dpkg \$*\" >>'$work/log'; rm -f '$work/dpkg-interrupted'"
stub apt-get "if [ \"\$3\" = install ] && [ -e '$work/dpkg-interrupted' ]; then
    echo \"E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem.\" >&2; exit 100; fi
if [ \"\$3\" = update ] && ! python3 -c '$posix_lock_free' '$work/lists/lock' 2>/dev/null; then
    echo 'E: Could not get lock' >&2; exit 100; fi
echo \"apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-unset} \$*\" >>'$work/log'"
# Like sudo, the environment is reset.
stub sudo "echo sudo >>'$work/log'; [ \"\$1\" = -n ] && shift; exec env -i PATH=\"\$PATH\" \"\$@\""
stub cmake "echo \"cmake \$*\" >>'$work/log'"
stub ctest "echo \"ctest \$*\" >>'$work/log'"

# A copy of the scripts, with the program that run.sh starts in place.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build-run"
cp "$src/run.sh" "$src/test.sh" "$tree/"
cp "$src/scripts/deps" "$tree/scripts/"
mkdir -p "$tree/frontend" && cp "$src/frontend/main.cpp" "$tree/frontend/"
printf '#!/bin/sh\necho "started in $(pwd) with $*"\n' >"$tree/build-run/veririre"
chmod +x "$tree/build-run/veririre"

run="cmake make g++ libncurses-dev libgpm-dev"
tests="libgtest-dev libvterm-dev gpm tmux screen python3-pyte xvfb xterm rxvt-unicode xdotool"
lean="kitty alacritty xfce4-terminal dbus-x11 stterm x11-apps libgl1 libegl1 libgl1-mesa-dri fonts-dejavu-core sway foot wtype grim"
front="apt-get DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=600"
jobs=$(nproc)
run_build="cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERIRIRE_TESTS=OFF -DVERIRIRE_BENCH=OFF;cmake --build build-run -j$jobs"
all="-DVERIRIRE_TESTS=ON -DVERIRIRE_BENCH=ON -DVERIRIRE_WERROR=ON"
test_build="cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $all;cmake --build build -j$jobs"
test_build+=";ctest --test-dir build --output-on-failure --no-tests=error -j$jobs"
test_build+=";cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVERIRIRE_SANITIZE=ON $all"
test_build+=";cmake --build build-asan -j$jobs;ctest --test-dir build-asan --output-on-failure --no-tests=error -j$jobs"
# What finding out what an install brings asks of apt-get, as the user.
sizes() { printf 'apt-get DEBIAN_FRONTEND=unset -s -qq install %s;apt-get DEBIAN_FRONTEND=unset --print-uris -qq install %s;' "$*" "$*"; }
# Each row: script | uid | sudo (yes/no) | status | the log, lines joined by ";", or
# "err:" and a line stderr must hold.
cases=(
    "run.sh|0|yes|0|$front update -qq;$(sizes --no-install-recommends $run)$front install -y -qq --no-remove --no-install-recommends $run;$run_build"
    "run.sh|1000|yes|0|sudo;sudo;$front update -qq;$(sizes --no-install-recommends $run)sudo;$front install -y -qq --no-remove --no-install-recommends $run;$run_build"
    "run.sh|1000|refuses|1|err:  apt-get install --no-install-recommends $run"
    "run.sh|1000|no|1|err:  apt-get install --no-install-recommends $run"
    "test.sh|0|yes|0|$front update -qq;$(sizes $tests)$front install -y -qq --no-remove $tests;$(sizes --no-install-recommends $run $lean)$front install -y -qq --no-remove --no-install-recommends $run $lean;$test_build"
    "test.sh|1000|no|1|err:  apt-get install $tests"
)
for row in "${cases[@]}"; do
    IFS='|' read -r script uid sudo want_status want <<<"$row"
    begin_case "$script as uid $uid, sudo: $sudo"
    rm -f "$work/log"
    [[ $sudo == no ]] && mv "$bin/sudo" "$bin/no-sudo"
    [[ $sudo == refuses ]] && mv "$bin/sudo" "$bin/kind-sudo" && stub sudo "echo 'sudo: a password is required' >&2; exit 1"
    (cd "$work" && env -i PATH="$bin" TMPDIR="$work" FAKE_UID="$uid" HOME="$work" "$tree/$script" one two) \
        >"$work/out" 2>"$work/err"
    got=$?
    [[ $sudo == no ]] && mv "$bin/no-sudo" "$bin/sudo"
    [[ $sudo == refuses ]] && mv "$bin/kind-sudo" "$bin/sudo"
    [[ $got == "$want_status" ]] || fail "exit status $got; stderr: $(<"$work/err")"
    if [[ $want == err:* ]]; then
        grep -qxF -- "${want#err:}" "$work/err" || fail "stderr: $(<"$work/err")"
        [[ ! -e $work/log ]] || fail "ran: $(cat "$work/log" 2>/dev/null)"
    else
        [[ $(tr "\n" ";" <"$work/log" 2>/dev/null) == "$want;" ]] || fail "ran: $(cat "$work/log" 2>/dev/null)"
    fi
    # The program starts where run.sh was called, with its arguments.
    if [[ $script == run.sh && $want_status == 0 ]]; then
        grep -qxF "started in $work with one two" "$work/out" || fail "stdout: $(<"$work/out")"
    fi
    end_case
done

# An install cut short before leaves dpkg's work half done: it is finished, and the step
# goes on.
begin_case "run.sh after an install cut short: dpkg --configure -a, then the install again"
rm -f "$work/log"
touch "$work/dpkg-interrupted"
(cd "$work" && env -i PATH="$bin" TMPDIR="$work" FAKE_UID=0 HOME="$work" "$tree/run.sh") >"$work/out" 2>"$work/err"
got=$?
[[ $got == 0 ]] || fail "exit status $got; stderr: $(<"$work/err")"
grep -q "^dpkg --configure -a$" "$work/log" || fail "ran: $(cat "$work/log")"
[[ $(grep -c -- "-y -qq --no-remove --no-install-recommends $run" "$work/log") == 1 ]] || fail "ran: $(cat "$work/log")"
grep -q "^An install before this one was cut short" "$work/out" || fail "stdout: $(<"$work/out")"
end_case

# run.sh --help says what it does and the program's options, and installs and builds
# nothing.
for arg in --help -h; do
    begin_case "run.sh $arg: its help and the program's, nothing installed or built"
    rm -f "$work/log"
    (cd "$work" && env -i PATH="$bin" TMPDIR="$work" FAKE_UID=1000 HOME="$work" "$tree/run.sh" "$arg") >"$work/out" 2>"$work/err"
    got=$?
    [[ $got == 0 ]] || fail "exit status $got; stderr: $(<"$work/err")"
    [[ ! -e $work/log ]] || fail "ran: $(cat "$work/log")"
    grep -q "^Builds VERIRire in $tree/build-run" "$work/out" || fail "stdout: $(<"$work/out")"
    grep -q "^Usage: veririre " "$work/out" || fail "no help of the program's: $(<"$work/out")"
    end_case
done

# Another package manager holds a lock for a while. One that locks as apt does (fcntl):
# for the lists the script says so once and waits itself, since apt-get update would
# fail at once; for dpkg's locks apt-get waits on its own, and the script says nothing
# of its own. A flock(2) lock, which apt never sees, is no wait. With too short a wait
# apt-get gives up, and a last line of ours says how to go on.
hold() { # KIND FILE SECONDS: the lock is held once this returns
    if [[ $1 == flock ]]; then
        flock -o "$2" sleep "$3" &
    else
        /usr/bin/python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "a"); fcntl.lockf(f, fcntl.LOCK_EX); time.sleep(float(sys.argv[2]))' "$2" "$3" &
    fi
    holders+=($!)
    while ! grep -q " $! " /proc/locks; do sleep 0.05; done
}
said="^Another package manager ([a-z0-9]*, process [0-9]*) holds"
for row in "fcntl|lists/lock|2|600|0|1" "flock|lists/lock|4|600|0|0" "fcntl|dpkg/lock-frontend|2|600|0|0" \
    "fcntl|lists/lock|4|1|100|1"; do
    IFS='|' read -r kind lock secs wait want_status lines <<<"$row"
    begin_case "a $kind lock on $lock for ${secs}s, VERIRIRE_APT_WAIT=$wait: status $want_status, $lines line of ours"
    rm -f "$work/log"
    touch "$work/$lock"
    hold "$kind" "$work/$lock" "$secs"
    t0=$SECONDS
    (cd "$work" && env -i PATH="$bin" TMPDIR="$work" FAKE_UID=0 VERIRIRE_APT_WAIT="$wait" "$tree/scripts/deps" --run) \
        >"$work/out" 2>"$work/err"
    got=$?
    [[ $got == "$want_status" ]] || fail "exit status $got; stderr: $(<"$work/err")"
    n=$(grep -c "$said" "$work/out")
    ((n == lines)) || fail "$n lines said who holds it: $(<"$work/out")"
    if ((lines)); then
        grep -q "$said $work/$lock: waiting for it, at most $wait s$" "$work/out" || fail "stdout: $(<"$work/out")"
    fi
    if ((want_status == 0)); then
        grep -q -- "-o DPkg::Lock::Timeout=$wait install" "$work/log" || fail "ran: $(cat "$work/log" 2>/dev/null)"
    else
        [[ $(tail -n 1 "$work/err") == "apt-get update failed (status $want_status), as it says above"* ]] ||
            fail "the last line: $(tail -n 1 "$work/err")"
    fi
    [[ $kind == flock ]] && ((SECONDS - t0 > 2)) && fail "waited $((SECONDS - t0)) s for a lock apt does not see"
    wait "${holders[-1]}"
    end_case
done

echo "setup: $failures failing"
((failures == 0))
