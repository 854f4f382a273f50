# shellcheck shell=bash
# Sourced by the end-to-end scripts run.sh and xterm.sh.

# wait_until TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds, TENTHS times at
# most, and then once more: its status, and what it says, are those of that last try.
wait_until() {
    local n=$1 i
    shift
    for ((i = 0; i < n; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}
