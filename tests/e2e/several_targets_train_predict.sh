#!/usr/bin/env bash
# Several targets and classification through the batch programs: tarnelConvert
# writes a data set of two targets with missing labels (and refuses a repeated
# or unknown column before writing anything), tarnelTrain learns both and logs
# them per target, tarnelPredict gives the test molecules the values logTP
# holds, one line and one pair of columns per target; a classification model
# predicts probabilities and refuses labels other than 0 and 1. Skipped when
# tarnelConvert is not built (no RDKit).
set -euo pipefail
build=$1
source=$2
[ -x "$build/tarnelConvert" ] || { echo "tarnelConvert not built: skipped"; exit 77; }
. "$source/tests/e2e/scratch.bash"
expect_status() {
  local want=$1; shift
  local got=0
  "$@" > last.out 2>&1 || got=$?
  [ "$got" -eq "$want" ] || { cat last.out; fail "'$*' gave status $got, expected $want"; }
}
fixtures=$source/tests/data/endpoints
mkdir -p data

for bad in "measured measured" "measured nope"; do
  set -- $bad
  expect_status 1 "$build/tarnelConvert" "$fixtures/two_solubilities.csv" --target-col "$1" --target-col "$2" \
    -o data/bad.dat
  [ ! -e data/bad.dat ] || fail "a refused conversion wrote data/bad.dat"
done
grep -qF -- "--target-col measured is given twice" <(
  "$build/tarnelConvert" "$fixtures/two_solubilities.csv" --target-col measured --target-col measured -o x 2>&1 || true)

expect_status 0 "$build/tarnelConvert" "$fixtures/two_solubilities.csv" --target-col measured --target-col esol \
  -o data/two.dat
grep -qF "skipped row 33 (line 35): no target value in any of the 2 target columns" last.out ||
  fail "row 33, without either label, was not skipped"
[ "$(head -1 data/two.dat)" = "targets 2 measured esol" ] || fail "header: $(head -1 data/two.dat)"
# Row 3 misses its measured value, row 5 its estimate.
[ "$(grep '^mol3 ' data/two.dat | cut -d' ' -f2)" = NA ] || fail "row 3's measured value is not NA"
[ "$(grep '^mol5 ' data/two.dat | cut -d' ' -f3)" = NA ] || fail "row 5's estimate is not NA"

options() {
  printf '%s\n' "classes 1" "ONN_OUTPUTS_NUMBER $1" "ONN_HIDDEN_UNITS 4" "MNN_OUTPUTS_NUMBER 4" \
    "MNN_HIDDEN_UNITS 4" "seed 5" "epsilon 0.01" "nEpochs 4" "batchBlocks 3" "folds 1" \
    "epsilonMin 0.001" "epsEpoch 4" "properties 0" "adam 1" "${@:2}"
}
lists() {  # test 0..7, train 8..31, validation 32 to the last molecule $2
  mkdir -p "test/$1/fold0/model0"
  { echo 8; seq 0 7; } > "test/$1/fold0/test"
  { echo 24; seq 8 31; } > "test/$1/fold0/train"
  { echo $(($2 - 31)); seq 32 "$2"; } > "test/$1/fold0/validation"
}

lists two 38
d=test/two/fold0/model0
options 2 > "$d/myOptions"
expect_status 0 "$build/tarnelTrain" -d two.dat -t two -f 0 -m 0 -tsval
[ "$(cat "$d/targets")" = "$(printf 'measured\nesol')" ] || fail "targets file: $(cat "$d/targets")"
[ "$(head -1 "$d/bound")" = 8 ] || fail "bound file of two targets holds $(head -1 "$d/bound") values"
awk -F'\t' 'NF != 4 { exit 1 }' "$d/logTP" || fail "logTP lines are not prediction, label for each of two targets"
[ "$(awk -F'\t' 'NR == 4 { print $2 }' "$d/logTP")" = NA ] || fail "test molecule 3's missing label is not NA in logTP"
awk -F'\t' 'NF != 7 { exit 1 }' "$d/logValidationError" || fail "logValidationError: three fields per target and the mean loss"
grep -q "^Validation RMSE and AAE of esol at epoch 3 " last.out || fail "no per-target validation line"

expect_status 0 "$build/tarnelPredict" -i data/two.dat -md test/two -o predicted.csv
[ "$(head -1 predicted.csv)" = "position,label,prediction_measured,spread_measured,prediction_esol,spread_esol" ] ||
  fail "table header: $(head -1 predicted.csv)"
[ "$(wc -l < predicted.csv)" = 40 ] || fail "table rows"
lines=$(awk '/^TARNEL DESTRUCTOR/ { print a; print b } { a = b; b = $0 }' last.out)
for k in 1 2; do
  printed=$(echo "$lines" | sed -n "${k}p" | cut -d' ' -f1-8)
  logged=$(cut -f $((2 * k - 1)) "$d/logTP" | tr '\n' ' ' | sed 's/ $//')
  [ "$printed" = "$logged" ] || fail "target $k: tarnelPredict printed '$printed', logTP holds '$logged'"
done

expect_status 0 "$build/tarnelConvert" "$fixtures/mutagenic.csv" --target-col Y -o data/ames.dat
lists ames 39
d=test/ames/fold0/model0
options 1 "classification 1" "balance 1" > "$d/myOptions"
expect_status 0 "$build/tarnelTrain" -d ames.dat -t ames -f 0 -m 0 -tsval
grep -q "^Validation LOG LOSS and AUROC of target1 at epoch 3 " last.out || fail "no classification validation line"
awk -F'\t' '$1 <= 0 || $1 >= 1 || ($2 != 0 && $2 != 1) { exit 1 }' "$d/logTP" ||
  fail "logTP does not hold probabilities and labels 0/1"
expect_status 0 "$build/tarnelPredict" -i data/ames.dat -md test/ames
awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' last.out |
  awk '{ for (i = 1; i <= NF; ++i) if ($i <= 0 || $i >= 1) exit 1; if (NF != 40) exit 1 }' ||
  fail "tarnelPredict did not print 40 probabilities"
sed -i '/^classification/d; /^balance/d' "$d/myOptions"
expect_status 1 "$build/tarnelPredict" -i data/ames.dat -md test/ames
grep -qF "WAS TRAINED WITH EXTENSIONS classification; ITS OPTIONS GIVE none" last.out || fail "a changed task was not refused"

# The front door predicts a classification model's probabilities as tarnelPredict does
# (the networks': tarnelPredict has no trees head).
if [ -x "$build/tarnel" ]; then
  printf '%s\n' "classification 1" "nEpochs 3" "epsEpoch 3" > classify.options
  expect_status 0 "$build/tarnel" train "$fixtures/mutagenic.csv" --target-col Y --options classify.options --models 1 --trees-head 0 \
    -o ames-model
  expect_status 0 "$build/tarnel" predict ames-model "$fixtures/mutagenic.csv" -o front.csv
  expect_status 0 "$build/tarnelPredict" -i data/ames.dat -md ames-model -m 0 -o batch.csv
  paste -d, <(python3 -c 'import csv, sys; [print(r["prediction"]) for r in csv.DictReader(open(sys.argv[1]))]' front.csv) \
    <(tail -n +2 batch.csv | cut -d, -f3) |
    awk -F, '{ d = $1 - $2; if (d < 0) d = -d; if (d > 1e-5 || $1 <= 0 || $1 >= 1) exit 1 }' ||
    fail "tarnel predict and tarnelPredict disagree on the classification model's probabilities"
fi

# A label other than 0 or 1 ends a classification run before it trains.
awk 'NR > 1 && /^mol12 / { $2 = 2 } { print }' data/ames.dat > data/ames2.dat
lists ames2 39
options 1 "classification 1" > test/ames2/fold0/model0/myOptions
expect_status 1 "$build/tarnelTrain" -d ames2.dat -t ames2 -f 0 -m 0 -vl
grep -qF "data/ames2.dat: molecule 12 (mol12): the label of target is 2; a classification label is 0, 1 or NA" last.out ||
  { cat last.out; fail "label 2 not refused"; }
echo "several targets and classification"
