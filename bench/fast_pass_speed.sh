#!/usr/bin/env bash
# The fast path's passes before and after, in turn: fastBench of each build RUNS
# times on ESOL and on AqSolDB (converted from data/aqsoldb.csv by the after
# build) with the network of a model's options. Per data set: one training epoch
# (microseconds per molecule) and one network's prediction rate, run by run and
# their medians, and the ratio of the medians. ESOL gets the kept epoch's weights
# when one is given; AqSolDB, whose vocabulary is not ESOL's, the seeded ones.
# Usage: bench/fast_pass_speed.sh BEFORE_BUILD AFTER_BUILD RUNS OPTIONS_FILE [KEPT_EPOCH]
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) runs=$3 options=$4 epoch=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$after/tarnel" convert data/aqsoldb.csv --smiles-col SMILES --target-col Solubility --id-col ID \
  -o "$work/aqsoldb.dat" 2> /dev/null
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs; network of $options"
for data in data/esol.dat "$work/aqsoldb.dat"; do
  name=$(basename "$data" .dat)
  kept=()
  [ "$name" = esol ] && [ -n "$epoch" ] && kept=("$epoch")
  echo "== $name ($([ ${#kept[@]} -gt 0 ] && echo "kept epoch $epoch" || echo "seeded weights"))"
  for ((r = 1; r <= runs; r++)); do
    for build in before after; do
      dir=$before
      [ $build = after ] && dir=$after
      "$dir/fastBench" "$data" - 0 "$options" "${kept[@]}" > "$work/out.txt"
      us=$(sed -n 's/^training epoch:.*(\([0-9.]*\) us per molecule).*/\1/p' "$work/out.txt")
      rate=$(sed -n 's/^prediction: .*fast *\([0-9]*\) mol\/s.*/\1/p' "$work/out.txt")
      echo "$us" >> "$work/$name-$build-epoch"
      echo "$rate" >> "$work/$name-$build-rate"
      printf 'run %d %-6s epoch %7.2f us/molecule  prediction %7d molecules/s\n' "$r" "$build" "$us" "$rate"
    done
  done
  be=$(median < "$work/$name-before-epoch") ae=$(median < "$work/$name-after-epoch")
  br=$(median < "$work/$name-before-rate") ar=$(median < "$work/$name-after-rate")
  awk -v be="$be" -v ae="$ae" -v br="$br" -v ar="$ar" 'BEGIN {
    printf "median  epoch %.2f -> %.2f us/molecule (after/before %.3f); prediction %d -> %d molecules/s (%.3fx)\n",
      be, ae, ae / be, br, ar, ar / br }'
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
