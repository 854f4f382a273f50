#!/usr/bin/env bash
# End-to-end checks of the real binary: it runs in a private tmux server at 80x25, with
# stand-ins for the poster and the editor that record how they were started, and the
# dialog is answered with keys and mouse reports sent through tmux.
# Usage: run.sh /abs/path/to/veririre
#
# Each program run happens in its own tmux session, under a small non-interactive bash
# (pane.sh, written below) that saves `stty -a` before and after, records the exit status
# and keeps the pane alive so that its modes can be read afterwards. That shell has no job
# control on purpose: an interactive shell puts the terminal settings back by itself when
# a job dies of a signal, which would hide a program that leaves them changed. (The run
# that is suspended with Ctrl-Z needs job control; it turns it on for itself alone.)
#
# All sessions start near the beginning and wait at their first question; they are then
# answered one after the other, and their ends (the program pauses 2 + 2 s before it
# starts the poster) are checked last, so that those pauses overlap.
set -u

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: $0 /abs/path/to/veririre" >&2
    exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

export LC_ALL=C.UTF-8   # the light shade is a UTF-8 glyph; tmux, bash and the program must agree
unset TMUX TMUX_PANE    # we may be started from inside someone's tmux
command -v tmux >/dev/null || { echo "FAIL setup: tmux is not installed"; exit 1; }
tput -T tmux-256color longname >/dev/null 2>&1 ||
    { echo "FAIL setup: no terminfo entry for tmux-256color"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/veririre-e2e.XXXXXX")
sock="veririre-e2e-$$-$RANDOM"
export TMUX_TMPDIR=$work   # the server's socket goes with the rest of our files
tm() { tmux -L "$sock" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start=$SECONDS
failures=0
# begin_case, fail, end_case
# shellcheck source=tests/e2e/cases.sh
. "$(dirname "${BASH_SOURCE[0]}")/cases.sh"
fail_with_pane() { # NAME WHY: the reason, then the pane as it is now
    fail "$2; the pane shows:"
    while IFS= read -r l; do fail "  | $l"; done < <(tm capture-pane -p -t "$1")
}

# wait_until TENTHS COMMAND...
# shellcheck source=tests/e2e/wait.sh
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# --- the pieces every run uses -------------------------------------------------------

# A PATH walk has to step over these: a directory that does not exist, a varn that is not
# executable, and a directory called varn.
mkdir -p "$work/decoy-file" "$work/decoy-dir/varn"
printf '#!/bin/sh\nexit 0\n' >"$work/decoy-file/varn"
chmod 644 "$work/decoy-file/varn"
no_varn_path="$work/missing:$work/decoy-file:$work/decoy-dir"

# The program's PATH holds only our directories, so the stand-ins name every tool in full.
sleep_bin=$(command -v sleep)
stty_bin=$(command -v stty)
tmux_bin=$(command -v tmux)

# The terminal modes we read from tmux, and what a fresh pane has: normal screen, no
# mouse reporting of any kind, visible cursor, normal cursor and keypad keys. (tmux 3.3
# knows all these names; one it did not know would read as empty and fail loudly.)
flags_format='alternate_on=#{alternate_on} mouse_any_flag=#{mouse_any_flag} mouse_button_flag=#{mouse_button_flag} mouse_standard_flag=#{mouse_standard_flag} mouse_all_flag=#{mouse_all_flag} mouse_sgr_flag=#{mouse_sgr_flag} mouse_utf8_flag=#{mouse_utf8_flag} cursor_flag=#{cursor_flag} keypad_flag=#{keypad_flag} keypad_cursor_flag=#{keypad_cursor_flag}'
flags_fresh='alternate_on=0 mouse_any_flag=0 mouse_button_flag=0 mouse_standard_flag=0 mouse_all_flag=0 mouse_sgr_flag=0 mouse_utf8_flag=0 cursor_flag=1 keypad_flag=0 keypad_cursor_flag=0'

# The stand-in poster: writes which copy ran, its argument count and each argument one per
# line, shows a line on the terminal, and writes "finished" a little later, so that a
# program which does not wait for it is caught with its record incomplete. HOW "kill-SIG"
# has it die of SIG once its record is complete; "exit-N" has it end with status N then;
# "wait-go" has it wait, without reading its input, until a file "go" is beside the
# record (10 s at most).
write_varn() { # DIR WHO RECORD [HOW]
    local end go
    go=$(dirname "$3")/go
    case ${4-} in
    kill-*) end="echo finished >>'$3'; kill -s ${4#kill-} \$\$" ;;
    exit-*) end="'$sleep_bin' 0.2; echo finished >>'$3'; exit ${4#exit-}" ;;
    wait-go) end="i=0; while [ ! -e '$go' ] && [ \$i -lt 200 ]; do '$sleep_bin' 0.05; i=\$((i + 1)); done
echo finished >>'$3'" ;;
    *) end="'$sleep_bin' 0.2; echo finished >>'$3'" ;;
    esac
    mkdir -p "$1"
    cat >"$1/varn" <<EOF
#!/bin/sh
{ echo '$2'; echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$3'
echo 'varn stand-in ran'
$end
exit 0
EOF
    chmod 755 "$1/varn"
}

# The stand-in editor: writes its directory, argument count and arguments, then the
# terminal as it finds it (stty, and the pane's modes from tmux), and shows a line, which
# the program has to paint over when it takes the screen back.
write_editor() { # DIR RECORD SESSION
    mkdir -p "$1"
    cat >"$1/edit.com" <<EOF
#!/bin/sh
{ pwd; echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$2'
'$stty_bin' -a >'$2.stty' 2>&1
TMUX_TMPDIR='$work' '$tmux_bin' -L '$sock' display -p -t '$3' '$flags_format' >'$2.flags' 2>&1
echo 'edit.com stand-in ran'
exit 0
EOF
    chmod 755 "$1/edit.com"
}

# An editor that leaves the terminal in every mode it can: alternate screen, insert mode,
# the line-drawing set in G0, a scroll region, origin mode, autowrap off, application
# cursor keys and keypad, mouse reporting, bracketed paste off, and colours set.
write_messy_editor() { # DIR RECORD
    mkdir -p "$1"
    cat >"$1/edit.com" <<EOF
#!/bin/sh
{ pwd; echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$2'
printf '\033[?1049h\033[1;31;44mmessy editor ran\033[4h\033(0\033[5;10r\033[?6h\033[?7l\033[?1h\033=\033[?1000h\033[?1006h\033[?2004l'
exit 0
EOF
    chmod 755 "$1/edit.com"
}

cat >"$work/pane.sh" <<'EOF'
#!/bin/bash
# pane.sh DIR MODE PROGRAM PATH [ENV...]: runs PROGRAM in DIR/cwd with PATH and the env(1)
# arguments ENV, stdin and stdout as MODE says.
dir=$1 mode=$2 prog=$3 path=$4
shift 4
trap : INT   # Ctrl-C reaches this shell too; it must live on to record the status
unset VISUAL EDITOR   # without edit.com the program would try these; ours must be the one
ulimit -c 0   # the crash signals leave no cores behind
cd "$dir/cwd" || exit 1
printf 'e2e: starting\n'
stty -a >"$dir/stty.before"
# The inner sh records the program's pid and becomes the program.
run() {
    /usr/bin/env "$@" PATH="$path" ASAN_OPTIONS=detect_leaks=0 \
        /bin/sh -c 'echo $$ >"$0"; exec "$@"' "$dir/pid" "$prog"
}
case $mode in
tty) run "$@"; status=$? ;;
tty-chld-ignored)   # started as by a launcher that ignores SIGCHLD, which exec keeps
    # (after sh, which sets it to its default for itself)
    /usr/bin/env "$@" PATH="$path" ASAN_OPTIONS=detect_leaks=0 /bin/sh -c \
        'echo $$ >"$0"; exec /usr/bin/perl -e '\''$SIG{CHLD} = "IGNORE"; exec @ARGV or die "exec: $!"'\'' "$@"' \
        "$dir/pid" "$prog"; status=$? ;;
stdout-file) run "$@" >"$dir/out" 2>"$dir/err"; status=$? ;;
stdin-null) run "$@" </dev/null 2>"$dir/err"; status=$? ;;
stderr-file) run "$@" 2>"$dir/err"; status=$? ;;
stop-fg)
    # Job control for this run alone: Ctrl-Z stops the program only, and this shell, not
    # being interactive, leaves the terminal settings as the stopped program left them.
    set -m
    run "$@"; status=$?
    if ((status == 128 + 20)); then   # stopped by SIGTSTP
        stty -a >"$dir/stty.stopped"
        printf 'e2e: stopped\n'
        until [ -e "$dir/go-on" ]; do sleep 0.05; done
        fg >/dev/null; status=$?
    fi
    ;;
esac
[ -e "$dir/varn.rec" ] && cp "$dir/varn.rec" "$dir/varn.at-exit"
stty -a >"$dir/stty.after"
# A whole line typed while the program was ending is this shell's to read now.
read -t 0 && IFS= read -r line && printf '%s\n' "$line" >"$dir/typeahead"
echo "$status" >"$dir/status.tmp" && mv "$dir/status.tmp" "$dir/status"
printf 'e2e: finished\n'
exec sleep 600
EOF

# One tmux server for the whole script; every session in it is 80x25.
if ! tm -f /dev/null start-server \; set -g exit-empty off \; set -g escape-time 0 \
    \; set -g default-terminal tmux-256color; then
    echo "FAIL setup: cannot start a tmux server"
    exit 1
fi

# start_session NAME MODE PATH [ENV...]: starts the program in session NAME, in
# $work/NAME/cwd, once the caller has put its stand-ins in place.
start_session() {
    mkdir -p "$work/$1/cwd"
    tm new-session -d -s "$1" -x 80 -y 25 /bin/bash "$work/pane.sh" "$work/$1" "$2" "$prog" "$3" "${@:4}"
}

# start_run NAME MODE VARN [ENV...]: a session with the usual stand-ins. VARN says where
# poster stand-ins are: "path" (after the decoys on PATH), "cwd" (in the current
# directory and on PATH) or "none". The editor stand-in is on PATH always. Each run has
# its own, so a program started by mistake shows up in that run only.
start_run() {
    local dir="$work/$1"
    mkdir -p "$dir/cwd"
    write_editor "$dir/bin" "$dir/edit.rec" "$1"
    [[ $3 != none ]] && write_varn "$dir/bin" path "$dir/varn.rec"
    [[ $3 == cwd ]] && write_varn "$dir/cwd" cwd "$dir/varn.rec"
    start_session "$1" "$2" "$no_varn_path:$dir/bin" "${@:4}"
}

# --- reading the screen ---------------------------------------------------------------

strip_sgr() { perl -pe 's/\e\[[0-9;:]*m//g'; }
screen=()   # the last capture, one element per row (0-based, as the program counts)
grab() { mapfile -t screen < <(tm capture-pane -p -t "$1"); }
shows() { grab "$1"; [[ $(printf '%s\n' "${screen[@]}") == *"$2"* ]]; }
hides() { ! shows "$@"; }
row_is() { grab "$1"; [[ ${screen[$2]-} == "$3" ]]; }

# The pick lists and the file picker all open with their top left corner at row 6,
# column 53, and run to column 68; their bottom row is found on the screen. list_items
# prints, one per line, what each inside row of the list on screen holds, trimmed.
list_top=6 list_left=53 list_right=68
list_bottom() {
    local r
    for ((r = list_top + 1; r < 25; r++)); do
        [[ ${screen[$r]:list_left:1} == └ ]] && { echo "$r"; return 0; }
    done
    return 1
}
trim() { local s=$1; s=${s#"${s%%[! ]*}"}; printf '%s\n' "${s%"${s##*[! ]}"}"; }
list_items() {
    local bottom r
    bottom=$(list_bottom) || return 1
    for ((r = list_top + 1; r < bottom; r++)); do
        trim "${screen[$r]:list_left+1:list_right-list_left-1}"
    done
}

# click NAME BUTTON COL ROW: press and release, 0-based cell as the program counts; the
# xterm SGR report that tmux passes on counts from 1.
click() {
    tm send-keys -t "$1" -l $'\e[<'"$2;$(($3 + 1));$(($4 + 1))M"
    tm send-keys -t "$1" -l $'\e[<'"$2;$(($3 + 1));$(($4 + 1))m"
}

# True when the open list holds ITEMS ("A|B|..."), then only blank rows; else what it
# holds is left in $step_why.
list_is() { # NAME ITEMS
    local got
    grab "$1"
    got=$(list_items) || { step_why="no list on the screen"; return 1; }
    step_why="the list holds ${got//$'\n'/|}"
    [[ $got == "${2//|/$'\n'}" ]]   # blank rows at the end go with the trailing newlines
}

# Clicks ITEM in the open list, on its first character, wherever the list drew it.
click_item() { # NAME ITEM
    local bottom r cell
    grab "$1"
    bottom=$(list_bottom) || return 1
    for ((r = list_top + 1; r < bottom; r++)); do
        cell=${screen[$r]:list_left+1:list_right-list_left-1}
        if [[ $(trim "$cell") == "$2" ]]; then
            cell=${cell%%[! ]*}
            click "$1" 0 $((list_left + 1 + ${#cell})) "$r"
            return 0
        fi
    done
    return 1
}

# --- screens kept and compared ---------------------------------------------------------

# first_difference GOT WANT: true when the two screens differ; the first row that does is
# left in $step_why.
first_difference() {
    local -a got want
    local r n
    mapfile -t got <<<"$1"
    mapfile -t want <<<"$2"
    n=$((${#got[@]} > ${#want[@]} ? ${#got[@]} : ${#want[@]}))
    for ((r = 0; r < n; r++)); do
        [[ ${got[r]-} == "${want[r]-}" ]] && continue
        step_why="row $r is '${got[r]-}', expected '${want[r]-}'"
        step_why=${step_why//$'\e'/\\e}
        return 0
    done
    return 1
}

# snap NAME FILE: keeps the screen, once two captures 0.1 s apart agree, in the run's
# directory as FILE.e (with attributes) and FILE.txt.
snap() {
    local now was i
    now=$(tm capture-pane -p -e -t "$1")
    for ((i = 0; i < 50; i++)); do
        sleep 0.1
        was=$now
        now=$(tm capture-pane -p -e -t "$1")
        [[ $now == "$was" ]] && break
    done
    printf '%s\n' "$now" >"$work/$1/$2.e"
    tm capture-pane -p -t "$1" >"$work/$1/$2.txt"
}
same_as() { ! first_difference "$(tm capture-pane -p -e -t "$1")" "$(<"$work/$1/$2.e")"; }

# centred_as NAME FILE W H: a W x H terminal shows FILE in its middle and nothing around it.
centred_as() {
    local pad want r l
    pad=$(printf '%*s' $((($3 - 80) / 2)) '')
    want=$(for ((r = 0; r < ($4 - 25) / 2; r++)); do echo; done
        while IFS= read -r l; do printf '%s\n' "$pad$l"; done <"$work/$1/$2.txt")
    ! first_difference "$(tm capture-pane -p -t "$1")" "$want"
}

# restored NAME FILE LABEL VALUE: the screen is FILE again, with VALUE in the field after
# "LABEL ".
restored() {
    local -a want
    local r pre
    mapfile -t want <"$work/$1/$2.txt"
    for r in "${!want[@]}"; do
        [[ ${want[r]} == *"$3 "* ]] || continue
        pre=${want[r]%%"$3 "*}"$3 "
        want[r]=$pre$4${want[r]:${#pre}+${#4}}
        break
    done
    ! first_difference "$(tm capture-pane -p -t "$1")" "$(printf '%s\n' "${want[@]}")"
}

# notice_for NAME W H: the terminal, too small at W x H, shows the one-line notice alone.
notice_for() {
    local rows
    rows=$(tm capture-pane -p -t "$1" | grep -v '^ *$')
    step_why="the screen holds: ${rows//$'\n'/ | }"
    [[ $(trim "$rows") == "Please make the terminal at least 80x24 (it is ${2}x${3} now)." ]]
}

# The run in NAME as session NAME-view (a tmux client on a UTF-8 terminal attached to it)
# draws it: OTHER's FILE with double lines single and the shades one, as the terminal's
# line-drawing set has them.
viewed_as() { # NAME OTHER FILE
    first_difference "$(tm capture-pane -p -t "$1-view")" \
        "$(perl -CS -Mutf8 -pe 'tr/░▓═║╔╗╚╝/▒▒─│┌┐└┘/' <"$work/$2/$3.txt")" || return 0
    step_why="$1-view: $step_why"
    return 1
}

given_back() {
    local flags
    flags=$(tm display -p -t "$1" "$flags_format")
    step_why="terminal modes $flags"
    [[ $flags == "$flags_fresh" ]]
}
resize() { tm resize-window -t "$1" -x "$2" -y "$3"; }
touch_file() { : >"$work/$1/$2"; }

# --- answering the dialog -------------------------------------------------------------

# drive NAME STEP...: each step is "VERB ARGUMENT":
#   wait TEXT        until TEXT is on the screen (10 s at most)
#   row N TEXT       until row N is exactly TEXT
#   absent TEXT      TEXT is not on the screen now
#   gone TEXT        until TEXT has left the screen
#   type TEXT        the characters of TEXT
#   keys KEY...      tmux key names (Enter, Down, Escape, ...)
#   click ITEM       a left click on ITEM in the open list, once it is drawn
#   left C R / right C R   a click of that button on the cell at column C, row R
#   list A|B|...     until the open list holds exactly these items, top to bottom, then
#                    blank rows
#   do FN ARG...     FN NAME ARG..., once
#   until FN ARG...  until FN NAME ARG... is true (10 s at most); FN may say why not in
#                    $step_why
# At the first step that fails, the reason and the pane as it is then are kept for the
# case that checks the run, and the program is killed; the other runs go on.
declare -A drive_notes=() drive_screen=()
step_why=
step() { # NAME VERB ARG
    local name=$1 verb=$2 arg=$3 col row
    local -a words
    case $verb in
    wait) wait_until 100 shows "$name" "$arg" ;;
    gone) wait_until 100 hides "$name" "$arg" ;;
    row) wait_until 100 row_is "$name" "${arg%% *}" "${arg#* }" ;;
    absent) ! shows "$name" "$arg" ;;
    type) tm send-keys -t "$name" -l "$arg" ;;
    keys) read -ra words <<<"$arg" && tm send-keys -t "$name" "${words[@]}" ;;
    click) wait_until 100 click_item "$name" "$arg" ;;
    left) read -r col row <<<"$arg" && click "$name" 0 "$col" "$row" ;;
    right) read -r col row <<<"$arg" && click "$name" 2 "$col" "$row" ;;
    list) wait_until 100 list_is "$name" "$arg" ;;
    do) read -ra words <<<"$arg" && "${words[0]}" "$name" "${words[@]:1}" ;;
    until) read -ra words <<<"$arg" && wait_until 100 "${words[0]}" "$name" "${words[@]:1}" ;;
    *) return 1 ;;
    esac
}
drive() { # NAME STEP...
    local name=$1 s verb arg
    shift
    for s in "$@"; do
        verb=${s%% *} arg=${s#* }
        [[ $s == *' '* ]] || arg=
        step_why=
        if ! step "$name" "$verb" "$arg"; then
            drive_notes[$name]="step '$s' failed${step_why:+ ($step_why)}"
            drive_screen[$name]=$(tm capture-pane -p -t "$name")
            [[ -s $work/$name/pid ]] && kill -KILL "$(<"$work/$name/pid")" 2>/dev/null
            return 1
        fi
    done
}

# The steps from the start of a run to the kinds list, with SENDER typed, into $to_kinds.
to_kinds=()
steps_to_kinds() { to_kinds=("wait From:" "type $1" "keys Enter" "wait  To Whom: "); }

# The steps from the kinds list to the end of the dialog, into $from_kinds: the bar moved
# by KIND-KEYS ("-": not moved; commas between keys), the recipient TYPED ("-": none is
# asked), the subject Sub, access Public, conference 1, the message created, and ANSWER,
# a key name or the characters to type.
from_kinds=()
steps_from_kinds() { # KIND-KEYS TYPED ANSWER
    from_kinds=()
    [[ $1 != - ]] && from_kinds+=("keys ${1//,/ }")
    from_kinds+=("keys Enter" "gone  To Whom: ")
    [[ $2 != - ]] && from_kinds+=("type $2" "keys Enter")
    from_kinds+=("wait Subject:" "type Sub" "keys Enter" "wait READ ACCESS" "keys Enter"
        "wait Conference #:" "type 1" "keys Enter" "wait  Message " "keys Enter"
        "wait Send Message (Y/n):")
    if [[ $3 == [A-Z]*[a-z] ]]; then from_kinds+=("keys $3"); else from_kinds+=("type $3"); fi
}

# --- the checks at the end of a run ---------------------------------------------------

status_file_exists() { [[ -s $work/$1/status ]]; }
# The terminal may echo a ^C in front of it.
pane_says_finished() { tm capture-pane -p -t "$1" | grep -q 'e2e: finished$'; }

# check_stty NAME FILE WHEN: stty -a as saved in FILE is as it was before the run.
check_stty() {
    local dir="$work/$1"
    if ! cmp -s "$dir/stty.before" "$dir/stty.$2"; then
        fail "stty -a differs $3:"
        while IFS= read -r l; do fail "  $l"; done < <(diff "$dir/stty.before" "$dir/stty.$2" 2>&1)
    fi
}

# Waits for the run in session NAME to end and checks what every run must leave behind:
# the exit status, the terminal settings and modes as they were. Then the poster: VARN
# is "none" for not started, else the copy that must have run with COMMAND as its one
# argument. A run whose dialog could not be answered reports that instead.
check_run() { # NAME EXPECTED-STATUS VARN [COMMAND]
    local name=$1 want=$2 varn=$3 dir="$work/$1" got flags
    if [[ -n ${drive_notes[$name]-} ]]; then
        fail "${drive_notes[$name]}; the pane shows:"
        while IFS= read -r l; do fail "  | $l"; done <<<"${drive_screen[$name]}"
        return 1
    fi
    if ! wait_until 200 status_file_exists "$name"; then
        fail_with_pane "$name" "no exit status after 20 s"
        return 1
    fi
    # Whatever the program wrote is in tmux's hands once the shell's line after it shows.
    wait_until 100 pane_says_finished "$name" || fail "the pane never showed the shell's last line"
    got=$(<"$dir/status")
    [[ $got == "$want" ]] || fail "exit status $got, expected $want"
    check_stty "$name" after "after the run"
    flags=$(tm display -p -t "$name" "$flags_format")
    [[ $flags == "$flags_fresh" ]] || fail "terminal modes after the run: $flags; expected $flags_fresh"
    if [[ $varn == none ]]; then
        [[ ! -e $dir/varn.rec ]] || fail "varn was started: $(printf '%q' "$(<"$dir/varn.rec")")"
    elif [[ ! -e $dir/varn.rec ]]; then
        fail "varn ($varn copy) was not started"
    else
        local expect
        expect=$(printf '%s\n' "$varn" 1 "$4" finished)
        got=$(cat "$dir/varn.at-exit" 2>/dev/null)
        if [[ $got != "$expect" ]]; then
            fail "varn record at the program's exit $(printf '%q' "$got"), expected $(printf '%q' "$expect")"
            [[ $got == *finished ]] || fail "(varn had not finished when the program ended: not waited for?)"
        fi
    fi
    return 0   # the run ended; what else the case checks makes sense
}

# one_error_line ERRFILE OUTFILE-OR-EMPTY: the refusal is one line on stderr, nothing on stdout.
one_error_line() {
    local lines
    lines=$(wc -l <"$1")
    if [[ $lines != 1 || $(tail -c1 "$1" | od -An -tx1) != *0a* ]]; then
        fail "stderr is not exactly one line: $(printf '%q' "$(<"$1")")"
    fi
    [[ -z ${2:-} || ! -s $2 ]] || fail "stdout is not empty: $(printf '%q' "$(head -c 200 "$2")")"
}

# After a run that got past the dialog: the program cleared the terminal's own screen with
# the cursor top-left, so the first row is what came after it (the poster's line, the
# thank-you line, or the shell's), and nothing of the background is left.
check_screen_handed_over() { # NAME FIRST-ROW
    grab "$1"
    [[ ${screen[0]-} == "$2" ]] || fail "first row after the run is '${screen[0]-}', expected '$2'"
    [[ ${screen[*]} != *░* ]] || fail "the light shade is still on the screen after the run"
}

# The editor: started once, with "SYSOP.TXT" alone (the file the poster's line names, as
# it spells it), in the program's directory, on a terminal in the state the program was
# given it.
check_editor() { # NAME
    local dir="$work/$1" got
    if [[ ! -e $dir/edit.rec ]]; then
        fail "edit.com was not started"
        return
    fi
    got=$(<"$dir/edit.rec")
    [[ $got == "$(printf '%s\n' "$dir/cwd" 1 SYSOP.TXT)" ]] ||
        fail "edit.com record (directory, count, arguments) $(printf '%q' "$got")"
    cmp -s "$dir/stty.before" "$dir/edit.rec.stty" || fail "stty -a while edit.com ran differs from before the run"
    got=$(<"$dir/edit.rec.flags")
    [[ $got == "$flags_fresh" ]] || fail "terminal modes while edit.com ran: $got; expected $flags_fresh"
}
check_no_editor() { [[ ! -e $work/$1/edit.rec ]] || fail "edit.com was started"; }

# After a run that found no poster to start: the program cleared the terminal's screen,
# then said so in one line on stderr, naming the current directory and PATH (the PATH it
# was given); the shell's last line follows it. Rows that line wrapped over are joined.
check_said_no_poster() { # NAME PATH
    local -a lines
    local want
    mapfile -t lines < <(tm capture-pane -p -J -t "$1" | sed 's/ *$//')
    want="veririre: cannot start varn: no varn, varn.COM or varn.EXE that could be run was found in the current directory ($work/$1/cwd) or along PATH ($2); nothing was posted"
    [[ ${lines[0]-} == "$want" ]] || fail "first line after the run is '${lines[0]-}', expected '$want'"
    [[ ${lines[1]-} == 'e2e: finished' ]] || fail "second line after the run is '${lines[1]-}', expected the shell's 'e2e: finished'"
    [[ ${lines[*]} != *░* ]] || fail "the light shade is still on the screen after the run"
}

# --- start-up -------------------------------------------------------------------------

# The welcome window: rows 3-18, columns 20-60; its shadow two columns to the right and one
# row down. welcome_shows is true when a capture with attributes (left in $colour_capture)
# shows the welcome; the modes read just before it are in $modes_showing.
welcome_row=7 welcome_text='***  WELCOME  ***'
colour_capture=
modes_showing=
welcome_shows() {
    shows "$1" "$welcome_text" || return 1
    modes_showing=$(tm display -p -t "$1" '#{alternate_on} #{mouse_any_flag}')
    colour_capture=$(tm capture-pane -p -e -t "$1")
    mapfile -t screen < <(strip_sgr <<<"$colour_capture")
    [[ ${screen[$welcome_row]} == *"$welcome_text"* ]]
}

# Reads a capture with attributes; prints "ok" when every cell outside the welcome window
# and its shadow is a light shade in light cyan on light grey, not reversed, and the
# shadow keeps the shade in dark grey on black; else the first cell
# that is not. tmux never answers for the palette of the terminal outside it, so the
# colours are the PC's own, by index in 256: light cyan 55FFFFh is 87, light grey AAAAAAh
# 248, dark grey 555555h 240 and black 16. tmux sends an attribute only where it
# changes, so the state runs on across rows.
judge_welcome_colours() {
    perl -CS -e '
        my ($fg, $bg, $rev) = ("default", "default", 0);
        my ($row, $bad) = (-1, "");
        sub window { my ($r, $c) = @_; $r >= 3 && $r <= 18 && $c >= 20 && $c <= 60 }
        sub shadow {
            my ($r, $c) = @_;
            ($r >= 4 && $r <= 18 && $c >= 61 && $c <= 62) || ($r == 19 && $c >= 22 && $c <= 62)
        }
        while (my $line = <STDIN>) {
            chomp $line;
            $row++;
            my $col = -1;
            while ($line =~ /\G(?:\e\[([0-9;:]*)m|(.))/gs) {
                if (defined $1) {
                    my @p = split /[;:]/, ($1 eq "" ? "0" : $1);
                    while (@p) {
                        my $p = shift @p;
                        $p = 0 if $p eq "";
                        if ($p == 0) { ($fg, $bg, $rev) = ("default", "default", 0) }
                        elsif ($p == 7) { $rev = 1 }
                        elsif ($p == 27) { $rev = 0 }
                        elsif (($p >= 30 && $p <= 37) || ($p >= 90 && $p <= 97)) { $fg = $p }
                        elsif ($p == 39) { $fg = "default" }
                        elsif (($p >= 40 && $p <= 47) || ($p >= 100 && $p <= 107)) { $bg = $p }
                        elsif ($p == 49) { $bg = "default" }
                        elsif ($p == 38 || $p == 48) {
                            my $m = shift(@p) // "";
                            my @v = $m == 5 ? (shift(@p) // "") : $m == 2 ? splice(@p, 0, 3) : ();
                            my $c = join(";", $p, $m, @v);
                            if ($p == 38) { $fg = $c } else { $bg = $c }
                        }
                    }
                    next;
                }
                $col++;
                next if window($row, $col);
                my ($wfg, $wbg) = shadow($row, $col) ? ("38;5;240", "48;5;16") : ("38;5;87", "48;5;248");
                $bad ||= "row $row col $col: \"$2\" fg $fg, bg $bg" . ($rev ? ", reversed" : "")
                    . "; expected \"\x{2591}\" $wfg on $wbg"
                    if $2 ne "\x{2591}" || $fg ne $wfg || $bg ne $wbg || $rev;
            }
            $bad ||= "row $row has " . ($col + 1) . " cells" if $col != 79;
        }
        $bad ||= "the screen has " . ($row + 1) . " rows" if $row != 24;
        print $bad eq "" ? "ok\n" : "$bad\n";'
}

# The welcome window's frame and text as the last capture shows them: a double border on
# its rectangle and the title centred on its row, the lines after it below.
check_welcome_window() {
    local r inside bar
    bar=$(printf '═%.0s' {1..39})
    [[ ${screen[3]:20:41} == "╔${bar}╗" ]] || fail "top border: '${screen[3]:20:41}'"
    [[ ${screen[18]:20:41} == "╚${bar}╝" ]] || fail "bottom border: '${screen[18]:20:41}'"
    for ((r = 4; r <= 17; r++)); do
        [[ ${screen[$r]:20:1}${screen[$r]:60:1} == ║║ ]] || fail "row $r has no side borders: '${screen[$r]:20:41}'"
    done
    inside=${screen[$welcome_row]:21:39}
    [[ $(trim "$inside") == "$welcome_text" && ${inside%%[! ]*} == "${inside##*[! ]}" ]] ||
        fail "row $welcome_row is not the title centred: '$inside'"
    for r in "8 to" "9 VERIRire" "10 VARN's graphical front end"; do
        [[ $(trim "${screen[${r%% *}]:21:39}") == "${r#* }" ]] || fail "row ${r%% *}: '${screen[${r%% *}]:21:39}'"
    done
}

start_run example tty path

begin_case "start-up: the welcome window on 25 rows of light shades, the PC's light cyan on light grey"
if wait_until 100 welcome_shows example; then
    verdict=$(judge_welcome_colours <<<"$colour_capture")
    [[ $verdict == ok ]] || fail "colours: $verdict"
    check_welcome_window
    [[ $modes_showing == "1 1" ]] ||
        fail "while it shows: alternate_on mouse_any_flag are '$modes_showing', expected '1 1'"
else
    fail_with_pane example "the welcome window never showed"
fi
end_case

# --- every other session --------------------------------------------------------------

# Signals, and Ctrl-C, end the program with 128+n and the terminal given back, both while
# it sleeps under the welcome window and while a pick list waits for a key; so do the
# signals of a crash.
signal_cases=(
    # name      how       status
    "sigterm    kill-TERM 143"
    "sighup     kill-HUP  129"
    "sigint     kill-INT  130"
    "ctrl-c     key-C-c   130"
    "sigsegv    kill-SEGV 139"
    "sigabrt    kill-ABRT 134"
)
send_signal() { # NAME HOW
    case $2 in
    kill-*) kill -s "${2#kill-}" "$(<"$work/$1/pid")" ;;
    key-*) tm send-keys -t "$1" "${2#key-}" ;;
    esac
}
# The welcome window shows for 2 s only: each of these is signalled as soon as it shows,
# before the other sessions are started.
for row in "${signal_cases[@]}"; do
    read -r name how want <<<"$row"
    start_run "welcome-$name" tty path
    drive "welcome-$name" "wait $welcome_text" && send_signal "welcome-$name" "$how"
done
for row in "${signal_cases[@]}"; do
    read -r name how want <<<"$row"
    start_run "list-$name" tty path
done

# The file list run: *.TXT in any case and the subdirectories, one list in byte order.
mkdir -p "$work/file-list/cwd/texts" "$work/file-list/cwd/Adir"
touch "$work/file-list/cwd/"{VIP.TXT,lower.txt,Mixed.Txt,skip.doc} "$work/file-list/cwd/texts/NOTE.TXT"
start_run file-list tty path
# Picked files away from the current directory: the list file in the parent's other
# directory, the message file in a subdirectory.
mkdir -p "$work/paths/cwd/my_texts" "$work/paths/DATA"
touch "$work/paths/cwd/my_texts/NOTE.TXT" "$work/paths/DATA/LIST.TXT"
start_run paths tty path
mkdir -p "$work/mouse/cwd"
touch "$work/mouse/cwd/MSG.TXT"
start_run mouse tty path

# Whole runs through each kind of recipient and each answer to "Send Message (Y/n)",
# with the poster on PATH, in the current directory, or nowhere. Each row: the session,
# where varn is, the keys that move the kinds list's bar from Specific User ("-": none),
# the recipient typed ("-": none asked), the answer, and the command line varn gets
# ("-" where it must not start). The sender is "ann lee", the subject Sub, access
# Public, conference 1, the message created.
dialog_cases=(
    # name        varn  kind-keys              typed  answer  command
    "level        path  Up                     20     Y       /F=Ann_Lee /L=20 /S=Sub 0 1 SYSOP.TXT"
    "new-user     path  Down                   -      Enter   /F=Ann_Lee /T=@NEW /S=Sub 0 1 SYSOP.TXT"
    "all-users    cwd   Down,Down              -      Escape  /F=Ann_Lee /T=ALL /S=Sub 0 1 SYSOP.TXT"
    "caller       path  Down,Down,Down,Down    -      Y       /F=Ann_Lee /T=@USER /S=Sub 0 1 SYSOP.TXT"
    "no-varn      none  -                      bob    y       -"
    "answer-n     path  -                      bob    n       -"
    "answer-N     path  -                      bob    N       -"
)
for row in "${dialog_cases[@]}"; do
    read -r name varn _ <<<"$row"
    start_run "$name" tty "$varn"
done
start_run no-tty-out stdout-file path
start_run no-tty-in stdin-null path

# Ctrl-Z, then fg, under a shell with job control; and resizes; both while "From:" waits.
start_run ctrl-z stop-fg path
start_run resize tty path

# The editor leaves the terminal in a mess: the screen afterwards is the one a tidy editor
# leaves, cell for cell, and the modes are ours. And the last question answered while the
# terminal is too small: nothing happens until the screen shows again.
start_run tidy tty path
mkdir -p "$work/messy/cwd" && write_varn "$work/messy/bin" path "$work/messy/varn.rec" &&
    write_messy_editor "$work/messy/bin" "$work/messy/edit.rec" && start_session messy tty "$no_varn_path:$work/messy/bin"
start_run small-answer tty path
start_run paste tty path

# TERM as the program finds it: none, or a name without a description, falls back to
# xterm-256color, which tmux can show; a terminal that cannot move the cursor is refused.
term_cases=(
    # name          outcome  env(1) arguments
    "term-unset     works    -u TERM"
    "term-unknown   works    TERM=some-unknown-name"
    "term-dumb      refused  TERM=dumb"
)
for row in "${term_cases[@]}"; do
    read -r name outcome env_args <<<"$row"
    read -ra env_args <<<"$env_args"
    start_run "$name" "$([[ $outcome == works ]] && echo tty || echo stderr-file)" path "${env_args[@]}"
done

# A locale that is not UTF-8: the run shows what a UTF-8 one does, through the terminal's
# line-drawing set. In tmux-256color that set is reached by shifting; a capture shows the
# letters that stand for the glyphs, so locale-c is read through locale-c-view, a tmux
# client on a UTF-8 terminal, which draws the set's cells as the glyphs and the rest as
# it is. The bytes the program sends are kept in raw.
start_run locale-utf8 tty path
start_run locale-c tty path LC_ALL=C
tm pipe-pane -t locale-c "cat >'$work/locale-c/raw'"
tm set -t locale-c status off   # the client gives the pane all its 25 rows
tm new-session -d -s locale-c-view -x 80 -y 25 /usr/bin/env -u TMUX TMUX_TMPDIR="$work" \
    LC_ALL=C.UTF-8 TERM=xterm-256color "$tmux_bin" -u -L "$sock" attach -r -t locale-c

# Finding the programs it starts, and how they end. Each run answers the dialog to the
# end with the message created; the program ends with the poster's status (128 + n for a
# signal), or with 127 and a line on stderr when none could start.
start_cases=(
    # name          how        status  what holds
    "varn-not-exec  not-exec   127     the only varn, in the current directory, is not executable: not started"
    "varn-dir       dir        127     the only varn, in the current directory, is a directory: not started"
    "varn-killed    kill-KILL  137     varn dies of SIGKILL"
    "varn-segv      kill-SEGV  139     varn dies of SIGSEGV"
    "varn-exit-3    exit-3     3       varn ends with status 3"
    "chld-ignored   exit-7     7       started with SIGCHLD ignored, varn ends with status 7: that status still"
    "varn-no-read   wait-go    0       varn ends without reading; a line typed meanwhile is the shell's"
    "no-editor      no-editor  0       no edit.com, VISUAL, EDITOR, editor or vi: a notice says so, the dialog goes on"
    "relative-path  relative   0       PATH :missing::bin: finds varn and edit.com in ./bin"
)
start_command='/F=Ann_Lee /T=Bob /S=Sub 0 1 SYSOP.TXT'
for row in "${start_cases[@]}"; do
    read -r name how _ <<<"$row"
    dir=$work/$name path=$no_varn_path:$work/$name/bin
    mkdir -p "$dir/cwd"
    case $how in
    not-exec) write_varn "$dir/cwd" cwd "$dir/varn.rec" && chmod 644 "$dir/cwd/varn" ;;
    dir) mkdir "$dir/cwd/varn" ;;
    relative) path=:missing::bin: && write_varn "$dir/cwd/bin" path "$dir/varn.rec" ;;
    *) write_varn "$dir/bin" path "$dir/varn.rec" "$how" ;;
    esac
    case $how in
    no-editor) ;;
    relative) write_editor "$dir/cwd/bin" "$dir/edit.rec" "$name" ;;
    *) write_editor "$dir/bin" "$dir/edit.rec" "$name" ;;
    esac
    mode=tty
    [[ $name == chld-ignored ]] && mode=tty-chld-ignored
    start_session "$name" "$mode" "$path"
done

# --- the dialog -------------------------------------------------------------------------

# The example run: the bar starts on Specific User, the editor runs and the screen is
# painted again after it, and the command line is shown before the farewell.
example_command='/F=Board_Sysop /T=New_Member /S=Hello 0 2 SYSOP.TXT'
drive example \
    "wait From:" "type board sysop" "keys Enter" \
    "wait  To Whom: " "keys Enter" \
    "wait To Username:" "type new member" "keys Enter" \
    "wait Subject:" "type Hello" "keys Enter" \
    "wait READ ACCESS" "keys Enter" \
    "wait Conference #:" "type 2" "keys Enter" \
    "wait  Message " "keys Enter" \
    "wait Send Message (Y/n):" "absent edit.com stand-in ran" \
    "wait From: Board_Sysop" "wait To Username: New_Member" "wait Subject: Hello" \
    "wait Read Access: Public" "wait Conference #: 2" \
    "type y" \
    "row 21 ░║ Command Line:$(printf '%62s' '')║░" \
    "row 22 ░║$(printf '%-76s' " >> VARN $example_command")║░" \
    "wait -= Thanks for using VARN & VERIRIRE =-"

# The file picker twice: for the list of recipients, then, one directory down, for the
# message. The bar is taken home before it is moved.
steps_to_kinds "list owner"
drive file-list "${to_kinds[@]}" \
    "keys Down Down Down Down Down Enter" \
    "wait Mixed.Txt" "list ../|./|Adir/|Mixed.Txt|VIP.TXT|lower.txt|texts/" \
    "keys Home Down Down Down Down Enter" \
    "wait To: File List -> VIP.TXT" \
    "wait Subject:" "type Members" "keys Enter" \
    "wait READ ACCESS" "keys Down Enter" \
    "wait Conference #:" "type 3" "keys Enter" \
    "wait  Message " "keys Down Enter" \
    "wait Mixed.Txt" "keys Home Down Down Down Down Down Down Enter" \
    "wait NOTE.TXT" "list ../|./|NOTE.TXT" "keys Home Down Down Enter" \
    "wait Send Message (Y/n):" "type y"

# The pickers again, up a level and over, then down a level; the confirmation shows the
# paths as the poster gets them.
paths_command='/F=Path_User /B=../DATA/LIST.TXT /S=Paths 0 1 my_texts/NOTE.TXT'
steps_to_kinds "path user"
drive paths "${to_kinds[@]}" \
    "keys Down Down Down Down Down Enter" \
    "wait my_texts/" "list ../|./|my_texts/" "keys Home Enter" \
    "wait DATA/" "list ../|./|DATA/|bin/|cwd/" "keys Home Down Down Enter" \
    "wait LIST.TXT" "list ../|./|LIST.TXT" "keys Home Down Down Enter" \
    "wait To: File List -> ../DATA/LIST.TXT" \
    "wait Subject:" "type Paths" "keys Enter" \
    "wait READ ACCESS" "keys Enter" \
    "wait Conference #:" "type 1" "keys Enter" \
    "wait  Message " "keys Down Enter" \
    "wait my_texts/" "list ../|./|my_texts/" "keys Home Down Down Enter" \
    "wait NOTE.TXT" "list ../|./|NOTE.TXT" "keys Home Down Down Enter" \
    "wait Send Message (Y/n):" "type y" \
    "row 22 ░║$(printf '%-76s' " >> VARN $paths_command")║░"

# The mouse: a left click away from any list ends a typed line, one on an item takes it,
# a right click is Esc, which at the last question means Yes. A click that comes in
# before the program asks for the next key is dropped, as a user who clicks once the
# typed text shows never sees; so each click waits for that.
drive mouse \
    "wait From:" "type mouse user" "wait From: Mouse_User" "left 4 4" \
    "wait  To Whom: " "click User Number" \
    "wait User Number:" "type 42" "wait User Number: 42" "left 4 4" \
    "wait Subject:" "type Mice" "keys Enter" \
    "wait READ ACCESS" "click Private" \
    "wait Conference #:" "type 12" "wait Conference #: 12" "left 4 4" \
    "wait  Message " "click Picklist" \
    "wait MSG.TXT" "click MSG.TXT" \
    "wait Send Message (Y/n):" "right 4 4"

for row in "${dialog_cases[@]}"; do
    read -r name varn kind typed answer _ <<<"$row"
    steps_to_kinds "ann lee"
    steps_from_kinds "$kind" "$typed" "$answer"
    drive "$name" "${to_kinds[@]}" "${from_kinds[@]}"
done

for row in "${signal_cases[@]}"; do
    read -r name how want <<<"$row"
    steps_to_kinds "sig"
    drive "list-$name" "${to_kinds[@]}" && send_signal "list-$name" "$how"
done

# The sender typed, then Ctrl-Z: the terminal is as before while the program is stopped;
# after fg the screen is as it was and typing goes on.
steps_from_kinds - bob y
drive ctrl-z "wait From:" "type suspended" "wait From: Suspended" "do snap before-stop" \
    "keys C-z" "wait e2e: stopped" "until given_back" "do touch_file go-on" \
    "until same_as before-stop" "type  user" "wait From: Suspended_User" "keys Enter" \
    "wait  To Whom: " "${from_kinds[@]}"

# Larger: the screen centred. Smaller than 80x24, either way: the notice alone, and keys
# typed then still count. 80x25 again: the screen as it was, with those keys in it.
drive resize "wait From:" "type big" "wait From: Big" "do snap at-80x25" \
    "do resize 100 31" "until centred_as at-80x25 100 31" \
    "do resize 79 31" "until notice_for 79 31" "type  sm" \
    "do resize 80 23" "until notice_for 80 23" "type all" \
    "do resize 80 25" "until restored at-80x25 From: Big_Small" "keys Enter" \
    "wait  To Whom: " "${from_kinds[@]}"

# same_as_other NAME OTHER FILE: NAME's screen is OTHER's FILE, attributes and all.
same_as_other() { ! first_difference "$(tm capture-pane -p -e -t "$1")" "$(<"$work/$2/$3.e")"; }
# The modes the frame writer relies on, as tmux has them.
writer_modes() { tm display -p -t "$1" '#{insert_flag} #{origin_flag} #{wrap_flag} #{keypad_flag} #{keypad_cursor_flag} #{alternate_on} #{mouse_sgr_flag}'; }
modes_ours() { step_why=$(writer_modes "$1"); [[ $step_why == "0 0 1 0 0 1 1" ]]; }
varn_ran() { [[ -e $work/$1/varn.rec ]]; }
pause_for() { sleep "$2"; }
no_varn_yet() { step_why="varn started while the notice showed"; ! varn_ran "$1"; }
steps_to_kinds "tidy editor"
steps_from_kinds - bob y
drive tidy "${to_kinds[@]}" "${from_kinds[@]::${#from_kinds[@]}-1}" "do snap asked" "${from_kinds[@]: -1}"
drive messy "${to_kinds[@]}" "${from_kinds[@]::${#from_kinds[@]}-1}" "until same_as_other tidy asked" \
    "until modes_ours" "${from_kinds[@]: -1}" \
    "row 22 ░║$(printf '%-76s' " >> VARN /F=Tidy_Editor /T=Bob /S=Sub 0 1 SYSOP.TXT")║░"
# A line pasted with its newline (tmux brackets it, as the program asked): the name goes in
# as typed, and the newline does not end the field.
paste_text() { tm set-buffer -b "paste-$1" "${*:2}"$'\n' && tm paste-buffer -p -d -b "paste-$1" -t "$1"; }
drive paste "wait From:" "do paste_text ann lee" "wait From: Ann_Lee" "do pause_for 0.5" \
    "absent  To Whom: " "keys Enter" "wait  To Whom: " "${from_kinds[@]}"
steps_to_kinds "ann lee"
drive small-answer "${to_kinds[@]}" "${from_kinds[@]::${#from_kinds[@]}-1}" \
    "do resize 60 20" "until notice_for 60 20" "type y" "do pause_for 5" "until no_varn_yet" "do resize 80 25" "until varn_ran"

steps_to_kinds "ann lee"
drive locale-utf8 "${to_kinds[@]}" \
    "list Security Level|Specific User|New User|All Users|User Number|Caller Online|File List" \
    "do snap kinds" "${from_kinds[@]}"
# TERM=xterm-256color inside tmux (the fallback for an unset or unknown TERM): the start
# finds that tmux repeats only plain letters, and the screen is the tmux-256color one.
for row in "${term_cases[@]}"; do
    read -r name outcome _ <<<"$row"
    [[ $outcome == works ]] && drive "$name" "${to_kinds[@]}" \
        "list Security Level|Specific User|New User|All Users|User Number|Caller Online|File List" \
        "until same_as_other locale-utf8 kinds" "${from_kinds[@]}"
done
drive locale-c "${to_kinds[@]}" "until viewed_as locale-utf8 kinds" "${from_kinds[@]}"
for row in "${start_cases[@]}"; do
    read -r name how _ <<<"$row"
    if [[ $how == no-editor ]]; then   # the notice says so before the question
        drive "$name" "${to_kinds[@]}" "${from_kinds[@]::${#from_kinds[@]}-2}" \
            "wait No editor could be started to write SYSOP.TXT." "${from_kinds[@]: -2}"
    else
        drive "$name" "${to_kinds[@]}" "${from_kinds[@]}"
    fi
done

# --- the ends of the runs ---------------------------------------------------------------

# While the poster that never reads runs, a line is typed (its echo shows that the
# terminal has it); then the poster is let go.
[[ -z ${drive_notes[varn-no-read]-} ]] &&
    drive varn-no-read "wait varn stand-in ran" "type ahead" "keys Enter" "wait ahead" "do touch_file go"

for row in "${signal_cases[@]}"; do
    read -r name how want <<<"$row"
    for phase in welcome list; do
        begin_case "$name (${how/-/ }) while $([[ $phase == welcome ]] && echo "the welcome window shows" ||
            echo "the kinds list waits"): status $want, terminal given back, no varn"
        check_run "$phase-$name" "$want" none
        end_case
    done
done

begin_case "example run: editor with SYSOP.TXT in the current directory, varn along PATH past the decoys"
check_run example 0 path "$example_command" && {
    check_editor example
    check_screen_handed_over example 'varn stand-in ran'
}
end_case

begin_case "file list: both files picked in the file picker, the second one directory down and posted with its directory"
check_run file-list 0 path '/F=List_Owner /B=VIP.TXT /S=Members 1 3 texts/NOTE.TXT' && check_no_editor file-list
end_case

begin_case "paths: a list file in the parent's other directory, a message file in a subdirectory named with a blank; varn gets each as its path from the current directory"
check_run paths 0 path "$paths_command" && check_no_editor paths
end_case

begin_case "mouse: pick lists answered by clicks, lines ended by a left click, Yes by a right click"
check_run mouse 0 path '/F=Mouse_User /T=#42 /S=Mice 1 12 MSG.TXT' && check_no_editor mouse
end_case

thanks='Thank you for using VARN and VERIRire !'
for row in "${dialog_cases[@]}"; do
    read -r name varn kind typed answer command <<<"$row"
    case $answer in
    [nN])
        begin_case "$name: answer $answer: the thank-you line, no varn, status 0"
        check_run "$name" 0 none && check_screen_handed_over "$name" "$thanks"
        ;;
    *)
        if [[ $varn == none ]]; then
            begin_case "$name: no varn anywhere, answer $answer: status 127, one line on stderr that says where varn was looked for"
            check_run "$name" 127 none && check_said_no_poster "$name" "$no_varn_path:$work/$name/bin"
        else
            begin_case "$name: kind keys $kind, answer $answer, varn from $varn: $command"
            check_run "$name" 0 "$varn" "$command" && check_screen_handed_over "$name" 'varn stand-in ran'
        fi
        ;;
    esac
    end_case
done

begin_case "ctrl-z at From: with job control: terminal given back while stopped, screen as it was after fg, typing goes on"
check_run ctrl-z 0 path "/F=Suspended_User /T=Bob /S=Sub 0 1 SYSOP.TXT" && {
    check_stty ctrl-z stopped "while the program was stopped"
    check_editor ctrl-z
    check_screen_handed_over ctrl-z 'varn stand-in ran'
}
end_case

begin_case "resize at From: centred at 100x31, the notice at 79x31 and 80x23, the screen back at 80x25 with the keys typed meanwhile"
check_run resize 0 path "/F=Big_Small /T=Bob /S=Sub 0 1 SYSOP.TXT" && check_screen_handed_over resize 'varn stand-in ran'
end_case

begin_case "an editor that leaves every mode on: the screen after it is a tidy editor's, cell for cell; our modes back"
check_run tidy 0 path "/F=Tidy_Editor /T=Bob /S=Sub 0 1 SYSOP.TXT"
check_run messy 0 path "/F=Tidy_Editor /T=Bob /S=Sub 0 1 SYSOP.TXT"
end_case

begin_case "a line pasted with its newline: typed into the field, which the newline does not end"
check_run paste 0 path "/F=Ann_Lee /T=Bob /S=Sub 0 1 SYSOP.TXT"
end_case

begin_case "the last question answered while the terminal is too small: varn only once the screen shows again"
check_run small-answer 0 path "$start_command" && check_screen_handed_over small-answer 'varn stand-in ran'
end_case

for row in "${term_cases[@]}"; do
    read -r name outcome env_args <<<"$row"
    if [[ $outcome == works ]]; then
        begin_case "$name ($env_args): the run works: $start_command"
        check_run "$name" 0 path "$start_command" && check_screen_handed_over "$name" 'varn stand-in ran'
    else
        begin_case "$name ($env_args): status 1, one line on stderr that names it, terminal untouched"
        check_run "$name" 1 none && {
            one_error_line "$work/$name/err"
            [[ $(<"$work/$name/err") == *"$env_args"* ]] || fail "stderr does not say $env_args"
        }
    fi
    end_case
done

begin_case "LC_ALL=C, TERM=tmux-256color: the UTF-8 run's screen through the line-drawing set, ASCII bytes only"
check_run locale-utf8 0 path "$start_command"
check_run locale-c 0 path "$start_command" && {
    [[ -s $work/locale-c/raw ]] || fail "nothing was recorded of what the program sent"
    got=$(perl -ne 'if (/([\x80-\xff].{0,15})/s) { print unpack("H*", $1); exit }' "$work/locale-c/raw")
    [[ -z $got ]] || fail "the program sent a byte above 7Fh, here in hex: $got"
}
end_case

for row in "${start_cases[@]}"; do
    read -r name how want what <<<"$row"
    begin_case "$name: $what; status $want"
    case $how in
    not-exec | dir) check_run "$name" "$want" none && check_said_no_poster "$name" "$no_varn_path:$work/$name/bin" ;;
    *) check_run "$name" "$want" path "$start_command" && check_screen_handed_over "$name" 'varn stand-in ran' ;;
    esac
    [[ $how != no-editor ]] && check_editor "$name"
    if [[ $how == wait-go ]]; then
        got=$(cat "$work/$name/typeahead" 2>/dev/null)
        [[ $got == ahead ]] || fail "the shell read $(printf '%q' "$got") after the run, expected the line 'ahead'"
    fi
    end_case
done

# --- without a terminal ----------------------------------------------------------------

no_tty_env=(env TERM=tmux-256color PATH="$no_varn_path" ASAN_OPTIONS=detect_leaks=0)
mkdir -p "$work/no-tty"
cd "$work/no-tty" || exit 1

begin_case "no terminal: stdin /dev/null, stdout a file: status 1, one line on stderr"
"${no_tty_env[@]}" "$prog" </dev/null >out-file 2>err-file
got=$?
[[ $got == 1 ]] || fail "exit status $got, expected 1"
one_error_line err-file out-file
end_case

begin_case "no terminal: stdin /dev/null, stdout a pipe: status 1, one line on stderr"
"${no_tty_env[@]}" "$prog" </dev/null 2>err-pipe | cat >out-pipe
got=${PIPESTATUS[0]}
[[ $got == 1 ]] || fail "exit status $got, expected 1"
one_error_line err-pipe out-pipe
end_case

begin_case "half a terminal: stdin the terminal, stdout a file: status 1, one line on stderr, terminal untouched"
check_run no-tty-out 1 none
[[ -e $work/no-tty-out/err ]] && one_error_line "$work/no-tty-out/err" "$work/no-tty-out/out"
end_case

begin_case "half a terminal: stdin /dev/null, stdout the terminal: status 1, one line on stderr, terminal untouched"
check_run no-tty-in 1 none
[[ -e $work/no-tty-in/err ]] && one_error_line "$work/no-tty-in/err"
end_case

for opt in --help --version; do
    begin_case "$opt: status 0, prints to stdout, nothing on stderr"
    "${no_tty_env[@]}" "$prog" "$opt" </dev/null >out-opt 2>err-opt
    got=$?
    [[ $got == 0 ]] || fail "exit status $got, expected 0"
    [[ -s out-opt ]] || fail "nothing on stdout"
    [[ ! -s err-opt ]] || fail "stderr: $(printf '%q' "$(<err-opt)")"
    end_case
done

echo "e2e: $failures failing, $((SECONDS - start)) s"
((failures == 0))
