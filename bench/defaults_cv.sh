#!/usr/bin/env bash
# tarnelCV's defaults against the ones before the model extensions, on ESOL and
# AqSolDB: 10 folds x 3 seeds (split seed 1) per data set and setting. Prints
# the pooled test RMSE of one model (mean over the seeds, with their spread),
# of the mean prediction of the 3 seeds, and the time; each experiment's report
# (tables, parity plot, learning curves) stays in WORK_DIR/test/SET-SETTING.
# Usage: bench/defaults_cv.sh BUILD_DIR WORK_DIR [SET ...]   SET: esol, aqsoldb (default both)
# TARNEL_CV_JOBS sets -j (default 8); TARNEL_CV_SETTINGS the settings (default "previous defaults").
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2/data"
work=$(cd "$2" && pwd)
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- esol aqsoldb
cp "$source_dir/data/esol.dat" "$work/data/esol.dat"
if [[ " $* " == *" aqsoldb "* ]] && [ ! -s "$work/data/aqsoldb.dat" ]; then
  "$build/tarnelConvert" "$source_dir/data/aqsoldb.csv" --smiles-col SMILES \
    --target-col Solubility -o "$work/data/aqsoldb.dat" 2>/dev/null
fi
# The defaults until the model extensions came.
printf '%s\n' "ONN_HIDDEN_UNITS 15" "MNN_OUTPUTS_NUMBER 15" "MNN_HIDDEN_UNITS 15" "epsilon 0.02" \
  "epsilonMin 0.003" "nEpochs 150" "epsEpoch 150" "batchBlocks 5" "properties 1" \
  "childSums 0" "atomInputs 0" "parentBond 0" "adam 0" "linearOutput 0" > "$work/previous.options"

printf '%-8s %-9s %16s %10s %8s\n' set setting single mean-of-3 time
for set in "$@"; do
  for setting in ${TARNEL_CV_SETTINGS:-previous defaults}; do
    t=$set-$setting
    options=()
    [ "$setting" = previous ] && options=(--options "$work/previous.options")
    rm -rf "$work/test/$t"
    "$build/tarnelCV" split -C "$work" -d "$set.dat" -t "$t" -k 10 -M 3 --seed 1 "${options[@]}" >/dev/null
    start=$(date +%s)
    "$build/tarnelCV" run -C "$work" -t "$t" -j "${TARNEL_CV_JOBS:-8}" 2>/dev/null
    seconds=$(($(date +%s) - start))
    report=$("$build/tarnelCV" report -C "$work" -t "$t" --label 'log S (mol/L)' 2>&1)
    single=$(sed -n 's/^Average over models of the pooled RMSE: *\([0-9.]*\) ± \([0-9.]*\).*/\1 ± \2/p' <<<"$report")
    ensemble=$(awk '$1 == "ensemble" { print $3 }' <<<"$report")
    printf '%-8s %-9s %16s %10s %7ss\n' "$set" "$setting" "$single" "$ensemble" "$seconds"
  done
done
