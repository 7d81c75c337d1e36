#!/usr/bin/env bash
# tarnel predict throughput without the trees head, with it over the original
# descriptors and over the wider ones, side by side: three model directories of
# the defaults (5 seed models, a few epochs, since the epochs do not change
# prediction cost) on ESOL, then AqSolDB's molecules predicted by each, ROUNDS
# times interleaved; prints molecules per second and each best round's ratio to
# the networks alone.
#
# Usage: bench/trees_predict_bench.sh BUILD_DIR WORK_DIR [JOBS (6)] [ROUNDS (3)]
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
jobs=${3:-6}
rounds=${4:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
# model0: networks alone; model1: the head over the original descriptors; model2: over the wider ones.
flags=("--trees-head 0" "--trees-head 1 --trees-features 0" "--trees-head 1 --trees-features 1")
for head in 0 1 2; do
  [ -s "$work/model$head/manifest" ] && continue
  rm -rf "$work/model$head"
  # shellcheck disable=SC2086
  "$build/tarnel" train "$source_dir/data/esol.csv" --target-col "measured log solubility in mols per litre" \
    -o "$work/model$head" --epochs 5 ${flags[$head]} -j "$jobs" 2>/dev/null
done
n=$(($(wc -l <"$source_dir/data/aqsoldb.csv") - 1))
declare -A best
for _ in $(seq "$rounds"); do
  for head in 0 1 2; do
    start=$(date +%s.%N)
    "$build/tarnel" predict "$work/model$head" "$source_dir/data/aqsoldb.csv" --smiles-col SMILES \
      -o "$work/out$head.csv" -j "$jobs" 2>/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "${best[$head]:-}" ] || [ "$(echo "$t < ${best[$head]}" | bc -l)" = 1 ]; then best[$head]=$t; fi
  done
done
for head in 0 1 2; do
  printf '%s: %d molecules in %.2f s, %.0f molecules/s, %.2f the time of the networks alone\n' "${flags[$head]}" \
    "$n" "${best[$head]}" "$(echo "$n / ${best[$head]}" | bc -l)" "$(echo "${best[$head]} / ${best[0]}" | bc -l)"
done
