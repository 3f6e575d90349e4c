#!/usr/bin/env bash
# Prints the rows of the year-run table in YearRunTest.cpp (kYearRuns) from the program's own runs, for when a
# change is meant to alter what the world computes:
#     game/headless/tests/record_year_runs.sh [build/bin/VendralHeadless]
# The eight runs go in parallel; paste the output over the table's rows.
set -euo pipefail
program="${1:-build/bin/VendralHeadless}"
days=365
cases=("0 1" "4 1" "8 1" "12 1" "0 7" "4 7" "8 7" "12 7")
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for c in "${cases[@]}"; do
    set -- $c
    "$program" --setup "$1" --seed "$2" --days "$days" >"$out/$1-$2.txt" &
done
wait
for c in "${cases[@]}"; do
    set -- $c
    python3 - "$out/$1-$2.txt" "$1" "$2" <<'PY'
import sys, zlib
text = open(sys.argv[1], "rb").read()
# The program's heading line names the run; the table holds the summary's own text.
if text.startswith(b"== "):
    text = text[text.index(b"\n") + 1:]
lines = text.decode("utf-8").splitlines()
world = next(l for l in lines if l.startswith("World check: ")).split(": ")[1]
generator = next(l for l in lines if l.startswith("Generator check: ")).split(": ")[1]
print('    {%s, %s, "%s", "%s", 0x%08Xu},' % (sys.argv[2], sys.argv[3], world, generator, zlib.crc32(text)))
PY
done
