#!/usr/bin/env bash
# The command line of the real binary, with no terminal: each row gives the arguments, the
# exit status, and a text that stdout (out:...) or stderr (err:...) starts with; the
# other stream must be empty. A run that gets as far as starting needs a terminal, so
# arguments that are ignored end with status 1 and a line on stderr.
# Usage: options.sh /path/to/veririre
set -u
prog=$1
failures=0
# shellcheck source=tests/e2e/cases.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e/cases.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/veririre-options.XXXXXX")
trap 'rm -rf "$work"' EXIT

cases=(
    "--help|0|out:Usage: veririre "
    "-h|0|out:Usage: veririre "
    "--version|0|out:veririre "
    "--colours=pc -h|0|out:Usage: veririre "
    "--help -x|0|out:Usage: veririre "
    "-x|2|err:veririre: unknown option -x"
    "--bogus|2|err:veririre: unknown option --bogus"
    "-hx|2|err:veririre: unknown option -hx"
    "--help=yes|2|err:veririre: unknown option --help="
    "-x --help|2|err:veririre: unknown option -x"
    "word -x|2|err:veririre: unknown option -x"
    "--colours=blue|2|err:veririre: --colours takes"
    "--colours|2|err:veririre: --colours takes"
    "--colors=|2|err:veririre: --colours takes"
    "word|1|err:veririre: "
    "-|1|err:veririre: "
    "-- -x --help|1|err:veririre: "
    "--colours=terminal word -|1|err:veririre: "
)
for row in "${cases[@]}"; do
    IFS='|' read -r args want_status want <<<"$row"
    begin_case "veririre $args: status $want_status, ${want%%:*} starts with '${want#*:}'"
    # shellcheck disable=SC2086
    env TERM=xterm PATH=/nonexistent ASAN_OPTIONS=detect_leaks=0 "$prog" $args \
        </dev/null >"$work/out" 2>"$work/err"
    got=$?
    [[ $got == "$want_status" ]] || fail "exit status $got"
    stream=${want%%:*}
    other=out
    [[ $stream == out ]] && other=err
    [[ $(<"$work/$stream") == "${want#*:}"* ]] || fail "$stream: $(printf '%q' "$(<"$work/$stream")")"
    [[ ! -s $work/$other ]] || fail "$other: $(printf '%q' "$(<"$work/$other")")"
    end_case
done

begin_case "an unknown option is shown, not obeyed: its escape is a backslash and digits"
"$prog" $'-\e]0;owned\a' 2>"$work/err"
[[ $(head -n 1 "$work/err") == 'veririre: unknown option -\033]0;owned\007' ]] || fail "stderr: $(printf '%q' "$(<"$work/err")")"
end_case

begin_case "an unknown option shows the usage line of --help"
"$prog" -x 2>"$work/err"
[[ $(sed -n 2p "$work/err") == "$("$prog" --help | head -n 1)" ]] || fail "stderr: $(<"$work/err")"
end_case

begin_case "run.sh --help ends with the program's --help, word for word, read from its source"
want=$("$prog" --help)
got=$(sh "$(dirname "${BASH_SOURCE[0]}")/../run.sh" --help | sed -n '/^Usage: veririre /,$p')
[[ $got == "$want" ]] || fail "run.sh --help gives: $got"
end_case

echo "options: $failures failing"
((failures == 0))
