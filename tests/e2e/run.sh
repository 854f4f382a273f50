#!/usr/bin/env bash
# End-to-end checks of the real binary: it runs in a private tmux server at 80x25, with a
# stand-in poster that records how it was started. Usage: run.sh /abs/path/to/veririre
#
# Each program run happens in its own tmux session, under a small non-interactive bash
# (pane.sh, written below) that saves `stty -a` before and after, records the exit status
# and keeps the pane alive so that its modes can be read afterwards. That shell has no job
# control on purpose: an interactive shell puts the terminal settings back by itself when
# a job dies of a signal, which would hide a program that leaves them changed.
set -u

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: $0 /abs/path/to/veririre" >&2
    exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

export LC_ALL=C.UTF-8   # the light shade is a UTF-8 glyph; tmux and the program must agree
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
case_name=
reasons=()
begin_case() { case_name=$1; reasons=(); }
fail() { reasons+=("$*"); }
end_case() {
    if ((${#reasons[@]})); then
        printf 'FAIL %s\n' "$case_name"
        printf '     %s\n' "${reasons[@]}"
        failures=$((failures + 1))
    else
        printf 'PASS %s\n' "$case_name"
    fi
}

# wait_until TENTHS COMMAND...: polls every 0.1 s.
wait_until() {
    local n=$1 i
    shift
    for ((i = 0; i < n; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# --- the pieces every run uses -------------------------------------------------------

# A PATH walk has to step over these: a directory that does not exist, a varn that is not
# executable, and a directory called varn.
mkdir -p "$work/decoy-file" "$work/decoy-dir/varn"
printf '#!/bin/sh\nexit 0\n' >"$work/decoy-file/varn"
chmod 644 "$work/decoy-file/varn"
no_varn_path="$work/missing:$work/decoy-file:$work/decoy-dir"

# The stand-in poster: writes which copy ran, its argument count and each argument one per
# line, shows a line on the terminal, and writes "finished" a little later, so that a
# program which does not wait for it is caught with its record incomplete.
sleep_bin=$(command -v sleep)
write_varn() { # DIR WHO RECORD
    mkdir -p "$1"
    cat >"$1/varn" <<EOF
#!/bin/sh
{ echo '$2'; echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } >'$3'
echo 'varn stand-in ran'
'$sleep_bin' 0.2
echo finished >>'$3'
exit 0
EOF
    chmod 755 "$1/varn"
}

cat >"$work/pane.sh" <<'EOF'
#!/bin/bash
# pane.sh DIR MODE PROGRAM PATH: runs PROGRAM with PATH in DIR/cwd, stdin and stdout as MODE says.
dir=$1 mode=$2 prog=$3 path=$4
trap : INT   # Ctrl-C reaches this shell too; it must live on to record the status
cd "$dir/cwd" || exit 1
printf 'e2e: starting\n'
stty -a >"$dir/stty.before"
# The inner sh records the program's pid and becomes the program.
run() {
    PATH=$path ASAN_OPTIONS=detect_leaks=0 /bin/sh -c 'echo $$ >"$0"; exec "$@"' "$dir/pid" "$prog"
}
case $mode in
tty) run ;;
stdout-file) run >"$dir/out" 2>"$dir/err" ;;
stdin-null) run </dev/null 2>"$dir/err" ;;
esac
status=$?
[ -e "$dir/varn.rec" ] && cp "$dir/varn.rec" "$dir/varn.at-exit"
stty -a >"$dir/stty.after"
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

# The terminal modes we read from tmux after each run, and what a fresh pane has: normal
# screen, no mouse reporting of any kind, visible cursor, normal cursor and keypad keys.
# (tmux 3.3 knows all these names; one it did not know would read as empty and fail loudly.)
flags_format='alternate_on=#{alternate_on} mouse_any_flag=#{mouse_any_flag} mouse_button_flag=#{mouse_button_flag} mouse_standard_flag=#{mouse_standard_flag} mouse_all_flag=#{mouse_all_flag} mouse_sgr_flag=#{mouse_sgr_flag} mouse_utf8_flag=#{mouse_utf8_flag} cursor_flag=#{cursor_flag} keypad_flag=#{keypad_flag} keypad_cursor_flag=#{keypad_cursor_flag}'
flags_fresh='alternate_on=0 mouse_any_flag=0 mouse_button_flag=0 mouse_standard_flag=0 mouse_all_flag=0 mouse_sgr_flag=0 mouse_utf8_flag=0 cursor_flag=1 keypad_flag=0 keypad_cursor_flag=0'

# start_run NAME MODE VARN: starts the program in session NAME. VARN says where stand-ins
# are: "path" (after the decoys on PATH), "cwd" (in the current directory and on PATH) or
# "none". Each run has its own, so a poster started by mistake shows up in that run only.
start_run() {
    local dir="$work/$1" path=$no_varn_path
    mkdir -p "$dir/cwd"
    if [[ $3 != none ]]; then
        write_varn "$dir/bin" path "$dir/varn.rec"
        path+=":$dir/bin"
    fi
    [[ $3 == cwd ]] && write_varn "$dir/cwd" cwd "$dir/varn.rec"
    tm new-session -d -s "$1" -x 80 -y 25 /bin/bash "$work/pane.sh" "$dir" "$2" "$prog" "$path"
}

bg_row=$(printf '░%.0s' {1..80})
bg_screen=$(for _ in {1..25}; do echo "$bg_row"; done)
strip_sgr() { perl -pe 's/\e\[[0-9;:]*m//g'; }

# True when the pane shows the whole background. Between that capture and a second one
# with attributes (left in $colour_capture) it reads the alternate screen and mouse
# flags into $modes_showing; as both captures show the background, so did the screen then.
colour_capture=
plain_capture=
modes_showing=
background_shows() {
    plain_capture=$(tm capture-pane -p -t "$1")
    [[ $plain_capture == "$bg_screen" ]] || return 1
    modes_showing=$(tm display -p -t "$1" '#{alternate_on} #{mouse_any_flag}')
    colour_capture=$(tm capture-pane -p -e -t "$1")
    [[ $(strip_sgr <<<"$colour_capture") == "$bg_screen" ]]
}

# Reads a capture with attributes; prints "ok" when every cell is light cyan on light
# grey (96 on 47) and not reversed, or else the first cell that is not. tmux sends an
# attribute only where it changes, so the state runs on across rows.
judge_colours() {
    perl -CS -e '
        my ($fg, $bg, $rev) = ("default", "default", 0);
        my ($row, $bad) = (0, "");
        while (my $line = <STDIN>) {
            chomp $line;
            $row++;
            my $col = 0;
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
                } else {
                    $col++;
                    $bad ||= "row $row col $col: fg $fg, bg $bg" . ($rev ? ", reversed" : "")
                        if $fg ne "96" || $bg ne "47" || $rev;
                }
            }
        }
        print $bad eq "" ? "ok\n" : "$bad\n";'
}

status_file_exists() { [[ -s $work/$1/status ]]; }
# The terminal may echo a ^C in front of it.
pane_says_finished() { tm capture-pane -p -t "$1" | grep -q 'e2e: finished$'; }

# Waits for the run in session NAME to end and checks what every run must leave behind:
# the exit status, the terminal settings and modes as they were. Then the poster:
# "none" for not started, else which copy must have run with the one command line.
check_run() { # NAME EXPECTED-STATUS VARN
    local name=$1 want=$2 varn=$3 dir="$work/$1" got flags
    if ! wait_until 200 status_file_exists "$name"; then
        fail "no exit status after 20 s; the pane shows:"
        while IFS= read -r l; do fail "  | $l"; done < <(tm capture-pane -p -t "$name")
        return
    fi
    # Whatever the program wrote is in tmux's hands once the shell's line after it shows.
    wait_until 100 pane_says_finished "$name" || fail "the pane never showed the shell's last line"
    got=$(<"$dir/status")
    [[ $got == "$want" ]] || fail "exit status $got, expected $want"
    if ! cmp -s "$dir/stty.before" "$dir/stty.after"; then
        fail "stty -a differs after the run:"
        while IFS= read -r l; do fail "  $l"; done < <(diff "$dir/stty.before" "$dir/stty.after")
    fi
    flags=$(tm display -p -t "$name" "$flags_format")
    [[ $flags == "$flags_fresh" ]] || fail "terminal modes after the run: $flags; expected $flags_fresh"
    if [[ $varn == none ]]; then
        [[ ! -e $dir/varn.rec ]] || fail "varn was started: $(printf '%q' "$(<"$dir/varn.rec")")"
    elif [[ ! -e $dir/varn.rec ]]; then
        fail "varn ($varn copy) was not started"
    else
        local expect
        expect=$(printf '%s\n' "$varn" 1 '/F= /L= /S= 0  SYSOP.TXT' finished)
        got=$(cat "$dir/varn.at-exit" 2>/dev/null)
        if [[ $got != "$expect" ]]; then
            fail "varn record at the program's exit $(printf '%q' "$got"), expected $(printf '%q' "$expect")"
            [[ $got == *finished ]] || fail "(varn had not finished when the program ended: not waited for?)"
        fi
    fi
}

# After a run that got as far as the poster: the program cleared the terminal's own
# screen with the cursor top-left, so the first row is the poster's line (or, without a
# poster, the shell's), and nothing of the background is left.
check_screen_handed_over() { # NAME FIRST-ROW
    local cap first
    cap=$(tm capture-pane -p -t "$1")
    first=${cap%%$'\n'*}
    [[ $first == "$2" ]] || fail "first row after the run is '$first', expected '$2'"
    [[ $cap != *░* ]] || fail "the light shade is still on the screen after the run"
}

# --- start-up screen and whole runs -------------------------------------------------

start_run full-path tty path

begin_case "start-up: 25 rows of 80 light shades, light cyan (96) on light grey (47)"
if wait_until 100 background_shows full-path; then
    verdict=$(judge_colours <<<"$colour_capture")
    [[ $verdict == ok ]] || fail "colours: $verdict"
    [[ $modes_showing == "1 1" ]] ||
        fail "while it shows: alternate_on mouse_any_flag are '$modes_showing', expected '1 1'"
else
    fail "the background never showed in full; last capture:"
    while IFS= read -r l; do fail "  | $l"; done <<<"$plain_capture"
fi
end_case

# These need nothing more from us; they run while the signal cases below are checked.
start_run full-cwd tty cwd
start_run no-varn tty none
start_run no-tty-out stdout-file path
start_run no-tty-in stdin-null path

# --- signals while the background shows --------------------------------------------

signal_cases=(
    # name      how       status
    "sigterm    kill-TERM 143"
    "sighup     kill-HUP  129"
    "sigint     kill-INT  130"
    "ctrl-c     key-C-c   130"
)
for row in "${signal_cases[@]}"; do
    read -r name how want <<<"$row"
    start_run "$name" tty path
    begin_case "$name (${how/-/ }) while the background shows: status $want, terminal given back, no varn"
    if wait_until 100 background_shows "$name"; then
        case $how in
        kill-*) kill -s "${how#kill-}" "$(<"$work/$name/pid")" ;;
        key-*) tm send-keys -t "$name" "${how#key-}" ;;
        esac
        check_run "$name" "$want" none
    else
        fail "the background never showed, so nothing was sent"
    fi
    end_case
done

# --- the runs started above ----------------------------------------------------------

begin_case "whole run, varn along PATH past a missing dir, a non-executable varn and a dir named varn"
check_run full-path 0 path
check_screen_handed_over full-path 'varn stand-in ran'
end_case

begin_case "whole run, varn in the current directory is taken before the one on PATH"
check_run full-cwd 0 cwd
check_screen_handed_over full-cwd 'varn stand-in ran'
end_case

begin_case "no varn anywhere: exit status 0"
check_run no-varn 0 none
check_screen_handed_over no-varn 'e2e: finished'
end_case

# --- without a terminal ----------------------------------------------------------------

# one_error_line ERRFILE OUTFILE-OR-EMPTY: the refusal is one line on stderr, nothing on stdout.
one_error_line() {
    local lines
    lines=$(wc -l <"$1")
    if [[ $lines != 1 || $(tail -c1 "$1" | od -An -tx1) != *0a* ]]; then
        fail "stderr is not exactly one line: $(printf '%q' "$(<"$1")")"
    fi
    [[ -z ${2:-} || ! -s $2 ]] || fail "stdout is not empty: $(printf '%q' "$(head -c 200 "$2")")"
}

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
