#!/usr/bin/env bash
# `tarnel predict` before and after, side by side in one run: molecules/s from
# SMILES (the ESOL SMILES repeated, each with a name) and peak memory, for each
# model directory with 1 and N threads. Rates include reading, RDKit parsing and
# conversion, the networks and writing the output; outputs of the two builds are
# compared (the last bits of the fast path's tanh may differ, nothing else).
# Usage: bench/run_predict_speed.sh BEFORE_TARNEL AFTER_TARNEL N COUNT MODEL_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
before=$1 after=$2 threads=$3 count=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -F, -v n="$count" 'NR > 1 { s[m++] = $NF } END { for (i = 0; i < n; i++) print s[i % m], "m" i }' \
  data/esol.csv > "$work/input.smi"
run() {  # name (a file name), tarnel, model, threads
  local out=$work/$1.csv
  /usr/bin/time -v -o "$work/time.txt" "$2" predict "$3" "$work/input.smi" -o "$out" -j "$4" 2> /dev/null
  local seconds kilobytes
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time.txt")
  kilobytes=$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time.txt")
  awk -v l="$1" -v c="$count" -v s="$seconds" -v k="$kilobytes" \
    'BEGIN { printf "%-28s %8.1f s %8.0f molecules/s  peak %7.1f MB\n", l, s, c / s, k / 1024 }'
}
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs; $count molecules"
for model in "$@"; do
  for j in 1 "$threads"; do
    name=$(basename "$model")-j$j
    run "before-$name" "$before" "$model" "$j"
    run "after-$name" "$after" "$model" "$j"
    if cmp -s "$work/before-$name.csv" "$work/after-$name.csv"; then
      echo "  outputs equal byte for byte"
    else
      # Rows whose SMILES hold no comma: the prediction is the third field.
      paste -d, "$work/before-$name.csv" "$work/after-$name.csv" |
        awk -F, 'NR > 1 && NF == 10 { d = $3 - $8; if (d < 0) d = -d; if (d > w) w = d; if ($5 != $10) s++ }
          END { printf "  outputs differ: largest prediction difference %.3g; statuses differing: %d\n", w, s }'
    fi
  done
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
