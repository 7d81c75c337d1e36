#!/usr/bin/env bash
# tarnel cv on 120 ESOL rows: fold 1's model is exactly what tarnel train makes
# from the rows outside fold 1's test set (same weights), and the report reads
# every fold's predictions.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

head -121 "$source/data/esol.csv" > esol120.csv
printf 'nEpochs 4\nepsEpoch 4\nMNN_HIDDEN_UNITS 6\nMNN_OUTPUTS_NUMBER 4\nONN_HIDDEN_UNITS 4\n' > short
target="measured log solubility in mols per litre"
# A validation share of 0.15 gives each fold's intervals 12 molecules, enough for 90 %.
"$T" cv esol120.csv --target-col "$target" --options short --models 2 -k 3 --seed 7 --validation 0.15 -j 3 --no-plots -o cv \
  > cv.out 2> cv.err || { cat cv.err; fail "cv"; }
# A test molecule with an element its fold's training rows lack is left out, and said so.
n=$(awk '$1 == "ensemble" { print $2 }' cv.out)
left=$(grep -c 'has no prediction (element' cv.err || true)
[ $((n + left)) = 120 ] || fail "report covers $n test molecules, $left left out: $(cat cv.err)"
[ "$(wc -l < cv/report/predictions.csv)" = $((n + 1)) ] || fail "predictions.csv rows"
[ "$(head -1 cv/data/esol120.dat.molecules.csv)" = "index,id,smiles" ] || fail "molecule side file"

# The rows outside fold 1's test set, in file order, through tarnel train.
tail -n +2 cv/test/cv/fold1/test | awk 'NR == FNR { test[$1 + 2] = 1; next } FNR == 1 || !(FNR in test)' - esol120.csv \
  > fold1.csv
[ "$(wc -l < fold1.csv)" = $((121 - $(head -1 cv/test/cv/fold1/test))) ] || fail "fold 1 rows"
"$T" train fold1.csv --target-col "$target" --options short --models 2 --seed 7 --validation 0.15 -j 2 -o trained 2> train.err ||
  { cat train.err; fail "train"; }
strip() { grep -v -e '^command-line ' -e '^input' "$1"; }
diff <(strip cv/models/fold1/manifest) <(strip trained/manifest) || fail "fold 1's manifest differs from tarnel train's"
for k in 0 1; do
  for f in trained/fold0/model$k/[MO]NN*; do
    cmp -s "$f" "cv/models/fold1/fold0/model$k/$(basename "$f")" || fail "$f differs"
  done
done

# Fold 1's intervals were calibrated on its own training rows only, as tarnel
# train calibrates them, and the report's bounds for its test molecules are
# what tarnel predict writes for them.
cmp -s cv/models/fold1/intervals trained/intervals || fail "fold 1's intervals differ from tarnel train's"
tail -n +2 cv/test/cv/fold1/test | awk 'NR == FNR { test[$1 + 2] = 1; next } FNR == 1 || (FNR in test)' - esol120.csv \
  > test1.csv
"$T" predict trained test1.csv -o test1.out 2> /dev/null || fail "predict fold 1's test rows"
python3 - cv/report/predictions.csv test1.out <<'PY' || fail "the report's intervals are not tarnel predict's"
import csv, sys
report = [r for r in csv.DictReader(open(sys.argv[1])) if r["fold"] == "1"]
predicted = [r for r in csv.DictReader(open(sys.argv[2])) if r["status"] == "ok"]
assert len(report) == len(predicted) > 0, (len(report), len(predicted))
for r, p in zip(report, predicted):
    for key in ("predicted", "lower", "upper"):
        assert float(r[key]) == float(p["prediction" if key == "predicted" else key]), (r, p)
PY
grep -q '^Prediction intervals (0.900 nominal coverage' cv/report/summary.txt || fail "no interval coverage in the summary"
grep -q '^  normalised by the spread: coverage [01]\.[0-9]*, mean width' cv/report/summary.txt || fail "interval coverage line"
echo ok
