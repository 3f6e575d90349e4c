# Sourced by build.sh and the CI scripts: `step NAME COMMAND...` runs COMMAND and prints (on the standard error,
# so that a step whose output is thrown away still says its time) the wall time and the processor time (user and
# system, of COMMAND and everything it started) it took, so every log shows where the time goes. With STEP_TIMES naming a file, each step also adds a line there for CI's closing table.
# COMMAND should be a program or script, not a shell function: `set -e` does not hold inside a function here.
step() {
    local name="$1"
    shift
    local TIMEFORMAT="%R %U %S"
    local measured status=0 wall user sys
    measured="$(mktemp)"
    { time "$@" 2>&4; } 4>&2 2>"$measured" || status=$?
    read -r wall user sys <"$measured" || true
    rm -f "$measured"
    awk -v name="$name" -v wall="$wall" -v user="$user" -v sys="$sys" -v status="$status" 'BEGIN {
        printf "step %s: %.0f s, processor %.0f s (user %.0f s, system %.0f s)%s\n", name, wall, user + sys, user,
            sys, status == 0 ? "" : ", FAILED (exit " status ")" }' >&2
    if [ -n "${STEP_TIMES:-}" ]; then
        printf '%s\t%s\t%s\t%s\n' "$name" "$wall" "$user" "$sys" >>"$STEP_TIMES"
    fi
    return $status
}

# The table of the steps recorded in STEP_TIMES, with their sum.
step_table() {
    [ -n "${STEP_TIMES:-}" ] && [ -s "$STEP_TIMES" ] || return 0
    awk -F'\t' '
        BEGIN { printf "%-28s %10s %10s %10s %10s\n", "step", "wall s", "user s", "system s", "proc. s" }
        { printf "%-28s %10.0f %10.0f %10.0f %10.0f\n", $1, $2, $3, $4, $3 + $4; w += $2; u += $3; s += $4 }
        END { printf "%-28s %10.0f %10.0f %10.0f %10.0f\n", "all", w, u, s, u + s }' "$STEP_TIMES"
}
