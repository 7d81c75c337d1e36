#!/usr/bin/env bash
# What the descriptor inputs cost. Training: seconds per epoch of one seed
# model on Caco-2 (728 molecules, one thread), from a 1-epoch and a 41-epoch
# run (the difference over 40 epochs; the fixed part, mostly RDKit's
# descriptors, is printed apart). Prediction: `tarnel predict` of AqSolDB's
# molecules by model directories of ESOL (5 seed models, 5 epochs) without and
# with the key, the networks alone and with the trees head, best of ROUNDS
# (bench/predict_throughput.bash).
#
# Usage: bench/descriptor_inputs_speed.sh BUILD_DIR WORK_DIR [JOBS (3)] [ROUNDS (3)]
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
jobs=${3:-3}
rounds=${4:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }

for key in 0 1; do
  for epochs in 1 41; do
    rm -rf "$work/epochs$key-$epochs"
    t[$epochs]=$(seconds "$build/tarnel" train "$source_dir/data/caco2_train.csv" --smiles-col Drug --target-col Y \
      -o "$work/epochs$key-$epochs" --models 1 --epochs "$epochs" --rate-epochs "$epochs" --trees-head 0 \
      --descriptor-inputs "$key" -j 1)
  done
  printf 'training, descriptorInputs %d: %.1f ms per epoch, %.2f s besides the epochs\n' "$key" \
    "$(echo "(${t[41]} - ${t[1]}) * 1000 / 40" | bc -l)" "$(echo "${t[1]} - (${t[41]} - ${t[1]}) / 40" | bc -l)"
done

source "$source_dir/bench/predict_throughput.bash"
predictThroughput "$build" "$work/predict" "$jobs" "$rounds" "--trees-head 0" "--trees-head 0 --descriptor-inputs 1" \
  "--trees-head 1" "--trees-head 1 --descriptor-inputs 1"
