#!/usr/bin/env bash
# With every extension key in myOptions: training runs, the model directory
# records them, predicts its test molecules again exactly as logTP holds them,
# and refuses options that no longer ask for them.
source "$(dirname "$0")/cv/common.bash"

# The first 40 ESOL molecules; the first eight are the test list and a file of their own.
mkdir -p data test/ext/fold0/model0
esol_head 40 data/small.dat
esol_head 8 data/small_test.dat
{ echo 8; seq 0 7; } > test/ext/fold0/test
{ echo 24; seq 8 31; } > test/ext/fold0/train
{ echo 8; seq 32 39; } > test/ext/fold0/validation
d=test/ext/fold0/model0
printf '%s\n' "classes 1" "ONN_OUTPUTS_NUMBER 1" "ONN_HIDDEN_UNITS 3" "MNN_OUTPUTS_NUMBER 3" \
  "MNN_HIDDEN_UNITS 4" "seed 11" "epsilon 0.01" "nEpochs 4" "batchBlocks 3" "folds 1" \
  "epsilonMin 0.001" "epsEpoch 4" "properties 1" "childSums 1" "atomInputs 1" "parentBond 1" \
  "adam 1" "linearOutput 1" > "$d/myOptions"

expect_status 0 "$BUILD_DIR/tarnelTrain" -d small.dat -t ext -f 0 -m 0 -tsval
[ "$(cat "$d/flag")" = DONE ] || fail "no flag"
[ "$(wc -l < "$d/logTP")" = 8 ] || fail "logTP lines"
[ "$(cat "$d/extensions")" = "$(printf 'childSums 1\natomInputs 1\nparentBond 1\nadam 1\nlinearOutput 1')" ] ||
  fail "extensions file: $(cat "$d/extensions")"

expect_status 0 "$BUILD_DIR/tarnelPredict" -i data/small_test.dat -md test/ext -f 0 -m 0
printed=$(awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' last.out)
logged=$(cut -f 1 "$d/logTP" | tr '\n' ' ')
[ "$printed" = "$logged" ] || fail "tarnelPredict printed '$printed', logTP holds '$logged'"

sed -i '/^childSums\|^atomInputs\|^parentBond/d' "$d/myOptions"
expect_status 1 "$BUILD_DIR/tarnelPredict" -i data/small_test.dat -md test/ext -f 0 -m 0
expect_output "THE MODEL IN test/ext/fold0/model0 WAS TRAINED WITH EXTENSIONS childSums atomInputs parentBond linearOutput; ITS OPTIONS GIVE linearOutput"
echo "extensions train and predict"
