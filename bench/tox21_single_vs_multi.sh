#!/usr/bin/env bash
# Tox21: one model of the 12 assays against 12 models of one assay each,
# through the batch programs: the same 7829 molecules and the same 10 random
# folds (split seed 1, tarnelCV's), 1 seed model per fold, the default
# options with classification (and ONN_OUTPUTS_NUMBER 12 for the one model).
# A single-assay data set keeps every molecule (NA where the assay has no
# label), so its folds are the 12-assay set's. Prints per assay the pooled
# AUROC and AUPRC of both and the time each took; the experiments stay in WORK_DIR.
# Usage: bench/tox21_single_vs_multi.sh BUILD_DIR WORK_DIR    TARNEL_CV_JOBS sets -j (default 4)
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2/data"
work=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$work"
assays=(NR-AR NR-AR-LBD NR-AhR NR-Aromatase NR-ER NR-ER-LBD NR-PPAR-gamma SR-ARE SR-ATAD5 SR-HSE SR-MMP SR-p53)
columns=()
for a in "${assays[@]}"; do columns+=(--target-col "$a"); done
"$build/tarnelConvert" "$source_dir/data/tox21.csv" --smiles-col smiles "${columns[@]}" -o data/tox21.dat > convert.log 2>&1
for k in "${!assays[@]}"; do
  # The record's last line: label, 12 targets, logP -> label, target k, logP.
  awk -v k=$k -v name="${assays[$k]}" 'NR == 1 { print "targets 1 " name; next }
    /^mol[0-9]+ / && NF == 14 { print $1, $(k + 2), $14; next } { print }' data/tox21.dat > data/tox21_$k.dat
done
printf 'classification 1\nONN_OUTPUTS_NUMBER 12\n' > multi.options
printf 'classification 1\n' > single.options
run() {  # test, data set, options
  rm -rf "test/$1"
  "$build/tarnelCV" split -d "$2" -t "$1" -k 10 -M 1 --options "$3" > /dev/null
  local start=$(date +%s)
  "$build/tarnelCV" run -t "$1" -j "${TARNEL_CV_JOBS:-4}" --train-exe "$build/tarnelTrain" > "$1.run.log" 2>&1
  echo "$1 $(($(date +%s) - start))" >> times.txt
  "$build/tarnelCV" report -t "$1" --no-plots > "$1.report" 2>&1
}
rm -f times.txt
run multi tox21.dat multi.options
for k in "${!assays[@]}"; do run single$k tox21_$k.dat single.options; done
/usr/bin/python3 - "${assays[@]}" <<'PY'
import json, sys
assays = sys.argv[1:]
times = dict(line.split() for line in open("times.txt"))
multi = {t["name"]: t for t in json.load(open("test/multi/report/summary.json"))["targets"]}
print(f"{'assay':<14} {'n':>5} {'12-assay AUROC':>15} {'AUPRC':>6} {'single AUROC':>13} {'AUPRC':>6} {'single s':>9}")
sums = [0.0] * 4
for k, a in enumerate(assays):
    m, s = multi[a], json.load(open(f"test/single{k}/report/summary.json"))["targets"][0]
    row = [m["ensemble"]["auroc"], m["ensemble"]["auprc"], s["ensemble"]["auroc"], s["ensemble"]["auprc"]]
    sums = [x + y for x, y in zip(sums, row)]
    print(f"{a:<14} {m['n']:>5} {row[0]:>15.3f} {row[1]:>6.3f} {row[2]:>13.3f} {row[3]:>6.3f} {times[f'single{k}']:>9}")
total = sum(int(times[f"single{k}"]) for k in range(len(assays)))
print(f"{'mean':<14} {'':>5} {sums[0] / 12:>15.3f} {sums[1] / 12:>6.3f} {sums[2] / 12:>13.3f} {sums[3] / 12:>6.3f}")
print(f"time: one 12-assay model per fold {times['multi']} s; 12 single-assay models per fold {total} s in all")
PY
