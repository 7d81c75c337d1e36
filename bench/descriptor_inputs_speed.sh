#!/usr/bin/env bash
# What the descriptor inputs cost. Training: seconds per epoch of one seed
# model on Caco-2 (728 molecules, one thread), from a 1-epoch and a 41-epoch
# run (the difference over 40 epochs; the fixed part, mostly RDKit's
# descriptors, is printed apart). Prediction: `tarnel predict` of AqSolDB's
# molecules by model directories of ESOL (5 seed models, 5 epochs) without and
# with the key, the networks alone and with the trees head, best of ROUNDS.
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

names=("networks alone" "networks alone, descriptorInputs 1" "trees head" "trees head, descriptorInputs 1")
flags=("--trees-head 0" "--trees-head 0 --descriptor-inputs 1" "--trees-head 1" "--trees-head 1 --descriptor-inputs 1")
for m in 0 1 2 3; do
  [ -s "$work/model$m/manifest" ] && continue
  rm -rf "$work/model$m"
  # shellcheck disable=SC2086
  "$build/tarnel" train "$source_dir/data/esol.csv" --target-col "measured log solubility in mols per litre" \
    -o "$work/model$m" --epochs 5 ${flags[$m]} -j "$jobs" 2>/dev/null
done
n=$(($(wc -l <"$source_dir/data/aqsoldb.csv") - 1))
declare -A best
for _ in $(seq "$rounds"); do
  for m in 0 1 2 3; do
    t=$(seconds "$build/tarnel" predict "$work/model$m" "$source_dir/data/aqsoldb.csv" --smiles-col SMILES \
      -o "$work/out$m.csv" -j "$jobs")
    if [ -z "${best[$m]:-}" ] || [ "$(echo "$t < ${best[$m]}" | bc -l)" = 1 ]; then best[$m]=$t; fi
  done
done
for m in 0 1 2 3; do
  printf '| %s | %.2f s | %.0f |\n' "${names[$m]}" "${best[$m]}" "$(echo "$n / ${best[$m]}" | bc -l)"
done
