#!/usr/bin/env bash
# `tarnel train` before and after, in turn: one seed model of the default
# options on data/esol.csv (every epoch of it), each run from an empty output
# directory; wall seconds and peak memory of each run.
# Usage: bench/run_train_speed.sh BEFORE_TARNEL AFTER_TARNEL [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
before=$1 after=$2 runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
train() {  # label, tarnel
  rm -rf "$work/model"
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$2" train data/esol.csv \
    --target-col "measured log solubility in mols per litre" --id-col "Compound ID" --models 1 -j 1 \
    -o "$work/model" > /dev/null 2>&1
  read -r seconds kilobytes < "$work/time.txt"
  awk -v l="$1" -v s="$seconds" -v k="$kilobytes" 'BEGIN { printf "%-8s %7.2f s  peak %6.1f MB\n", l, s, k / 1024 }'
}
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
for ((r = 0; r < runs; r++)); do
  train before "$before"
  train after "$after"
done
