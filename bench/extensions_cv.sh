#!/usr/bin/env bash
# The model extensions on ESOL: 10 folds x 3 seeds of tarnelCV per setting, all
# on the same split (seed 1), the original model (tarnelCV's defaults before the
# extensions) plus the setting's keys.
# Prints per setting the pooled validation RMSE (single model, the figure
# settings are chosen on), then the pooled test RMSE of a single model (mean
# over the seeds) and of the mean of the 3 seeds' predictions, and the time.
# Usage: bench/extensions_cv.sh BUILD_DIR WORK_DIR [NAME=KEYS ...]
#   KEYS: option lines joined by ';', e.g. 'childSums 1;adam 1'.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/data"
work=$(cd "$work" && pwd)
cp "$source_dir/data/esol.dat" "$work/data/esol.dat"

# tarnelCV's defaults now have the extensions on; the table starts from the original model.
printf '%s\n' "ONN_HIDDEN_UNITS 15" "MNN_OUTPUTS_NUMBER 15" "MNN_HIDDEN_UNITS 15" "epsilon 0.02" \
  "epsilonMin 0.003" "nEpochs 150" "epsEpoch 150" "batchBlocks 5" "properties 1" \
  "childSums 0" "atomInputs 0" "parentBond 0" "adam 0" "linearOutput 0" > "$work/original.options"

adam='adam 1;epsilon 0.003;epsilonMin 0.0003'
if [ $# -eq 0 ]; then
  set -- "original=" "childSums=childSums 1" "adam=$adam" "atomInputs=atomInputs 1" \
    "parentBond=parentBond 1" "linearOutput=linearOutput 1" \
    "three=childSums 1;atomInputs 1;$adam" \
    "all=childSums 1;atomInputs 1;parentBond 1;linearOutput 1;$adam"
fi

# Pooled RMSE of the validation predictions (logTPVal) of each model, averaged over models.
validation_rmse() {
  local t=$1
  for m in "$work"/test/"$t"/fold0/model*; do
    m=${m##*/model}
    cat "$work"/test/"$t"/fold*/model"$m"/logTPVal |
      awk '{ d = $1 - $2; s += d * d; n++ } END { printf "%.6f\n", sqrt(s / n) }'
  done | awk '{ s += $1; n++ } END { printf "%.4f", s / n }'
}

printf '%-14s %10s %10s %10s %8s\n' setting validation single mean-of-3 time
for setting in "$@"; do
  name=${setting%%=*}
  keys=${setting#*=}
  rm -rf "$work/test/$name"
  "$build/tarnelCV" split -C "$work" -d esol.dat -t "$name" -k 10 -M 3 --options "$work/original.options" >/dev/null
  for options in "$work"/test/"$name"/fold0/model*/myOptions; do
    [ -n "$keys" ] && tr ';' '\n' <<<"$keys" >>"$options"
  done
  start=$(date +%s)
  "$build/tarnelCV" run -C "$work" -t "$name" -j "${TARNEL_CV_JOBS:-8}" 2>/dev/null
  seconds=$(($(date +%s) - start))
  report=$("$build/tarnelCV" report -C "$work" -t "$name" --no-plots 2>&1)
  single=$(sed -n 's/^Average over models of the pooled RMSE: *\([0-9.]*\).*/\1/p' <<<"$report")
  ensemble=$(awk '$1 == "ensemble" { print $3 }' <<<"$report")
  printf '%-14s %10s %10s %10s %7ss\n' "$name" "$(validation_rmse "$name")" "$single" "$ensemble" "$seconds"
done
