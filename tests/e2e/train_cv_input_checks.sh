#!/usr/bin/env bash
# tarnel train, predict and cv: a pipe as input reads as its file does; -o -
# is standard output where the output is one file; a
# refused setting leaves no output behind, so the corrected rerun can use it;
# a cross-validation where no test molecule could be predicted fails instead
# of reporting a table of nan.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

printf 'nEpochs 2\nepsEpoch 2\nMNN_HIDDEN_UNITS 3\nMNN_OUTPUTS_NUMBER 3\nONN_HIDDEN_UNITS 3\n' > short
head -31 "$source/data/esol.csv" > esol30.csv
quick=(--target-col "measured log solubility in mols per litre" --options short --models 2 -j 2)

# A pipe gives its text once: the model and the predictions are the file's.
"$T" train esol30.csv "${quick[@]}" -o file 2> file.err || { cat file.err; fail "train on a file"; }
"$T" train <(cat esol30.csv) "${quick[@]}" -o pipe 2> pipe.err || { cat pipe.err; fail "train on a pipe"; }
same() { grep -v -e '^command-line ' -e '^input ' "$1"; }
diff <(same file/manifest) <(same pipe/manifest) || fail "a pipe trains another model than its file"
"$T" predict file esol30.csv -o file.csv 2> /dev/null || fail "predict a file"
"$T" predict file <(cat esol30.csv) -o pipe.csv 2> predict.err || { cat predict.err; fail "predict a pipe"; }
cmp -s file.csv pipe.csv || fail "a pipe predicts other numbers than its file"

# -o - is standard output, with the file's bytes and nothing else; the
# commands that write a directory (or a data set file and its row map) refuse it.
"$T" predict file esol30.csv -o - > stdout.csv 2> stdout.err || { cat stdout.err; fail "predict -o -"; }
cmp -s file.csv stdout.csv || fail "predict -o - wrote other text than -o file.csv"
grep -q '^tarnel predict: predicted 30 of 30 molecules (standard output, ' stdout.err || fail "-o -: $(cat stdout.err)"
refusing=("train esol30.csv" "cv esol30.csv" "convert esol30.csv")
[ ! -x "$build/tarnelExplain" ] || refusing+=("explain file esol30.csv")
for command in "${refusing[@]}"; do
  # shellcheck disable=SC2086
  if "$T" $command -o - > dash.out 2> dash.err; then
    fail "$command -o - accepted"
  fi
  grep -q -- '-o - ' dash.err || fail "$command -o -: $(cat dash.err)"
  [ ! -s dash.out ] && [ ! -e ./- ] || fail "$command -o - wrote something"
done

# 30 rows give 3 validation molecules, too few for 90 % intervals (9): training
# warns, prediction leaves lower and upper empty (the status stays the
# molecule's) and says why, and gives them at a coverage the calibration can promise.
grep -qF 'warning: the prediction intervals are calibrated on 3 validation molecules, too few for a coverage of 0.9 (9 needed; --coverage 0.75 at most)' \
  file.err || fail "no warning of too few validation molecules: $(cat file.err)"
grep -qF 'tarnel predict: lower and upper are empty: the prediction intervals are calibrated on 3 validation molecules' stdout.err ||
  fail "predict does not say why lower and upper are empty: $(cat stdout.err)"
"$T" predict file esol30.csv -o covered.csv --coverage 0.75 2> covered.err || { cat covered.err; fail "--coverage 0.75"; }
/usr/bin/python3 - file.csv covered.csv <<'PY' || fail "intervals of too few validation molecules"
import csv, math, sys
empty, covered = (list(csv.DictReader(open(p, newline=""))) for p in sys.argv[1:3])
assert all(r["lower"] == r["upper"] == "" and r["status"] == "ok" for r in empty)
assert all(float(r["lower"]) < float(r["prediction"]) < float(r["upper"]) and r["status"] == "ok" for r in covered)
PY

# Labels of 0 and 1 learnt as measured values are most likely classes: said,
# and trained as asked; not said for classes or for measured values.
awk -F, 'NR == 1 { print "smiles,active"; next } { print $10 "," (NR % 2) }' esol30.csv > labels.csv
"$T" train labels.csv --target-col active --options short --models 1 -o labels_reg 2> labels.err || { cat labels.err; fail "train 0/1 labels"; }
grep -q '^tarnel train: note: every value of active is 0 or 1, learnt here as a measured value; --task classification' labels.err ||
  fail "no note of class-like labels: $(cat labels.err)"
"$T" train labels.csv --target-col active --options short --models 1 --task classification -o labels_class 2> labels.err ||
  { cat labels.err; fail "train 0/1 classes"; }
! grep -q 'note: every value' labels.err file.err || fail "a note of class-like labels where there are none"

# Refused before anything is created: seeds past the int range, for train and cv.
for command in train cv; do
  if "$T" $command esol30.csv "${quick[@]}" --seed-base 2147483647 -o over 2> over.err; then
    fail "$command took seeds past 2147483647"
  fi
  grep -q 'seeds would pass 2147483647' over.err || fail "$command: $(cat over.err)"
  [ ! -e over ] || fail "$command left $(find over | head -3) behind"
done

# Every molecule holds an element no other one has: no fold's model can predict
# any of its test molecules.
printf 'smiles,y\nCF,1\nCCl,2\nCBr,3\nCI,4\nCS,5\nCP,6\nC[SeH],7\nC[SiH3],8\nCB,9\nC[Te]C,10\n' > lone.csv
status=0
"$T" cv lone.csv --target-col y --options short --models 1 -k 2 --no-plots -o lone > lone.out 2> lone.err || status=$?
[ "$status" = 1 ] || fail "cv with nothing predicted: status $status, $(cat lone.out lone.err)"
grep -q 'no test molecule of any fold could be predicted' lone.err || fail "cv's message: $(cat lone.err)"
! grep -q nan lone.out || fail "a table of nan: $(cat lone.out)"
echo ok
