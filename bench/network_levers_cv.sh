#!/usr/bin/env bash
# The networks' levers (weight decay, dropout, capacity, epochs) judged on
# inner folds only: for each of the four regression sets and both fold kinds,
# `tarnel cv` makes the outer folds (one epoch, so only the layout is of use),
# and `tarnelCV search` trains every candidate of a space on inner folds of the
# development molecules of the outer folds named below. No outer test molecule
# is trained on, validated on or scored. The networks are judged alone (the
# trees head is the same for every candidate).
#
# Usage: bench/network_levers_cv.sh BUILD_DIR WORK_DIR NAME SPACE_FILE
#   Env: JOBS (3), SETS (esol caco2 ld50 aqsoldb), SPLITS (random scaffold),
#        OUTER_SMALL (0,1,2,3,4: ESOL, Caco-2), OUTER_LARGE (0,1: LD50, AqSolDB),
#        SEEDS (1), OPTIONS (base options file; default tarnelCV's defaults).
# Prints each search's table; bench/levers_table.py WORK_DIR NAME gathers them.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
name=$3
space=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
sets=${SETS:-esol caco2 ld50 aqsoldb}
splits=${SPLITS:-random scaffold}
seeds=${SEEDS:-1}
base=()
[ -n "${OPTIONS:-}" ] && base=(--options "$(cd "$(dirname "$OPTIONS")" && pwd)/$(basename "$OPTIONS")")
mkdir -p "$work"

source "$source_dir/bench/datasets.bash"

for set in $sets; do
  read -r file smiles target <<<"$(columns "$set")"
  outer=${OUTER_LARGE:-0,1}
  case $set in esol | caco2) outer=${OUTER_SMALL:-0,1,2,3,4} ;; esac
  for split in $splits; do
    dir="$work/$set-$split"
    if [ ! -d "$dir/test/cv" ]; then
      rm -rf "$dir"
      splitFlag=()
      [ "$split" = scaffold ] && splitFlag=(--scaffold-folds)
      "$build/tarnel" cv "$source_dir/data/$file" --smiles-col "$smiles" --target-col "$target" \
        -o "$dir" -k 5 --models 1 --epochs 1 --rate-epochs 1 -j "$jobs" --no-plots --trees-head 0 \
        "${splitFlag[@]}" >"$dir.layout.log" 2>&1
    fi
    start=$(date +%s)
    "$build/tarnelCV" search -C "$dir" -t cv --space "$space" --name "$name" --outer "$outer" \
      --inner-folds 5 --inner-runs 1 --seeds "$seeds" -j "$jobs" --train-exe "$build/tarnelTrain" \
      "${base[@]}" >"$dir.$name.log" 2>&1
    end=$(date +%s)
    echo "$name $set $split seconds $((end - start))" | tee -a "$work/times.txt"
    cat "$dir/test/cv.$name/table.txt"
  done
done
