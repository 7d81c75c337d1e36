#!/usr/bin/env bash
# tarnel cv's own test folds (--fold-col: each row's fold, an empty cell in no
# test fold) and its refusals before any work; report/summary.json as a JSON
# reader sees it, for tarnel cv and for tarnelCV's report of two targets and
# of a classification target.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel
target="measured log solubility in mols per litre"
printf 'nEpochs 3\nepsEpoch 3\nMNN_HIDDEN_UNITS 4\nMNN_OUTPUTS_NUMBER 4\nONN_HIDDEN_UNITS 4\n' > short
# Rows 0, 4, 8, ... have no fold; the others are in fold (row mod 3).
head -61 "$source/data/esol.csv" | awk -F, 'NR == 1 { print $0 ",fold"; next }
  { r = NR - 2; print $0 "," (r % 4 == 0 ? "" : r % 3) }' > folds.csv

refused() {  # expected message part, then the arguments
  local want=$1; shift
  if "$T" cv folds.csv --target-col "$target" -o refused "$@" > out 2> err; then fail "accepted: $*"; fi
  grep -qF -- "$want" err || fail "'$*': $(cat err)"
  [ ! -e refused ] || fail "'$*' made the directory before refusing"
}
refused "--fold-col gives the test folds itself" --fold-col fold --split random
refused "--split takes random or scaffold, not chain" --split chain
refused "--scaffold-folds is --split scaffold" --scaffold-folds --split random
refused 'no column "folds"' --fold-col folds
sed '5s/,[0-9]*$/,1.5/' folds.csv > bad.csv
if "$T" cv bad.csv --target-col "$target" --fold-col fold -o refused > out 2> err; then fail "a fold of 1.5 was accepted"; fi
grep -qF 'bad.csv: row 3 (line 5): fold column "fold" holds "1.5"; expected a fold number' err || fail "$(cat err)"

"$T" cv folds.csv --target-col "$target" --fold-col fold --options short --models 2 --validation 0.4 -j 2 --no-plots -o cv \
  > cv.out 2> cv.err || { cat cv.err; fail "tarnel cv --fold-col"; }
for f in 0 1 2; do
  want=$(awk -F, -v f=$f 'NR > 1 && $NF == f { print NR - 2 }' folds.csv)
  got=$(tail -n +2 cv/test/cv/fold$f/test)
  # A test molecule with an element its fold never trained on is left out, and said so.
  left=$(grep -c "fold $f: molecule" cv.err || true)
  [ "$(echo "$want" | wc -l)" = $(($(echo "$got" | wc -l) + left)) ] || fail "fold $f tests $got, expected $want"
  for i in $got; do grep -qx "$i" <<< "$want" || fail "fold $f tests molecule $i"; done
done

# The page flags the molecules outside their intervals and out of the domain.
page=cv/report/report.html
if [ -e $page ]; then
  grep -q '<h2>Flagged test molecules</h2>' $page || fail "no flagged molecules on the page"
  grep -qE '[0-9]+ of [0-9]+ test molecules have their measured value <span class="flag">outside interval' $page ||
    fail "no count of the molecules outside their intervals"
  grep -qE '[0-9]+ of [0-9]+ are <span class="flag">out of domain' $page || fail "no count of the molecules out of domain"
fi

/usr/bin/python3 - cv/report/summary.json <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
assert (s["split"], s["folds"], s["models"]) == ("column", 3, 2), s
t, = s["targets"]
assert t["name"] == "measured log solubility in mols per litre" and t["task"] == "regression", t
assert 30 <= t["n"] <= 45, t["n"]
assert set(t["ensemble"]) == {"rmse", "mae", "r2", "spearman", "coverage", "width"}, t["ensemble"]
assert set(t["single"]) == {"rmse", "mae", "r2", "spearman"}, t["single"]
assert 0 <= t["ensemble"]["coverage"] <= 1 and t["ensemble"]["width"] > 0
assert s["mean"]["regression"]["targets"] == 1
PY

# tarnelCV: two regression targets with missing labels, and a classification target.
[ -x "$build/tarnelConvert" ] || exit 0
fixtures=$source/tests/data/endpoints
mkdir -p data
"$build/tarnelConvert" "$fixtures/two_solubilities.csv" --target-col measured --target-col esol -o data/two.dat > /dev/null 2>&1
"$build/tarnelConvert" "$fixtures/mutagenic.csv" --target-col Y -o data/ames.dat > /dev/null 2>&1
cp short two.options && echo "ONN_OUTPUTS_NUMBER 2" >> two.options
cp short ames.options && echo "classification 1" >> ames.options
for t in two ames; do
  "$build/tarnelCV" split -d $t.dat -t $t -k 3 -M 2 --options $t.options > /dev/null
  "$build/tarnelCV" run -t $t -j 2 --train-exe "$build/tarnelTrain" > /dev/null 2>&1 || fail "tarnelCV run $t"
  "$build/tarnelCV" report -t $t --no-plots > $t.out 2> $t.err || { cat $t.err; fail "tarnelCV report $t"; }
done
"$build/tarnelCV" report -t two --no-plots --html > /dev/null 2>&1 || fail "tarnelCV report --html of two targets"
for t in measured esol; do grep -q "<h2>$t (regression)</h2>" test/two/report/report.html || fail "no section of $t"; done
[ "$(head -1 test/two/report/predictions.csv)" = \
  "index,fold,label,smiles,measured_measured,predicted_measured,spread_measured,measured_esol,predicted_esol,spread_esol" ] ||
  fail "predictions.csv of two targets: $(head -1 test/two/report/predictions.csv)"
grep -q '^value,0.9,1,' test/ames/report/reliability.csv || fail "reliability.csv: $(cat test/ames/report/reliability.csv)"
/usr/bin/python3 - test/two/report/summary.json test/ames/report/summary.json data/two.dat <<'PY'
import json, sys
two, ames = (json.load(open(p)) for p in sys.argv[1:3])
assert [t["name"] for t in two["targets"]] == ["measured", "esol"], two
# Each target counts its own labels: the records' NA are left out.
lines = open(sys.argv[3]).read().split("\n")
labels = [lines[i + 1].split()[1:3] for i, l in enumerate(lines) if l.startswith("M  END")]
want = [sum(r[k] != "NA" for r in labels) for k in (0, 1)]
assert [t["n"] for t in two["targets"]] == want and want[0] < len(labels), ([t["n"] for t in two["targets"]], want)
assert two["mean"]["regression"]["targets"] == 2
t, = ames["targets"]
assert t["task"] == "classification" and t["n"] == 40, t
assert set(t["ensemble"]) == {"auroc", "auprc", "accuracy", "mcc", "brier", "brier_uncalibrated", "ece_uncalibrated", "brier_calibrated", "ece_calibrated"}
assert set(t["single"]) == {"auroc", "auprc", "accuracy", "mcc", "brier"}
PY
echo "tarnel_cv_folds_summary: ok"
