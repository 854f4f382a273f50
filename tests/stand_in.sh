#!/bin/sh
# The stand-in poster, examples/varn, as a user without VARN meets it: it shows the line
# and its parts, with control bytes as \ooo, so that a file name holding a terminal's
# sequence shows as text and does nothing to the terminal; UTF-8 stays as it is.
set -u
varn=$(cd "$(dirname "$0")/../examples" && pwd)/varn
esc=$(printf '\033')
failures=0
check() {
    if [ "$2" = ok ]; then printf "PASS %s\n" "$1"; else printf "FAIL %s: %s\n" "$1" "$2"; failures=$((failures + 1)); fi
}

out=$(cd "${TMPDIR:-/tmp}" && sh "$varn" "$(printf '/F=Ann_Lee /B=B\033[5n.TXT /S=Tea\ttime 1 7 caf\303\251\033]2;x\007.TXT')")
case "$out" in
*"$esc"* | *"$(printf '\007')"* | *"$(printf '\t')"*) check "control bytes escaped" "a raw control byte in: $out" ;;
*) check "control bytes escaped" ok ;;
esac
case "$out" in
*'/B=B\033[5n.TXT /S=Tea\011time 1 7 café\033]2;x\007.TXT'*) check "the line as received" ok ;;
*) check "the line as received" "$out" ;;
esac
for want in '/F= sender          Ann_Lee' '/B= list of users   B\033[5n.TXT' '/S= subject         Tea\011time' \
    'read access     private' 'conference      7' 'message file    café\033]2;x\007.TXT'; do
    case "$out" in
    *"$want"*) check "shows: $want" ok ;;
    *) check "shows: $want" "$out" ;;
    esac
done
exit $((failures > 0))
