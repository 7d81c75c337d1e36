#!/usr/bin/env bash
# The levers for drug-like molecules on the four regression sets, random and
# scaffold folds: each run trains the defaults' network with the trees head
# beside it (treesHead 1), so one run scores the network alone, the trees
# alone and their mean (report/parts.csv, bench/parts_scores.py). A second
# variant converts with --aromatic.
#
# Usage: bench/accuracy_cv.sh BUILD_DIR WORK_DIR [VARIANT ...]
#   VARIANT: default, aromatic (default both). Env: FOLDS (5), MODELS (1), JOBS (6), SETS.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
shift 2
[ $# -gt 0 ] || set -- default aromatic
source_dir=$(cd "$(dirname "$0")/.." && pwd)
folds=${FOLDS:-5}
models=${MODELS:-1}
jobs=${JOBS:-6}
sets=${SETS:-caco2 ld50 esol aqsoldb}
mkdir -p "$work"

source "$source_dir/bench/datasets.bash"

for variant in "$@"; do
  extra=()
  [ "$variant" = aromatic ] && extra=(--aromatic)
  for set in $sets; do
    read -r file smiles target <<<"$(columns "$set")"
    for split in random scaffold; do
      dir="$work/$variant-$set-$split"
      [ -s "$dir/report/parts.csv" ] && continue
      rm -rf "$dir"
      splitFlag=()
      [ "$split" = scaffold ] && splitFlag=(--scaffold-folds)
      start=$(date +%s)
      "$build/tarnel" cv "$source_dir/data/$file" --smiles-col "$smiles" --target-col "$target" \
        -o "$dir" -k "$folds" --models "$models" -j "$jobs" --no-plots --trees-head 1 \
        "${splitFlag[@]}" "${extra[@]}" >"$dir.log" 2>&1
      end=$(date +%s)
      echo "$variant $set $split seconds $((end - start))" | tee -a "$work/times.txt"
    done
  done
done
