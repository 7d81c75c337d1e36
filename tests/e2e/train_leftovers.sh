#!/usr/bin/env bash
# What tarnel train leaves for a new user to read: a summary in good English,
# the batch trainer's text in a log named for it, and no lock files.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

quick_training_input
for case in "1:1 model (seed 1)" "2:2 models (seeds 1 to 2)"; do
  models=${case%%:*} words=${case#*:}
  "$T" train data.csv --target-col "measured log solubility in mols per litre" --options short --models "$models" \
    -o "m$models" 2> train.err || { cat train.err; fail "train $models"; }
  grep -q "^tarnel train: $words on " train.err || fail "summary: $(cat train.err)"
  left=$(find "m$models" -name lock -o -name tarnel.log)
  [ -z "$left" ] || fail "left in the model directory: $left"
  for ((k = 0; k < models; k++)); do
    grep -q 'TARNEL DESTRUCTOR' "m$models/fold0/model$k/tarnelTrain.log" || fail "model $k: no trainer log"
  done
done
echo "ok"
