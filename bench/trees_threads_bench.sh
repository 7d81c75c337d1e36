#!/usr/bin/env bash
# tarnel predict of a default model (5 seed models and the trees head, on
# ESOL) over AqSolDB's molecules with two tarnel builds on 1, 4 and 8 threads,
# best of ROUNDS interleaved runs each; prints molecules per second and whether
# every output equals the first build's one-thread output byte for byte.
#
# Usage: bench/trees_threads_bench.sh BEFORE_TARNEL AFTER_TARNEL WORK_DIR [ROUNDS (3)] [THREADS ("1 4 8")]
set -euo pipefail
before=$1 after=$2 work=$3 rounds=${4:-3} threads=${5:-1 4 8}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
if [ ! -s "$work/model/manifest" ]; then
  rm -rf "$work/model"
  "$after" train "$source_dir/data/esol.csv" --target-col "measured log solubility in mols per litre" \
    -o "$work/model" --epochs 5 -j 3 2>/dev/null
fi
n=$(($(wc -l <"$source_dir/data/aqsoldb.csv") - 1))
declare -A best
for _ in $(seq "$rounds"); do
  for j in $threads; do
    for build in before after; do
      start=$(date +%s.%N)
      "${!build}" predict "$work/model" "$source_dir/data/aqsoldb.csv" --smiles-col SMILES \
        -o "$work/$build.$j.csv" -j "$j" 2>/dev/null
      t=$(echo "$(date +%s.%N) - $start" | bc -l)
      key=$build.$j
      if [ -z "${best[$key]:-}" ] || [ "$(echo "$t < ${best[$key]}" | bc -l)" = 1 ]; then best[$key]=$t; fi
    done
  done
done
first=$(echo "$threads" | cut -d' ' -f1)
printf '| threads | before: s | molecules/s | after: s | molecules/s | same bytes |\n|---|---|---|---|---|---|\n'
for j in $threads; do
  same=yes
  for build in before after; do cmp -s "$work/before.$first.csv" "$work/$build.$j.csv" || same=no; done
  printf '| %s | %.2f | %.0f | %.2f | %.0f | %s |\n' "$j" "${best[before.$j]}" "$(echo "$n / ${best[before.$j]}" | bc -l)" \
    "${best[after.$j]}" "$(echo "$n / ${best[after.$j]}" | bc -l)" "$same"
done
