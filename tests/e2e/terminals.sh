#!/usr/bin/env bash
# End-to-end runs of the real binary in more real terminals: kitty, alacritty,
# xfce4-terminal (VTE) and st, each under an Xvfb of its own and driven with xdotool, and
# foot under a headless sway, driven with wtype. They run side by side.
# Usage: terminals.sh /abs/path/to/veririre [TERMINAL...]
#
# Each terminal runs an interactive bash, as a user's would, and the program is started
# from it twice, by typing a command, under record.py: that keeps `stty -a` from just
# before and just after the program, its exit status and the bytes it read in all, and
# then, raw, what the terminal sends until a "q". (The shell puts its own settings back
# when a job ends; record.py looks before it does.)
#
#   first   --colours=pc: the welcome's inside must be the PC's blue. "ann" and Enter open
#           the To Whom list, Esc must close it; at Subject: Ctrl-Z must give the shell
#           the terminal and `fg` the dialog back as it was; Ctrl-C must end the program
#           with status 130 and the terminal's modes as they were.
#   second  the default colours (kitty's and alacritty's themes are far from a PC's: the
#           welcome must be the PC's blue there too), then Ctrl-C at From:.
#
# kitty and foot speak the keyboard protocol: there Esc, Ctrl-Z and Ctrl-C reach the
# program as key codes (CSI 27 u, CSI 122;5u, CSI 99;5u), and the program itself must turn
# the last two into the signals. The bytes it read for each key tell that they came so.
# There ESCDELAY is 10 s in the first run: an Esc that had to wait to be told from the
# start of a key would be seen waiting.
#
# What the program does is followed from outside as in xterm.sh (watch.sh): the bytes it
# has read and whether it waits for a key. What the terminal shows is read from
# screenshots of its window (xwd, grim; shot.py reads them): colours in the middle of
# cells, and whether cells changed. VERIRIRE_E2E_KEEP=DIR keeps each terminal's pictures
# there, as PNG files, with the story of each terminal's runs.
set -u

if (($# < 1)) || [[ ! -x $1 ]]; then
    echo "usage: $0 /abs/path/to/veririre [kitty|alacritty|xfce4-terminal|st|foot]..." >&2
    exit 2
fi
prog_src=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shift
all=(kitty alacritty xfce4-terminal st foot)
terminals=("$@")
((${#terminals[@]})) || terminals=("${all[@]}")
for t in "${terminals[@]}"; do
    [[ " ${all[*]} " == *" $t "* ]] || { echo "no such terminal here: $t" >&2; exit 2; }
done

export LC_ALL=C.UTF-8
unset XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
work=$(mktemp -d "${TMPDIR:-/tmp}/veririre-terms.XXXXXX")
chmod 711 "$work"   # the Wayland run's user must reach its own directory in it
keep=${VERIRIRE_E2E_KEEP-}
[[ -n $keep ]] && { mkdir -p "$keep" && keep=$(cd "$keep" && pwd) || exit 2; }

# wait_until TENTHS COMMAND...
# shellcheck source=tests/e2e/wait.sh
. "$here/wait.sh"
# pid_of, reads, waits_for_key, settled, state_of; write_varn, write_editor; the cases.
# shellcheck source=tests/e2e/watch.sh
. "$here/watch.sh"

# What a session starts is written to its files pids and program-pids as "PID START" (the
# start time /proc gives), so that cleanup ends those processes and no other that came to
# have their number: the programs first, then the sessions, then each terminal before
# what it needs (each file is read backwards).
stat_fields() { # PID: the fields of /proc/PID/stat after the command's name
    local s
    s=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    echo "${s##*) }"
}
start_time() { local -a f; read -ra f < <(stat_fields "$1") && echo "${f[19]}"; }
ours() { [[ -n $1 && $(start_time "$1") == "$2" ]]; }   # PID START
left=()   # "PID START" of what cleanup asked to end
all_gone() {
    local l
    for l in "${left[@]}"; do
        ours "${l% *}" "${l#* }" && [[ $(stat_fields "${l% *}") != Z* ]] && return 1
    done
    return 0
}
cleanup() {
    local f p st
    for f in "$work"/*/program-pids; do
        [[ -e $f ]] && while read -r p st; do ours "$p" "$st" && kill -KILL "$p"; done <"$f"
    done
    for p in "${!session_pid[@]}"; do kill "${session_pid[$p]}" 2>/dev/null; done
    for f in "$work"/*/pids; do
        [[ -e $f ]] && while read -r p st; do
            ours "$p" "$st" && kill "$p" && left+=("$p $st")
        done < <(tac "$f")
    done
    if ((${#left[@]})) && ! wait_until 50 all_gone; then
        for f in "${left[@]}"; do ours "${f% *}" "${f#* }" && kill -KILL "${f% *}"; done
    fi
    wait 2>/dev/null
    rm -rf "$work"
}
declare -A session_pid=()
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start=$SECONDS

# The program, and record.py with the harness it imports, as the Wayland run's user can
# read them: in a directory of their own that the user may list, as Python must to find
# a module.
if ! cp "$prog_src" "$work/veririre" || ! mkdir -m 755 "$work/py" ||
    ! cp "$here/record.py" "$here/harness.py" "$work/py/" ||
    ! chmod 755 "$work/veririre" "$work/py/record.py" || ! chmod 644 "$work/py/harness.py"; then
    echo "FAIL setup: cannot copy the program into $work"
    exit 1
fi
prog=$work/veririre
shot() { /usr/bin/python3 "$here/shot.py" "$@"; }

# --- one terminal's session -------------------------------------------------------------
# Everything below runs in a subshell of its own for each terminal, with me (its name) and
# dir=$work/$me; it tells its cases on its standard output, and writes how many failed to
# $dir/failures.

now() { local t=$((${EPOCHREALTIME/./} / 1000 - t0)); printf '%d.%02d' $((t / 1000)) $((t % 1000 / 10)); }
note() { printf '  %6s s  %s\n' "$(now)" "$*" >>"$dir/story"; }
started() { echo "$1 $(start_time "$1")" >>"$dir/${2:-pids}"; }   # PID [FILE]: for cleanup to end

# The pixel tolerance for a colour, in each channel: 256-colour terminals show the PC's
# blue 0000AA as 0000AF, the nearest of their cube.
tolerance=8
pc_blue=0000aa

protocol=0   # the terminal speaks the keyboard protocol
wayland=0
rect=        # foot's window on sway's output, as grim takes it: X,Y WxH

# --- the shell in the terminal, and the commands typed there

write_shell_files() {
    mkdir -p "$dir/bin" "$dir/standins" "$dir/cwd" "$dir/home" "$dir/tmp" "$dir/frames"
    write_varn "$dir/standins" "$dir/varn.rec"
    write_editor "$dir/standins" "$dir/edit.rec"
    # An interactive bash as a user would have it, less history, with a prompt that
    # counts itself: the test waits for the next prompt to know the shell took over.
    cat >"$dir/bashrc" <<EOF
PS1='\$ '
unset HISTFILE
PATH='$dir/bin':/usr/bin:/bin
cd '$dir/cwd' || exit 1
n=0
PROMPT_COMMAND='n=\$((n + 1)); echo \$n >"$dir/prompts.tmp"; mv -f "$dir/prompts.tmp" "$dir/prompts"'
tty >'$dir/tty.tmp' && mv -f '$dir/tty.tmp' '$dir/tty'
echo "\${WINDOWID-}" >'$dir/window.tmp' && mv -f '$dir/window.tmp' '$dir/window'
echo \$\$ >'$dir/shell.tmp' && mv -f '$dir/shell.tmp' '$dir/shell'
EOF
    # The two commands typed: each runs the program under record.py, into its run's
    # directory, with the stand-ins alone on its PATH.
    local run colours escdelay
    for run in first second; do
        colours=$([[ $run == first ]] && echo " --colours=pc")
        escdelay=$([[ $run == first && $protocol == 1 ]] && echo " ESCDELAY=10000")
        mkdir -p "$dir/$run"
        cat >"$dir/bin/$run" <<EOF
#!/bin/sh
exec /usr/bin/python3 '$work/py/record.py' '$dir/$run' /usr/bin/env -u VISUAL -u EDITOR PATH='$dir/standins' ASAN_OPTIONS=detect_leaks=0$escdelay '$prog'$colours
EOF
        chmod 755 "$dir/bin/$run"
    done
}

# True while the shell waits at its prompt: readline in pselect(2) with no timeout, or
# in read(2).
shell_waits() {
    local p nr a4
    p=$(cat "$dir/shell" 2>/dev/null) || return 1
    read -r nr _ _ _ a4 _ <"/proc/$p/syscall" 2>/dev/null || return 1
    case $arch:$nr in
    x86_64:270 | aarch64:72) [[ $a4 == 0x0 ]] ;;
    x86_64:0 | aarch64:63) true ;;
    *) return 1 ;;
    esac
}
prompts() { local n; n=$(cat "$dir/prompts" 2>/dev/null) && echo "${n:-0}" || echo 0; }
at_prompt() { (($(prompts) >= $1)) && shell_waits; }   # at the Nth prompt or later
tty_size() { stty -F "$(cat "$dir/tty")" size 2>/dev/null; }
is_80x25() { [[ -s $dir/tty && $(tty_size) == "25 80" ]]; }
shell_up() { [[ -s $dir/shell && -s $dir/tty ]] && at_prompt 1; }

# --- keys and pictures, by the terminal's kind

# press KEY...: X key names (Return, Escape, Up, ctrl+c, ...); typein TEXT.
press() {
    note "keys: $*"
    if ((wayland)); then
        local -a a=() k
        for k in "$@"; do
            if [[ $k == ctrl+* ]]; then a+=(-M ctrl "${k#ctrl+}" -m ctrl); else a+=(-k "$k"); fi
        done
        as_user wtype "${a[@]}"
    else
        xdotool key --delay 20 "$@"
    fi
}
typein() {
    note "typed: $1"
    if ((wayland)); then as_user wtype "$1"; else xdotool type --delay 20 "$1"; fi
}

# frame NAME: a screenshot of the terminal's window as $dir/frames/NAME.
frame() {
    if ((wayland)); then
        as_user grim -g "$rect" -t ppm "$dir/frames/$1"
    else
        xwd -id "$window" -silent -out "$dir/frames/$1"
    fi
}
# keep NAME WHAT: the frame as a picture a person can look at, where VERIRIRE_E2E_KEEP says.
keep() {
    [[ -n $keep ]] && shot png "$dir/frames/$1" "$keep/$me-$2.png"
    return 0
}

# The pixel in the middle of a cell, on the display (X11): for the pointer.
cell_pixel() { # COL ROW
    local WIDTH HEIGHT cw ch
    eval "$(xdotool getwindowgeometry --shell "$window")" || return 1
    cw=$((WIDTH / 80)) ch=$((HEIGHT / 25))
    echo $(((WIDTH - 80 * cw) / 2 + $1 * cw + cw / 2)) $(((HEIGHT - 25 * ch) / 2 + $2 * ch + ch / 2))
}

# --- the checks of one run

welcome_rows=(4 6 22 58)   # blank rows of the welcome window's inside (rows 4-17, columns 21-59)
list_area=(6 15 53 70)     # the To Whom list, its shadow and the header's border beside it

# watch_welcome RUN: screenshots from the program's start until it waits at From:. One
# taken while it waited with a deadline both before and after can show only what came
# before the welcome, or the welcome: the program writes the header only once the
# welcome's pause is over. The most common colour in the blank part of the welcome's
# inside, such frame by frame, goes to $dir/RUN/welcome ("RRGGBB N/M" a line); the last
# such frame is kept as welcome-RUN.
watch_welcome() {
    local run=$1 n=0 tries got
    : >"$dir/$run/welcome"
    for ((tries = 0; tries < 300; tries++)); do
        status_of "$run" >/dev/null && break
        waits_for_key "$me/$run" && break
        if ! waits_with_deadline "$me/$run"; then
            sleep 0.02
            continue
        fi
        frame w || { note "no screenshot: $(frame w 2>&1)"; break; }
        waits_with_deadline "$me/$run" || continue
        got=$(shot cells "$dir/frames/w" "${welcome_rows[@]}")
        echo "$got" >>"$dir/$run/welcome"
        mv -f "$dir/frames/w" "$dir/frames/welcome-$run"
        n=$((n + 1))
        sleep 0.05
    done
    rm -f "$dir/frames/w"
    [[ -e $dir/frames/welcome-$run ]] && keep "welcome-$run" "$run-welcome"
    note "welcome: $n screenshots while it paused, their colours there: $(colours_seen "$run")"
}
# The colours of the frames, in order, each with how many frames in a row showed it.
colours_seen() {
    awk '{ if ($1 == last) n++; else { if (n) printf "%s x%d, ", last, n; last = $1; n = 1 } }
         END { if (n) printf "%s x%d", last, n; else printf "none" }' "$dir/$1/welcome"
}
welcome_was() { # RUN RRGGBB: some frame showed the welcome in that colour
    local c _
    while read -r c _; do
        shot near "$c" "$2" "$tolerance" && return 0
    done <"$dir/$1/welcome"
    return 1
}

status_of() { cat "$dir/$1/status" 2>/dev/null; }
stopped() { # RUN: the program is stopped
    local p s
    p=$(pid_of "$me/$1") || return 1
    read -r _ _ s _ 2>/dev/null <"/proc/$p/stat"
    [[ ${s-} == T ]]
}
# True while the program waits with a deadline: poll(2) with a timeout, or ppoll(2) with one.
waits_with_deadline() {
    local p nr a3
    p=$(pid_of "$1") || return 1
    read -r nr _ _ a3 _ <"/proc/$p/syscall" 2>/dev/null || return 1
    case $arch:$nr in
    x86_64:7) [[ $a3 != 0xffffffff && $a3 != 0xffffffffffffffff ]] ;;
    x86_64:271 | aarch64:73) [[ $a3 != 0x0 ]] ;;
    *) return 1 ;;
    esac
}

# differ_at_most A B N [AREA...]: at most N cells differ between frames A and B.
differ_at_most() {
    local one=$1 other=$2 most=$3
    shift 3
    (($(shot differ "$dir/frames/$one" "$dir/frames/$other" "$@") <= most))
}
differ_at_least() {
    local one=$1 other=$2 least=$3
    shift 3
    (($(shot differ "$dir/frames/$one" "$dir/frames/$other" "$@") >= least))
}
# until_frame NAME TENTHS TEST...: screenshots as NAME until TEST holds of them, about
# TENTHS tenths of a second at most.
until_frame() {
    local name=$1 tenths=$2 i
    shift 2
    for ((i = 0; i < tenths; i++)); do
        frame "$name" && "$@" && return 0
        sleep 0.1
    done
    frame "$name" && "$@"
}
# stable_frame NAME: a screenshot taken once the terminal has drawn all it was sent: two
# in a row, 0.2 s apart, alike but for a cell (the cursor's, should it blink).
stable_frame() {
    local i
    frame "$1"
    for ((i = 0; i < 25; i++)); do
        sleep 0.2
        frame "$1.next" || return 1
        differ_at_most "$1" "$1.next" 1 && return 0
        mv -f "$dir/frames/$1.next" "$dir/frames/$1"
    done
    note "the terminal's picture did not settle in 5 s"
    return 1
}

# RUN.CHECK: why that check of that run fails, and whether it was made at all: a run that
# went astray leaves the checks after that point unmade, and they fail too.
declare -A why=() made=()
bad() { why[$1]+="$2; "; note "NOT AS IT SHOULD BE: $2"; }
judged() { made[$1]=1; }

# The keys a user presses once the program has ended, and what the shell must get of
# them: the Up key in its normal mode, a plain Esc, a plain Ctrl-C (the terminal is raw
# then) and no mouse reports for the pointer moved and clicked over the window before.
after_wanted=$'\e[A\e\x03'
after_keys() {
    if ((!wayland)); then
        local a b
        read -r a < <(cell_pixel 10 10) && read -r b < <(cell_pixel 20 15)
        note "pointer: moved over the window, a left click"
        # shellcheck disable=SC2086
        xdotool mousemove --window "$window" $a mousemove --window "$window" $b click 1
    fi
    press Up Escape ctrl+c q
}

# end_by_ctrl_c RUN: Ctrl-C, then what the terminal sends after the end; how it ended is
# judged.
end_by_ctrl_c() {
    local run=$1 before p0
    before=$(reads "$me/$run")
    p0=$(prompts)
    press ctrl+c
    if ! wait_until 100 status_of "$run" >/dev/null; then
        bad "$run.ctrl-c" "no end 10 s after Ctrl-C: $(state_of "$me/$run"); $(signal_state "$run")"
        return 1
    fi
    echo "$before" >"$dir/$run/rchar.before-ctrl-c"
    note "ended: $(cat "$dir/$run/how"), status $(status_of "$run"), $(ctrl_c_bytes "$run") bytes read for Ctrl-C; the job got $(tr '\n' ' ' <"$dir/$run/signals")"
    after_keys
    wait_until 50 test -e "$dir/$run/after" || note "record.py read no 'q' after the end"
    wait_until 100 at_prompt $((p0 + 1)) || note "no prompt after the run: $(prompts) prompts"
    judge_ctrl_c "$run"
}

# RUN: the program's pending, blocked and caught signals, and the bytes waiting in its
# terminal's input queue: what tells a lost signal from a lost key.
signal_state() {
    local p q
    p=$(pid_of "$me/$1") || return
    q=$(/usr/bin/python3 -c 'import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"    "))[0])' "$(cat "$dir/tty")" 2>&1)
    local nr fd why_stuck=
    read -r nr fd _ <"/proc/$p/syscall" 2>/dev/null
    [[ $arch:$nr:$fd:$q == x86_64:0:0x0:0 || $arch:$nr:$fd:$q == aarch64:63:0x0:0 ]] &&
        why_stuck="; it blocks in read(2) on the terminal with nothing to read: the signal came after its poll(2) had seen input that the driver then dropped with the Ctrl-C, and before its read(2)"
    echo "$(grep -E '^(SigPnd|ShdPnd|SigBlk|SigCgt)' "/proc/$p/status" 2>/dev/null | tr -s '\t\n' '  '); its terminal holds $q bytes not yet read$why_stuck"
}

# The bytes the program read from Ctrl-C to its end.
ctrl_c_bytes() {
    local end before
    end=$(cat "$dir/$1/rchar" 2>/dev/null) before=$(cat "$dir/$1/rchar.before-ctrl-c" 2>/dev/null)
    if [[ $end =~ ^[0-9]+$ && $before =~ ^[0-9]+$ ]]; then echo $((end - before)); else echo "?"; fi
}

# judge_ctrl_c RUN: why the end by Ctrl-C was not as it should be, into why[RUN.ctrl-c].
judge_ctrl_c() {
    local run=$1 d=$dir/$1 st n got
    st=$(status_of "$run")
    judged "$run.ctrl-c"
    [[ $st == 130 ]] || bad "$run.ctrl-c" "exit status $st ($(cat "$d/how")), expected 130"
    # The driver signals the whole foreground process group; so must the program.
    grep -qx SIGINT "$d/signals" 2>/dev/null ||
        bad "$run.ctrl-c" "the shell's job got no SIGINT (it got: $(tr '\n' ' ' <"$d/signals" 2>/dev/null))"
    if ((protocol)); then
        n=$(ctrl_c_bytes "$run")
        if [[ $n == "?" ]]; then
            bad "$run.ctrl-c" "the bytes it read for Ctrl-C are not known: rchar is $(cat "$d/rchar" 2>&1), rchar.before-ctrl-c $(cat "$d/rchar.before-ctrl-c" 2>&1)"
        elif [[ $n != 7 ]]; then
            bad "$run.ctrl-c" "it read $n bytes for Ctrl-C, not the 7 of CSI 99;5u: the keyboard protocol was not in use"
        fi
    fi
    if ! cmp -s "$d/stty.before" "$d/stty.after"; then
        bad "$run.ctrl-c" "stty -a differs after the run: $(diff "$d/stty.before" "$d/stty.after" | grep '^[<>]' | tr '\n' ' ')"
    fi
    got=$(cat "$d/after" 2>/dev/null)
    [[ $got == "$after_wanted" ]] ||
        bad "$run.ctrl-c" "after the end $([[ $wayland == 1 ]] || echo "a pointer move, a click, ")Up, Esc and Ctrl-C reached the shell as $(printf '%q' "$got"), expected $(printf '%q' "$after_wanted")"
}

# --- the two runs

# start_run RUN: types its command at the next prompt; true once the program runs.
start_run() {
    local run=$1
    if ! wait_until 100 at_prompt "$(prompts)"; then
        bad "$run.start" "the shell was not at its prompt ($(prompts) prompts so far)"
        return 1
    fi
    typein "$run"
    press Return
    if ! wait_until 100 test -s "$dir/$run/pid"; then
        bad "$run.start" "no program 10 s after '$run' was typed at the prompt"
        return 1
    fi
    started "$(pid_of "$me/$run")" program-pids
    note "the program runs, pid $(pid_of "$me/$run"): $(head -n1 "$dir/$run/stty.before")"
}

# abandon RUN: a run that went astray is ended, and record.py let go, so that the next run
# finds the shell at its prompt.
abandon() {
    local run=$1 p0
    p0=$(prompts)
    if ! status_of "$run" >/dev/null; then
        note "the run is given up: SIGKILL to the program"
        kill -KILL "$(pid_of "$me/$run")" 2>/dev/null
        kill -CONT "$(cat "$dir/$run/wrapper" 2>/dev/null)" 2>/dev/null
    fi
    if wait_until 50 status_of "$run" >/dev/null; then
        note "the program's end: $(cat "$dir/$run/how" 2>/dev/null)"
        press q
        wait_until 100 at_prompt $((p0 + 1)) || note "no prompt after the run given up"
    fi
}

at_first_prompt() { settled "$me/$1" 0 || status_of "$1" >/dev/null; }
suspended() { [[ -s $dir/$1/stops ]] && stopped "$1" && at_prompt "$2"; }   # RUN PROMPT
resumed() { ! stopped "$1" && settled "$me/$1" "$2"; }                       # RUN BYTES

# colours RUN: the welcome's inside in the PC's blue, where the run must show it so.
colours() {
    local run=$1
    watch_welcome "$run"
    if [[ $run == first ]] || ((pc_theme_far)); then
        welcome_was "$run" $pc_blue ||
            bad "$run.colours" "no screenshot during the welcome showed $pc_blue in its inside; they showed $(colours_seen "$run")"
        judged "$run.colours"
    fi
}

# at_from RUN: the program waits at From:, the first question.
at_from() {
    wait_until 150 at_first_prompt "$1"
    if status_of "$1" >/dev/null || ! settled "$me/$1" 0; then
        bad "$1.start" "not waiting at From: 15 s on: $(state_of "$me/$1")"
        return 1
    fi
}

# From: "ann" and Enter open the To Whom list; Esc must close it, at once where the key
# comes as CSI 27 u. False when the program does not go on to wait at Subject:.
esc_step() {
    local run=$1 before n list_seen=0 held=0
    stable_frame from
    keep from "$run-from"
    before=$(reads "$me/$run")
    typein ann
    press Return
    if ! wait_until 50 settled "$me/$run" $((before + 4)); then
        bad "$run.esc" "after 'ann' and Enter the program did not read 4 bytes and wait for a key in 5 s: $(state_of "$me/$run")"
        return 1
    fi
    if until_frame list 100 differ_at_least from list 40 "${list_area[@]}"; then
        list_seen=1
        keep list "$run-list"
        note "the To Whom list shows"
    else
        bad "$run.esc" "no To Whom list in 10 s: $(shot differ "$dir/frames/from" "$dir/frames/list" "${list_area[@]}") cells of its place changed after Enter"
    fi
    before=$(reads "$me/$run")
    press Escape
    for ((n = 0; n < 150; n++)); do
        settled "$me/$run" $((before + 1)) && break
        if ((protocol && !held)) && waits_with_deadline "$me/$run" && (($(reads "$me/$run") > before)); then
            held=1
            note "the program waits with a deadline after reading the Esc: $(state_of "$me/$run")"
        fi
        sleep 0.1
    done
    n=$(($(reads "$me/$run") - before))
    note "Esc: $n bytes read; $(state_of "$me/$run")"
    if ! settled "$me/$run" $((before + 1)); then
        bad "$run.esc" "after Esc the program did not go on to wait for a key in 15 s: $(state_of "$me/$run")"
        return 1
    fi
    if ((protocol)); then
        ((n == 5)) || bad "$run.esc" "it read $n bytes for Esc, not the 5 of CSI 27 u: the keyboard protocol was not in use"
        ((!held)) || bad "$run.esc" "it waited for more after the Esc, as for a lone ESC byte, though the key came as CSI 27 u"
    fi
    if ((list_seen)); then
        if until_frame subject 100 differ_at_most from subject 0 "${list_area[@]}"; then
            note "the list is gone, its place as before it opened"
        else
            bad "$run.esc" "10 s after Esc $(shot differ "$dir/frames/from" "$dir/frames/subject" "${list_area[@]}") cells where the list was still differ from before it opened"
        fi
    fi
    judged "$run.esc"
    stable_frame subject
    keep subject "$run-subject"
}

# At Subject: Ctrl-Z must stop the program and give the shell the terminal; fg must bring
# the dialog back as it was. False when the program does not wait for a key again.
ctrl_z_step() {
    local run=$1 before p0
    before=$(reads "$me/$run")
    p0=$(prompts)
    press ctrl+z
    if ! wait_until 100 suspended "$run" $((p0 + 1)); then
        bad "$run.ctrl-z" "10 s after Ctrl-Z: $(test -s "$dir/$run/stops" && echo "it stopped" || echo "it did not stop"), $(prompts) prompts ($p0 before); $(state_of "$me/$run")"
        return 1
    fi
    note "stopped ($(tail -n1 "$dir/$run/stops"), $(($(reads "$me/$run") - before)) bytes read for Ctrl-Z; the job got $(tr '\n' ' ' <"$dir/$run/signals")); the shell is at its prompt"
    grep -qx SIGTSTP "$dir/$run/signals" ||
        bad "$run.ctrl-z" "the program stopped, but the shell's job got no SIGTSTP: the whole foreground process group must stop"
    if until_frame suspended 100 differ_at_least subject suspended 1000; then
        keep suspended "$run-suspended"
    else
        bad "$run.ctrl-z" "while it was stopped the terminal still showed the dialog: only $(shot differ "$dir/frames/subject" "$dir/frames/suspended") cells changed"
    fi
    typein fg
    press Return
    if ! wait_until 100 resumed "$run" "$before"; then
        bad "$run.ctrl-z" "after fg the program did not wait for a key again in 10 s: $(state_of "$me/$run")"
        return 1
    fi
    if until_frame resumed 100 differ_at_most subject resumed 2; then
        note "after fg the screen is the dialog as it was"
    else
        bad "$run.ctrl-z" "10 s after fg $(shot differ "$dir/frames/subject" "$dir/frames/resumed") cells differ from the dialog before Ctrl-Z"
    fi
    keep resumed "$run-resumed"
    judged "$run.ctrl-z"
}

first_run() {
    start_run first || return
    colours first
    at_from first && esc_step first && ctrl_z_step first && end_by_ctrl_c first
    [[ -e $dir/first/after ]] || abandon first
}

second_run() {
    start_run second || return
    colours second
    at_from second && end_by_ctrl_c second
    [[ -e $dir/second/after ]] || abandon second
}

# --- the cases of a session

told=0
case_of() { # NAME KEY...: a case whose reasons are those of the checks named
    local k
    begin_case "$me: $1"
    shift
    for k in "$@"; do
        if [[ -n ${why[$k]-} ]]; then
            fail "${why[$k]%; }"
        elif [[ $k != setup && $k != *.start && -z ${made[$k]-} ]]; then
            if [[ -n ${why[setup]-} ]]; then fail "not run: the terminal is not there"; else fail "not reached: the run went astray before it"; fi
        fi
    done
    if ((${#reasons[@]})) && ((!told)); then
        told=1
        fail "what happened in $me:"
        while IFS= read -r l; do fail "$l"; done <"$dir/story"
        fail "  the terminal: $(terminal_state)"
    fi
    end_case
}

report() {
    local via=
    ((protocol)) && via=", which came as a key code that the program turned into SIGINT"
    case_of "starts and runs a shell at 80x25" setup
    case_of "--colours=pc: the welcome window's inside is the PC's blue $pc_blue" first.start first.colours
    case_of "Esc closes the To Whom list$([[ $protocol == 1 ]] && echo " at once (CSI 27 u)")" first.start first.esc
    case_of "Ctrl-Z at Subject: gives the shell the terminal, and fg brings the dialog back as it was" first.start first.ctrl-z
    case_of "Ctrl-C after fg ends it with status 130$via, the terminal's modes as they were" first.start first.ctrl-c
    if ((pc_theme_far)); then
        case_of "default colours: the welcome window's inside is the PC's blue $pc_blue, the theme being far from a PC's" second.start second.colours
    fi
    case_of "Ctrl-C at From: ends it with status 130$via, the terminal's modes as they were" second.start second.ctrl-c
    [[ -s $dir/second/welcome ]] && echo "     ($me shows the welcome's inside with the default colours as $(tail -n1 "$dir/second/welcome" | cut -d' ' -f1), with --colours=pc as $(tail -n1 "$dir/first/welcome" 2>/dev/null | cut -d' ' -f1))"
    [[ -n $keep ]] && cp "$dir/story" "$keep/$me-story.txt"
    echo "$failures" >"$dir/failures"
}

# session NAME: the whole of one terminal's runs and their cases.
session() {
    me=$1 dir=$work/$1 failures=0
    t0=$((${EPOCHREALTIME/./} / 1000))
    mkdir -p "$dir" && : >"$dir/story"
    pc_theme_far=0
    case $me in
    kitty) protocol=1 pc_theme_far=1 ;;
    alacritty) pc_theme_far=1 ;;
    foot) protocol=1 wayland=1 ;;
    esac
    write_shell_files
    shell_cmd=(/bin/bash --noprofile --rcfile "$dir/bashrc" -i)
    if ((wayland)); then start_wayland; else start_x11; fi &&
        if ! wait_until 300 shell_up_or_gone || ! shell_up; then
            bad setup "no shell at its prompt $( terminal_gone && echo "before the terminal went away" || echo "30 s after the terminal was started")"
        elif ! wait_until 100 is_80x25; then
            bad setup "the terminal is $(tty_size) rows and columns, not 25 80"
        else
            note "the shell is at its prompt, on $(cat "$dir/tty"), 25 rows of 80 columns"
            if ((!wayland)); then
                window=$(cat "$dir/window")
                [[ -n $window ]] || window=$(xdotool search --onlyvisible --name . | head -n1)
                xdotool windowfocus --sync "$window" || bad setup "its window $window could not be focused"
            fi
        fi
    if [[ -z ${why[setup]-} ]]; then
        first_run
        second_run
    fi
    report
}

terminal_gone() {
    local p
    p=$(cat "$dir/terminal" 2>/dev/null) && [[ $(stat_fields "$p") != [^Z]* ]]
}
shell_up_or_gone() { shell_up || terminal_gone; }

# NAME: whether the terminal still runs, for the story.
terminal_state() {
    local p s
    p=$(cat "$dir/terminal" 2>/dev/null) || { echo "never started"; return; }
    read -r _ _ s _ 2>/dev/null <"/proc/$p/stat"
    if [[ -n ${s-} && $s != Z ]]; then
        echo "running (pid $p)"
    else
        echo "gone (pid $p); its output: $(tail -c 600 "$dir/terminal.log" | tr '\n' ' ')"
    fi
}

# --- X11: Xvfb, the terminals and their needs -------------------------------------------

need() { # TOOL...: all installed, else the setup fails saying which is not
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null || { bad setup "$t is not installed (scripts/deps installs it)"; return 1; }
    done
}

display_known() { read -r _ 2>/dev/null <"$dir/display"; }   # false until the line is whole

start_x11() {
    local -a cmd=()
    need Xvfb xdotool xwd || return 1
    case $me in
    kitty) need kitty || return 1 ;;
    alacritty) need alacritty || return 1 ;;
    xfce4-terminal) need xfce4-terminal dbus-launch || return 1 ;;
    st) command -v stterm >/dev/null || need st || return 1 ;;
    esac
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    local xvfb=$!
    started $xvfb
    if ! wait_until 100 display_known; then
        bad setup "Xvfb gave no display number in 10 s: $(tr '\n' ' ' <"$dir/xvfb.log")"
        kill "$xvfb"
        return 1
    fi
    DISPLAY=:$(head -n1 "$dir/display")
    export DISPLAY
    note "Xvfb on $DISPLAY"
    xdotool mousemove 1000 750   # off the window until a run moves it

    # What each terminal reads of its own settings: none of the user's.
    local -a envs=(HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache"
        XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/tmp" TMPDIR="$dir/tmp" NO_AT_BRIDGE=1)
    case $me in
    kitty)
        # Mesa's software renderer: Xvfb has no GPU. No blinking cursor, no shell
        # integration, the size in cells.
        envs+=(LIBGL_ALWAYS_SOFTWARE=1)
        cmd=(kitty --config NONE -o shell_integration=disabled -o cursor_blink_interval=0
            -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no
            -o confirm_os_window_close=0 -o allow_remote_control=no "${shell_cmd[@]}")
        ;;
    alacritty)
        envs+=(LIBGL_ALWAYS_SOFTWARE=1)
        : >"$dir/alacritty.yml"
        cmd=(alacritty --config-file "$dir/alacritty.yml" -o window.dimensions.columns=80
            -o window.dimensions.lines=25 -o cursor.style.blinking=Never -e "${shell_cmd[@]}")
        ;;
    xfce4-terminal)
        # It needs a session bus; ours, ended with the rest.
        local bus
        bus=$(env "${envs[@]}" dbus-launch --sh-syntax) || { bad setup "dbus-launch failed: $bus"; return 1; }
        eval "$bus"
        started "$DBUS_SESSION_BUS_PID"
        envs+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
        cmd=(xfce4-terminal --disable-server --hide-menubar --hide-toolbar --hide-scrollbar
            --geometry=80x25+0+0 -x "${shell_cmd[@]}")
        ;;
    st)
        cmd=("$(command -v stterm || command -v st)" -g 80x25+0+0 -f "DejaVu Sans Mono:pixelsize=14" -e "${shell_cmd[@]}")
        ;;
    esac
    note "started: ${cmd[*]}"
    env "${envs[@]}" "${cmd[@]}" >"$dir/terminal.log" 2>&1 &
    echo $! >"$dir/terminal"
    started $!
}

# --- Wayland: a headless sway, foot, wtype and grim -------------------------------------

# sway will not run as root: as root, the run is another user's, veririre-e2e (made here
# when there is none), with a home and a runtime directory of its own.
e2e_user=veririre-e2e
as_user() { (exec_as_user "$@"); }
# The same, in place of the shell that calls it: `exec_as_user ... &` leaves in $! the
# pid of the program itself, for cleanup to end. It starts in $dir, which is that user's:
# the directory we were started in may be one only root can enter, and foot's shell
# would not start there (foot changes to its own working directory before it runs it).
exec_as_user() {
    local -a envs=(HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 ${wl_display:+WAYLAND_DISPLAY=$wl_display})
    cd "$dir" || exit 1
    if (($(id -u) == 0)); then
        exec setpriv --reuid="$e2e_user" --regid="$e2e_user" --init-groups -- env -i "${envs[@]}" "$@"
    else
        exec env -i "${envs[@]}" "$@"
    fi
}

# sway's sockets in its runtime directory: the Wayland display's, for clients; its own, for
# swaymsg.
wayland_socket() {
    local s
    for s in "$dir"/run/wayland-*; do [[ -S $s ]] && basename "$s" && return 0; done
    return 1
}
# Sets rect once sway shows a foot window.
foot_shows() {
    local s
    for s in "$dir"/run/sway-ipc.*.sock; do
        [[ -S $s ]] && rect=$(as_user swaymsg -s "$s" -t get_tree 2>/dev/null | shot foot) && return 0
    done
    return 1
}

start_wayland() {
    need sway foot wtype grim swaymsg || return 1
    if (($(id -u) == 0)); then
        if ! id "$e2e_user" >/dev/null 2>&1 &&
            ! useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$e2e_user"; then
            bad setup "sway will not run as root, and there is no user $e2e_user, nor could one be made"
            return 1
        fi
        chown -R "$e2e_user:" "$dir"
    fi
    mkdir -p "$dir/run" && chmod 700 "$dir/run" && chown --reference="$dir" "$dir/run"
    cat >"$dir/sway.cfg" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1200x900
default_border none
default_floating_border none
for_window [app_id="foot"] floating enable, move position 0 0
EOF
    chmod 644 "$dir/sway.cfg"
    wl_display=
    exec_as_user WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$dir/sway.cfg" >"$dir/sway.log" 2>&1 &
    local sway=$!
    started $sway
    if ! wait_until 100 wayland_socket >/dev/null; then
        bad setup "sway made no Wayland socket in 10 s: $(tail -c 600 "$dir/sway.log" | tr '\n' ' ')"
        kill "$sway"
        return 1
    fi
    wl_display=$(wayland_socket)
    note "sway runs, $wl_display$( (($(id -u) == 0)) && echo ", as $e2e_user")"
    local -a cmd=(foot -c /dev/null --window-size-chars=80x25 "${shell_cmd[@]}")
    note "started: ${cmd[*]}"
    exec_as_user "${cmd[@]}" >"$dir/terminal.log" 2>&1 &
    echo $! >"$dir/terminal"
    started $!
    # A virtual keyboard kept for the whole run: with one there all the time, foot keeps
    # its keyboard between the wtype calls, and no key that one sends is lost.
    exec_as_user wtype -s 3600000 >"$dir/wtype.log" 2>&1 &
    started $!
    if ! wait_until 100 foot_shows; then
        bad setup "sway shows no foot window 10 s after it was started"
        return 1
    fi
    note "foot's window: $rect"
}

# --- all the sessions, side by side -----------------------------------------------------

for t in "${terminals[@]}"; do
    (session "$t") >"$work/$t.report" 2>"$work/$t.errors" &
    session_pid[$t]=$!
done
failures=0
for t in "${terminals[@]}"; do
    wait "${session_pid[$t]}"
    unset "session_pid[$t]"
    cat "$work/$t.report"
    [[ -s $work/$t.errors ]] && sed "s/^/     $t stderr: /" "$work/$t.errors"
    n=$(cat "$work/$t/failures" 2>/dev/null) || n=1
    [[ -s $work/$t/failures ]] || echo "FAIL $t: the session ended before its cases were told"
    failures=$((failures + n))
done

echo "e2e terminals: $failures failing, $((SECONDS - start)) s"
((failures == 0))
