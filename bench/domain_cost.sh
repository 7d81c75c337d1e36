#!/usr/bin/env bash
# The cost of the applicability domain in tarnel predict: a model trained on
# AqSolDB (about 10000 molecules: 5 % validate, the rest train; 2 epochs, as
# prediction costs the same after any number of them) predicts 100000 SMILES
# (ESOL's molecules, repeated), once with its domain and once with the domain
# file taken out of the model directory. Prints both times, the cost of the
# domain per molecule and the ratio.
# Usage: bench/domain_cost.sh BUILD_DIR WORK_DIR   (TARNEL_BENCH_JOBS sets -j, default 4)
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TARNEL_BENCH_JOBS:-4}
rm -rf "$work/model" "$work/plain"
"$build/tarnel" train "$source_dir/data/aqsoldb.csv" --smiles-col SMILES --target-col Solubility --epochs 2 \
  --rate-epochs 2 --models 3 --validation 0.05 -j "$jobs" -o "$work/model" 2> "$work/train.err"
cp -r "$work/model" "$work/plain"
rm "$work/plain/domain"
sed -i '/ domain$/d' "$work/plain/manifest"
tr -d '\r' < "$source_dir/data/esol.csv" |
  awk -F, 'NR > 1 { s[n++] = $NF } END { print "SMILES"; for (i = 0; i < 100000; i++) print s[i % n] }' \
  > "$work/queries.csv"
seconds() {
  local start end
  start=$(date +%s.%N)
  "$build/tarnel" predict "$1" "$work/queries.csv" -o "$2" -j "$jobs" 2> /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
training=$(awk '$1 == "training" { print $2 }' "$work/model/domain")
with=$(seconds "$work/model" "$work/with.csv")
without=$(seconds "$work/plain" "$work/without.csv")
rows=$(($(wc -l < "$work/queries.csv") - 1))
printf 'molecules %d, training molecules %d, -j %d\n' "$rows" "$training" "$jobs"
printf 'without domain %8.2f s\nwith domain    %8.2f s\n' "$without" "$with"
printf 'domain per molecule %.1f us (threads x wall time / molecules: %.1f us), ratio %.2f\n' \
  "$(echo "($with - $without) * 1000000 / $rows" | bc -l)" "$(echo "($with - $without) * 1000000 * $jobs / $rows" | bc -l)" \
  "$(echo "$with / $without" | bc -l)"
