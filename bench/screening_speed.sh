#!/usr/bin/env bash
# The screening-speed table in one run: `tarnel predict` before and after on
# COUNT SMILES with 1 and THREADS threads for each model directory (molecules/s,
# peak memory, outputs compared), the networks against their arithmetic bound
# (fastBench of each build with the first model's network), and training (one
# epoch of that network in fastBench; the whole `tarnel train` of one seed model).
# Usage: bench/screening_speed.sh BEFORE_BUILD AFTER_BUILD THREADS COUNT MODEL_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd) after=$(cd "$2" && pwd) threads=$3 count=$4
shift 4
options=$1/fold0/model0/myOptions
# The seed model's last kept epoch: fastBench predicts with its weights (a build
# whose fastBench takes no such argument ignores it and keeps seeded weights).
epoch=$(ls "$1/fold0/model0" | sed -n 's/^MNN//p' | sort -n | tail -n 1)
echo "== tarnel predict"
bench/run_predict_speed.sh "$before/tarnel" "$after/tarnel" "$threads" "$count" "$@"
for build in before after; do
  dir=$before
  [ $build = after ] && dir=$after
  echo "== fastBench, $build: data/esol.dat with the network of $options, kept epoch $epoch"
  "$dir/fastBench" data/esol.dat - 0 "$options" "$epoch" |
    grep -E '^(weights|tanh arguments|unit costs|training epoch|prediction|cost model)' || true
done
echo "== tarnel train, one seed model of the default options"
bench/run_train_speed.sh "$before/tarnel" "$after/tarnel" 3
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
