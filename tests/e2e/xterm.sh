#!/usr/bin/env bash
# End-to-end runs of the real binary in real X terminals, xterm and urxvt, under a private
# Xvfb, driven by real key presses and pointer moves and clicks (xdotool, through XTEST).
# Usage: xterm.sh /abs/path/to/veririre
#
# Each terminal holds two whole dialogs, in windows of their own: "motion" moves the
# pointer about while prompts and a list wait and answers everything else with keys;
# "buttons" answers the kinds list with a left click, the read access list with the wheel
# and Enter, and the message list with a right click. The runs are judged by the command
# line a stand-in varn receives, by the exit status and by the terminal as the program
# leaves it, which term.sh (written below) records.
#
# term.sh runs on a pseudo-terminal of its own under relay.py, which passes every byte
# between it and the X terminal on unchanged and records them both ways: in xterm the
# light shade must go out repeated once the start's answers are in, the shade and at
# once CSI n b (xterm repeats only the character right before the repeat); the bytes of
# the first paint (up to the welcome's pause) are noted for each terminal.
#
# We cannot read an X terminal's screen. What tells us that the program has taken what we
# sent is the program itself: /proc/PID/io counts the bytes it has read, and
# /proc/PID/syscall shows it waiting for input with no deadline only while it waits for a
# key (the welcome and the pauses at the end wait with one). So after every action we
# wait until it has read the bytes that action makes and waits again, with nothing more
# coming; only then does the next action go, as a user who watches the screen would send
# it. A click that came sooner would be dropped by the list that opens.
set -u

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: $0 /abs/path/to/veririre" >&2
    exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

for tool in Xvfb xterm urxvt xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL setup: $tool is not installed"; exit 1; }
done

export LC_ALL=C.UTF-8
unset XAUTHORITY
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/veririre-x11.XXXXXX")
xvfb_pid=
declare -A term_pid=()
cleanup() {
    local run p
    for run in "${!term_pid[@]}"; do
        p=$(cat "$work/$run/pid" 2>/dev/null) && kill -KILL "$p" 2>/dev/null
        kill "${term_pid[$run]}" 2>/dev/null
    done
    for run in "${!term_pid[@]}"; do wait "${term_pid[$run]}" 2>/dev/null; done
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start=$SECONDS
failures=0

# wait_until TENTHS COMMAND...
# shellcheck source=tests/e2e/wait.sh
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# --- the X server -----------------------------------------------------------------------

# Room for four windows of 80x25 cells side by side, two by two, with fonts up to 12x20.
screen_w=2048 screen_h=1024
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_known() { read -r _ 2>/dev/null <"$work/display"; }   # false until the line is whole
if ! wait_until 100 display_known; then
    echo "FAIL setup: Xvfb gave no display number in 10 s; its log:"
    sed 's/^/  | /' "$work/xvfb.log"
    exit 1
fi
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
# The pointer waits where no window is (each has a quarter of the screen, and less than
# 1000x500 of it) until a run moves it.
xdotool mousemove 1010 1010

# --- the pieces every run uses ----------------------------------------------------------

# The stand-ins, watching the program, telling the cases.
# shellcheck source=tests/e2e/watch.sh
. "$(dirname "${BASH_SOURCE[0]}")/watch.sh"

# term.sh DIR PROGRAM PATH: runs in the terminal. It keeps the terminal's window id, runs
# PROGRAM in DIR/cwd with PATH, and saves `stty -a` before and after and the exit status.
# Then, raw, it reads what the terminal sends until a "q": the keys and pointer moves the
# script makes there show whether mouse reporting was left on or the cursor keys left in
# their application mode. It is a plain non-interactive bash: an interactive shell would
# put the terminal settings back by itself and hide a program that does not.
cat >"$work/term.sh" <<'EOF'
#!/bin/bash
dir=$1 prog=$2 path=$3
trap : INT
unset VISUAL EDITOR
cd "$dir/cwd" || exit 1
echo "$WINDOWID" >"$dir/window.tmp" && mv "$dir/window.tmp" "$dir/window"
stty -a >"$dir/stty.before"
(
    echo "$BASHPID" >"$dir/pid.tmp" && mv "$dir/pid.tmp" "$dir/pid"
    exec /usr/bin/env PATH="$path" ASAN_OPTIONS=detect_leaks=0 "$prog"
)
status=$?
stty -a >"$dir/stty.after"
stty raw -echo
while read -r -t 0.1 -n 100 _; do :; done   # what came before the end is not ours to judge
echo "$status" >"$dir/status.tmp" && mv "$dir/status.tmp" "$dir/status"
IFS= read -r -d q -t 30 sent
printf '%s' "$sent" >"$dir/after.tmp" && mv "$dir/after.tmp" "$dir/after"
exec sleep 600
EOF

cp "$here/relay.py" "$here/harness.py" "$work/" || { echo "FAIL setup: relay.py and harness.py could not be copied"; exit 1; }

# start_run NAME TERMINAL X Y: a run in a terminal window whose top left corner is X,Y,
# with its own stand-ins on PATH and MSG.TXT in its current directory; what passes
# between the terminal and term.sh is recorded in DIR/io.
start_run() {
    local dir="$work/$1"
    mkdir -p "$dir/bin" "$dir/cwd" "$dir/io"
    : >"$dir/cwd/MSG.TXT"
    write_varn "$dir/bin" "$dir/varn.rec"
    write_editor "$dir/bin" "$dir/edit.rec"
    local -a cmd=(/usr/bin/python3 "$work/relay.py" "$dir/io" /bin/bash "$work/term.sh" "$dir" "$prog" "$dir/bin")
    (
        case $2 in
        xterm) exec xterm -fn fixed -geometry "80x25+$3+$4" -T "$1" -e "${cmd[@]}" ;;
        urxvt) exec urxvt -fn fixed +sb -geometry "80x25+$3+$4" -title "$1" -e "${cmd[@]}" ;;
        esac
    ) >"$dir/terminal.log" 2>&1 &
    term_pid[$1]=$!   # the terminal itself
}

# --- watching the program ---------------------------------------------------------------

# NAME: whether the run's terminal still runs; a terminal that went away takes its shell
# and the program with it, and no step of the run then tells why.
terminal_state() {
    local p=${term_pid[$1]-} st s
    [[ -n $p ]] || { echo "never started"; return; }
    read -r _ _ s _ 2>/dev/null <"/proc/$p/stat"
    if [[ -n ${s-} && $s != Z ]]; then
        echo "running (pid $p)"
        return
    fi
    wait "$p"
    st=$?
    echo "gone (pid $p), status $st$( ((st > 128)) && echo ", SIG$(kill -l $((st - 128)))"); its output: $(tr '\n' ' ' <"$work/$1/terminal.log")"
}

# aborted: the run could not be driven at all; astray: its dialog did not go as planned;
# ended: it did not end by itself and was ended with SIGTERM.
declare -A window=() cell_w=() cell_h=() border_x=() border_y=() log=() aborted=() astray=() ended=()
note() { log[$1]+="  $2"$'\n'; }

# --- acting on a run --------------------------------------------------------------------

# The pixel at the middle of a cell (0-based column and row, as the program counts),
# from the window's size: the cells fill it but for an equal border all round.
measure() { # NAME
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "${window[$1]}")" || return 1
    cell_w[$1]=$((WIDTH / 80)) cell_h[$1]=$((HEIGHT / 25))
    border_x[$1]=$(((WIDTH - 80 * cell_w[$1]) / 2)) border_y[$1]=$(((HEIGHT - 25 * cell_h[$1]) / 2))
    ((WIDTH <= 1000 && HEIGHT <= 500))
}
# to NAME COL ROW: the arguments of xdotool that put the pointer there.
to() {
    echo mousemove --window "${window[$1]}" \
        $((border_x[$1] + $2 * cell_w[$1] + cell_w[$1] / 2)) $((border_y[$1] + $3 * cell_h[$1] + cell_h[$1] / 2))
}

# act NAME WANT XDOTOOL-ARGS...: does it, then waits (3 s at most) until the program has
# read WANT bytes more and is settled. WANT "~N": N bytes are waited for 0.5 s only, for
# what the program need not be told of (a terminal may leave a move or the wheel
# unreported when the program does not ask for it); then it only has to settle.
act() {
    local name=$1 want=$2 before
    shift 2
    before=$(reads "$name")
    [[ -n $before ]] || { note "$name" "'$*': the program is gone"; return 1; }
    xdotool "$@" || { note "$name" "'xdotool $*' failed"; return 1; }
    if [[ $want == "~"* ]]; then
        wait_until 5 settled "$name" $((before + ${want#"~"})) && return 0
        want=0
    fi
    wait_until 30 settled "$name" $((before + want)) && return 0
    note "$name" "after 'xdotool $*' the program did not read $want bytes more and wait for a key again in 3 s ($before before; now $(state_of "$name"))"
    return 1
}

# Bytes a key makes: Return one, the cursor and editing keys three.
key_bytes() {
    local k n=0
    for k in "$@"; do
        if [[ $k == Return ]]; then n=$((n + 1)); else n=$((n + 3)); fi
    done
    echo "$n"
}

# A mouse report is 6 bytes at least, whichever encoding the program asks for.
report_bytes=6

# step NAME VERB ARG: one step of a dialog; false when the program did not take it.
#   move C R       the pointer to the cell at column C, row R
#   left C R       there, then a left click
#   right          a right click where the pointer is
#   wheel down|up  one notch of the wheel where the pointer is
#   type TEXT      the characters of TEXT
#   keys KEY...    X key names (Return, Down, Home, ...)
#   last TEXT      the characters of TEXT, then nothing more to wait for
step() {
    local name=$1 verb=$2 arg=$3 col row
    local -a words
    case $verb in
    move | left)
        read -r col row <<<"$arg"
        read -ra words < <(to "$name" "$col" "$row")
        act "$name" "~$report_bytes" "${words[@]}" || return 1
        [[ $verb == move ]] || act "$name" $((2 * report_bytes)) click 1
        ;;
    right) act "$name" $((2 * report_bytes)) click 3 ;;
    wheel) act "$name" "~$report_bytes" click "$([[ $arg == down ]] && echo 5 || echo 4)" ;;
    type) act "$name" "${#arg}" type "$arg" ;;
    keys) read -ra words <<<"$arg" && act "$name" "$(key_bytes "${words[@]}")" key "${words[@]}" ;;
    last) xdotool type "$arg" ;;
    *) return 1 ;;
    esac
}

# drive NAME STEP...: with the run's window focused, each step "VERB ARGUMENT" in turn. At
# the first one the program does not take, the dialog has gone astray and is left alone:
# the program may still end by itself, and what varn then gets tells what went wrong.
drive() {
    local name=$1 s
    shift
    if ! xdotool windowfocus --sync "${window[$name]}"; then
        note "$name" "its window could not be focused"
        astray[$name]=1
        return 1
    fi
    for s in "$@"; do
        if ! step "$name" "${s%% *}" "$([[ $s == *' '* ]] && echo "${s#* }")"; then
            note "$name" "left at step '$s'"
            astray[$name]=1
            return 1
        fi
        note "$name" "done: $s"
    done
}

# --- the runs ---------------------------------------------------------------------------

status_known() { [[ -s $work/$1/status ]]; }

terminals=(xterm urxvt)
runs=()
x=0
for t in "${terminals[@]}"; do
    start_run "$t-motion" "$t" "$x" 0
    start_run "$t-buttons" "$t" "$x" $((screen_h / 2))
    runs+=("$t-motion" "$t-buttons")
    x=$((x + screen_w / 2))
done

# Every program waits at "From:" once it waits for a key at all: the welcome before it
# waits with a deadline.
window_known() { [[ -s $work/$1/window ]]; }
at_first_prompt() { window_known "$1" && [[ -s $work/$1/pid ]] && settled "$1" 0; }
at_first_prompt_or_ended() { at_first_prompt "$1" || status_known "$1"; }
for run in "${runs[@]}"; do
    if ! wait_until 100 window_known "$run"; then
        note "$run" "its terminal did not start in 10 s: $(tr '\n' ' ' <"$work/$run/terminal.log")"
        aborted[$run]=1
        continue
    fi
    window[$run]=$(<"$work/$run/window")
    if ! measure "$run"; then
        note "$run" "its window is $(xdotool getwindowgeometry "${window[$run]}" 2>&1 | tr '\n' ' '); larger than its place"
        aborted[$run]=1
        continue
    fi
    wait_until 150 at_first_prompt_or_ended "$run"
    if status_known "$run"; then
        note "$run" "the program ended before its first prompt"
        aborted[$run]=1
    elif ! at_first_prompt "$run"; then
        note "$run" "it was not waiting at its first prompt after 15 s: $(state_of "$run")"
        aborted[$run]=1
    fi
done

# The pointer moved over the screen at "From:", over the kinds list and off it, and at
# "Subject:": nothing ends or changes; the rest by keys, the editor for the message.
motion_steps=(
    "move 2 2" "move 77 1" "move 40 12" "move 8 23" "move 70 20" "type mover" "keys Return"
    "move 58 7" "move 58 11" "move 20 20" "keys Down Down Return"
    "move 30 5" "move 60 15" "type Moved" "keys Return"
    "keys Return" "type 7" "keys Return" "keys Return" "last y"
)
motion_command='/F=Mover /T=ALL /S=Moved 0 7 SYSOP.TXT'

# The lists all open at row 6, column 53; the kinds list has Security Level on row 7,
# columns 54-67. The pointer stays there afterwards, over the first item of the two-item
# lists, where the wheel and the right click go. A right click in the message list is
# Esc, which takes a file instead of the editor; the "m" then finds MSG.TXT in the file
# list (it finds nothing in the message list).
button_steps=(
    "type clicker" "keys Return" "left 58 7" "type 20" "keys Return" "type Clicked" "keys Return"
    "wheel down" "keys Return" "type 3" "keys Return" "right" "type m" "keys Return" "last y"
)

for t in "${terminals[@]}"; do
    [[ -z ${aborted[$t-motion]-} ]] && drive "$t-motion" "${motion_steps[@]}"
    [[ -z ${aborted[$t-buttons]-} ]] && drive "$t-buttons" "${button_steps[@]}"
done

# --- the ends of the runs ---------------------------------------------------------------

# After the program: the pointer moved and clicked and the Up key pressed in the window
# must reach the shell as the Up key alone, in its normal mode.
after_known() { [[ -e $work/$1/after ]]; }
for run in "${runs[@]}"; do
    # A dialog that went astray gets long enough for the pauses at the end, and no more.
    if ! wait_until "$([[ -n ${astray[$run]-}${aborted[$run]-} ]] && echo 60 || echo 200)" status_known "$run"; then
        note "$run" "no exit status $([[ -n ${astray[$run]-} ]] && echo "6 s after it went astray" || echo "20 s after the last key"): $(state_of "$run"); ended with SIGTERM"
        ended[$run]=1
        kill -TERM "$(pid_of "$run")" 2>/dev/null
        continue
    fi
    [[ -n ${window[$run]-} ]] || continue
    read -ra first < <(to "$run" 10 10)
    read -ra second < <(to "$run" 20 15)
    xdotool windowfocus --sync "${window[$run]}" && xdotool "${first[@]}" &&
        xdotool "${second[@]}" click 1 && xdotool key Up q
    wait_until 50 after_known "$run" || note "$run" "the shell read no 'q' after the run"
done

# --- the checks -------------------------------------------------------------------------

# The one argument varn got, into $command; false, with the reason given, when it did
# not get exactly one or was not waited for.
varn_command() { # NAME
    local rec="$work/$1/varn.rec"
    command=
    if [[ ! -e $rec ]]; then
        fail "varn was not started"
        return 1
    fi
    local -a lines
    mapfile -t lines <"$rec"
    if [[ ${lines[0]} != 1 || ${#lines[@]} != 3 || ${lines[2]} != finished ]]; then
        fail "varn's record (count, arguments, finished) is $(printf '%q' "$(<"$rec")")"
        return 1
    fi
    command=${lines[1]}
}

# Words of varn's command line: 0 sender, 1 recipient, 2 subject, 3 read access,
# 4 conference, 5 message file.
word_is() { # N WANT WHAT
    local -a w
    read -ra w <<<"$command"
    [[ ${w[$1]-} == "$2" ]] || fail "$3: varn got '$command', expected '$2' as its word $(($1 + 1))"
}

editor_ran() { [[ -e $work/$1/edit.rec ]]; }

# The run's own story, once, under the first of its cases that fails.
declare -A told=()
tell() { # NAME
    [[ -n ${told[$1]-} ]] && return
    told[$1]=1
    fail "what happened in $1:"
    while IFS= read -r l; do fail "$l"; done < <(printf '%s' "${log[$1]-}")
    fail "  exit status: $(cat "$work/$1/status" 2>/dev/null || echo none)"
    fail "  edit.com: $([[ -e $work/$1/edit.rec ]] && echo "ran with $(tr '\n' ' ' <"$work/$1/edit.rec")" || echo "not started")"
    fail "  the terminal: $(terminal_state "$1")"
}
end_run_case() { # NAME
    ((${#reasons[@]})) && tell "$1"
    end_case
}

for t in "${terminals[@]}"; do
    run=$t-motion
    begin_case "$t: pointer moves at From:, over the kinds list and at Subject: end nothing and change nothing"
    if varn_command "$run"; then
        [[ $command == "$motion_command" ]] || fail "varn got '$command', expected '$motion_command'"
    fi
    end_run_case "$run"

    run=$t-buttons
    begin_case "$t: a left click on Security Level in the To Whom list picks it"
    varn_command "$run" && word_is 1 /L=20 "recipient"
    end_run_case "$run"

    begin_case "$t: the wheel moves the READ ACCESS bar: wheel down, then Enter takes Private"
    varn_command "$run" && word_is 3 1 "read access (0 the bar did not move, -1 taken as Esc)"
    end_run_case "$run"

    begin_case "$t: a right click in the Message list is Esc: a file is picked, no editor"
    if varn_command "$run"; then
        word_is 5 MSG.TXT "message file"
        ! editor_ran "$run" || fail "edit.com was started"
    fi
    end_run_case "$run"

    for run in "$t-motion" "$t-buttons"; do
        begin_case "$t: $run ends with status 0 and leaves the terminal as it was"
        dir=$work/$run
        if [[ -n ${ended[$run]-} || ! -s $dir/status ]]; then
            fail "the run did not end by itself"
        else
            [[ $(<"$dir/status") == 0 ]] || fail "exit status $(<"$dir/status")"
            if ! cmp -s "$dir/stty.before" "$dir/stty.after"; then
                fail "stty -a differs after the run:"
                while IFS= read -r l; do fail "  $l"; done < <(diff "$dir/stty.before" "$dir/stty.after")
            fi
            got=$(cat "$dir/after" 2>/dev/null)
            [[ $got == $'\e[A' ]] ||
                fail "a move, a click and Up reached the shell as $(printf '%q' "$got"), expected only \$'\\e[A'"
        fi
        end_run_case "$run"
    done
done

# What passed between each terminal and the program, from relay.py's record: into
# figure[RUN NAME], or why not into figure[RUN error].
declare -A figure=()
read_figures() { # RUN
    local name value lines
    if ! lines=$(/usr/bin/python3 "$work/relay.py" --figures "$work/$1/io" 2>&1); then
        figure[$1 error]="relay.py recorded nothing readable: $(tr '\n' ' ' <<<"$lines")"
        return
    fi
    while read -r name value; do figure[$1 $name]=$value; done <<<"$lines"
}
for run in "${runs[@]}"; do read_figures "$run"; done

# xterm repeats a glyph only when CSI n b comes right after it. The first paint repeats
# where the description has a repeat, before any answer; what is drawn after it (the
# shade back where the welcome was) repeats the shade only if the start found that
# xterm does.
for run in xterm-motion xterm-buttons; do
    begin_case "xterm: $run sends the shade repeated, CSI n b right after it, once the answers are in"
    if [[ -n ${aborted[$run]-} ]]; then
        fail "the run could not be driven"
    elif [[ -n ${figure[$run error]-} ]]; then
        fail "${figure[$run error]}"
    elif ((${figure[$run later_shade_repeats]:-0} == 0)); then
        painted=${figure[$run first_paint]:-0}
        fail "after the first paint ($painted bytes, the shade repeated ${figure[$run first_shade_repeats]-?} times)" \
            "no shade was followed at once by CSI n b, in $((${figure[$run written]:-0} - painted)) bytes"
    fi
    end_run_case "$run"
done

f() { echo "${figure[$run $1]-?}"; }   # NAME: the figure of $run
for run in "${runs[@]}"; do
    [[ -z ${figure[$run error]-} ]] || continue
    echo "NOTE $run: first paint $(f first_paint) bytes written ($(f queries) of them the queries)," \
        "the shade repeated $(f first_shade_repeats) times in it, $(f first_paint_read) bytes of answers;" \
        "$(f written) bytes written (the shade repeated $(f later_shade_repeats) times after the first paint)" \
        "and $(f read) read in all"
done

echo "e2e x11: $failures failing, $((SECONDS - start)) s"
((failures == 0))
