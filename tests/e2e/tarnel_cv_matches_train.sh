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
"$T" cv esol120.csv --target-col "$target" --options short --models 2 -k 3 --seed 7 -j 3 --no-plots -o cv \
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
"$T" train fold1.csv --target-col "$target" --options short --models 2 --seed 7 -j 2 -o trained 2> train.err ||
  { cat train.err; fail "train"; }
strip() { grep -v -e '^command-line ' -e '^input' "$1"; }
diff <(strip cv/models/fold1/manifest) <(strip trained/manifest) || fail "fold 1's manifest differs from tarnel train's"
for k in 0 1; do
  for f in trained/fold0/model$k/[MO]NN*; do
    cmp -s "$f" "cv/models/fold1/fold0/model$k/$(basename "$f")" || fail "$f differs"
  done
done
echo ok
