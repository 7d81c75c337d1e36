#!/usr/bin/env bash
# The networks with three kinds of trees on the same nested folds (inner
# scores only are used for choosing): today's one trees head, one head per
# seed model (bagging, only the trees' seed differs) and the per-seed trees
# over the seed network's learned descriptor (treesLearned). One treesFolds
# run per set and fold kind, M seed models per model directory, one thread
# each; every line goes to WORK_DIR/SET.SPLIT.txt.
# Usage: bench/learned_trees_folds.sh BUILD_DIR WORK_DIR M SET.SPLIT ...
#   SET: esol aqsoldb caco2 ld50 ames; SPLIT: random scaffold
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
models=$3
shift 3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/bench/datasets.bash"
for run in "$@"; do
  set=${run%.*} split=${run#*.}
  task=regression
  if [ "$set" = ames ]; then
    line="ames_train.csv Drug Y" task=classification
  else
    line=$(columns "$set")
  fi
  [ -n "$line" ] || { echo "unknown set $set" >&2; exit 1; }
  read -r csv smiles target <<<"$line"
  nice "$build/treesFolds" "$source_dir/data/$csv" --smiles "$smiles" --target "$target" --task "$task" \
    --split "$split" --network "$models" --work "$work/$run.dirs" learned=1 >"$work/$run.txt"
  rm -rf "$work/$run.dirs"
  cat "$work/$run.txt"
done
