# shellcheck shell=bash
# Sourced by the end-to-end scripts that run the real binary in real terminals, xterm.sh
# and terminals.sh: the stand-ins it starts, how to watch it from outside, and how the
# cases are told (cases.sh). Each run has its own directory $work/NAME, where the
# program's process id is written to the file pid once it runs.

: "${work:?the directory of the runs}"

# --- the stand-ins ---------------------------------------------------------------------

sleep_bin=$(command -v sleep)

# The stand-in poster: its argument count and arguments, one a line, then "finished" a
# little later, so that a program which does not wait for it leaves the record short.
write_varn() { # DIR RECORD
    cat >"$1/varn" <<EOF
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$2'
'$sleep_bin' 0.2
echo finished >>'$2'
exit 0
EOF
    chmod 755 "$1/varn"
}

# The stand-in editor: records that it ran, with what, and ends at once.
write_editor() { # DIR RECORD
    cat >"$1/edit.com" <<EOF
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$2'
exit 0
EOF
    chmod 755 "$1/edit.com"
}

# --- watching the program ---------------------------------------------------------------

# We cannot read a real terminal's screen cell by cell. What tells us that the program has
# taken what we sent is the program itself: /proc/PID/io counts the bytes it has read,
# and /proc/PID/syscall shows it waiting for input with no deadline only while it waits
# for a key (the welcome and the pauses at the end wait with one).

pid_of() { cat "$work/$1/pid" 2>/dev/null; }
reads() { # NAME: bytes the program has read so far
    local p
    p=$(pid_of "$1") || return 1
    awk '$1 == "rchar:" { print $2 }' "/proc/$p/io" 2>/dev/null
}
# True while the program waits for input with no deadline: poll(2) with a timeout of -1,
# or ppoll(2) with none (the syscall numbers are x86-64's and arm64's).
arch=$(uname -m)
waits_for_key() {
    local p nr a3
    p=$(pid_of "$1") || return 1
    read -r nr _ _ a3 _ <"/proc/$p/syscall" 2>/dev/null || return 1
    case $arch:$nr in
    x86_64:7) [[ $a3 == 0xffffffff || $a3 == 0xffffffffffffffff ]] ;;
    x86_64:271 | aarch64:73) [[ $a3 == 0x0 ]] ;;
    *) return 1 ;;
    esac
}
state_of() { # NAME: what the waits above look at, for a failure message
    local p
    p=$(pid_of "$1") || { echo "no pid recorded"; return; }
    [[ -d /proc/$p ]] || { echo "pid $p has ended"; return; }
    local nr a3 doing
    read -r nr _ _ a3 _ <"/proc/$p/syscall" 2>/dev/null
    if waits_for_key "$1"; then
        doing="it waits for a key"
    elif [[ $arch:$nr == x86_64:7 ]]; then
        doing="it waits with a deadline, poll(2) for $((a3)) ms (a pause?)"
    else
        doing="/proc/$p/syscall: $(cat "/proc/$p/syscall" 2>&1)"
    fi
    echo "pid $p has read $(reads "$1") bytes; $doing"
}

# settled NAME MIN: the program has read MIN bytes or more, waits for a key, and still does
# 0.1 s later with nothing more read.
settled() {
    local n
    n=$(reads "$1") && [[ -n $n ]] && ((n >= $2)) && waits_for_key "$1" || return 1
    sleep 0.1
    waits_for_key "$1" && [[ $(reads "$1") == "$n" ]]
}

# --- telling the cases ------------------------------------------------------------------

# shellcheck source=tests/e2e/cases.sh
. "$(dirname "${BASH_SOURCE[0]}")/cases.sh"
