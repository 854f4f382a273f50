# shellcheck shell=bash
# Sourced by the end-to-end scripts: a case is begun, given the reasons it fails, if any,
# and ended, which tells it as PASS or FAIL and counts the failures in $failures.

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

