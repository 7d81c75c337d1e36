#!/usr/bin/env bash
# The front door's defaults as a user runs them: `tarnel cv` of each set with
# K folds and M seed models (the trees head on, as `tarnel cv` has it for a
# table of SMILES), random and scaffold folds; report/summary.txt holds the
# figures and report/parts.csv the networks' and the trees' parts.
#
# Usage: bench/frontdoor_cv.sh TARNEL WORK_DIR LABEL [FLAG ...]
#   Env: SETS (esol aqsoldb), SPLITS (random scaffold), FOLDS (10), MODELS (3), JOBS (4).
#   FLAGs go to every `tarnel cv` (for example --hidden-units 15 for an earlier default).
set -euo pipefail
tarnel=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
label=$3
shift 3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"

source "$source_dir/bench/datasets.bash"

for set in ${SETS:-esol aqsoldb}; do
  read -r file smiles target <<<"$(columns "$set")"
  for split in ${SPLITS:-random scaffold}; do
    dir="$work/$label-$set-$split"
    [ -s "$dir/report/summary.txt" ] && continue
    rm -rf "$dir"
    splitFlag=()
    [ "$split" = scaffold ] && splitFlag=(--scaffold-folds)
    start=$(date +%s)
    "$tarnel" cv "$source_dir/data/$file" --smiles-col "$smiles" --target-col "$target" -o "$dir" \
      -k "${FOLDS:-10}" --models "${MODELS:-3}" -j "${JOBS:-4}" --no-plots "${splitFlag[@]}" "$@" >"$dir.log" 2>&1
    end=$(date +%s)
    echo "$label $set $split folds ${FOLDS:-10} models ${MODELS:-3} seconds $((end - start))" | tee -a "$work/times.txt"
  done
done
