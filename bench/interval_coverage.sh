#!/usr/bin/env bash
# Coverage and mean width of tarnel cv's prediction intervals against their
# nominal coverage, on ESOL and AqSolDB: 10 folds x 3 seed models (split seed
# 1), the default model, each fold's intervals calibrated on its own
# validation molecules. Prints, per data set, the observed coverage and mean
# width of the intervals normalised by the spread and of the constant-width
# ones, and the time; each experiment stays in WORK_DIR/SET.
# Usage: bench/interval_coverage.sh BUILD_DIR WORK_DIR [SET ...]   SET: esol, aqsoldb (default both)
# TARNEL_CV_JOBS sets -j (default 4); TARNEL_COVERAGE the coverage (default 0.9);
# TARNEL_CV_SPLIT the test folds, random (the default) or scaffold.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- esol aqsoldb
declare -A column=([esol]="measured log solubility in mols per litre" [aqsoldb]=Solubility)
declare -A smiles=([esol]=smiles [aqsoldb]=SMILES)
printf '%-8s %8s %10s %9s %10s %9s %8s %8s\n' set nominal n coverage mean-width constant width time
for set in "$@"; do
  rm -rf "${work:?}/$set"
  start=$(date +%s)
  "$build/tarnel" cv "$source_dir/data/$set.csv" --smiles-col "${smiles[$set]}" --target-col "${column[$set]}" \
    -o "$work/$set" -k 10 --models 3 --seed 1 -j "${TARNEL_CV_JOBS:-4}" --coverage "${TARNEL_COVERAGE:-0.9}" \
    --split "${TARNEL_CV_SPLIT:-random}" --no-plots > "$work/$set.report" 2> "$work/$set.err"
  seconds=$(($(date +%s) - start))
  awk -v set="$set" -v seconds="$seconds" '
    /^Prediction intervals \(/ { nominal = substr($3, 2); n = $(NF - 2) }
    /normalised by the spread:/ { cov = $6; width = $9 }
    /constant width:/ { ccov = $4; cwidth = $7 }
    END { gsub(",", "", cov); gsub(",", "", ccov)
          printf "%-8s %8s %10s %9s %10s %9s %8s %7ss\n", set, nominal, n, cov, width, ccov, cwidth, seconds }' \
    "$work/$set/report/summary.txt"
done
