#!/usr/bin/env bash
# A short tarnelCV search with the real trainer on 40 ESOL molecules: every
# candidate trains on its inner folds and gets a finite score, and the best
# options make a new experiment.
source "$(dirname "$0")/cv/common.bash"
mkdir -p data
esol_head 40 data/small.dat
printf 'ONN_HIDDEN_UNITS 4\nMNN_OUTPUTS_NUMBER 4\nMNN_HIDDEN_UNITS 4\nnEpochs 12\nepsEpoch 12\n' > small.options
expect_status 0 "$CV" split -d small.dat -t q -k 2 -M 1 --validation 0.2 --options small.options
printf 'mode grid\nepsilon 0.005 0.05\nbatchBlocks 1 4\n' > q.space
expect_status 0 "$CV" search -t q --space q.space --options small.options --inner-folds 2 --inner-runs 2 -j 4 \
  --train-exe "$BUILD_DIR/tarnelTrain"
for f in 0 1 2 3; do for m in 0 1 2 3; do
  [ "$(wc -l < test/q.search/fold$f/model$m/logError)" -eq 12 ] || fail "fold $f model $m did not train 12 epochs"
done; done
awk -F, 'NR > 1 && $5 == 4 && $6 > 0 && $6 < 10 { ++ok } END { exit ok != 4 }' test/q.search/results.csv ||
  fail "scores: $(cat test/q.search/results.csv)"
grep -qx "MNN_HIDDEN_UNITS 4" test/q.search/best.options || fail "best.options lost the base options"
expect_status 0 "$CV" split -d small.dat -t best -k 2 -M 1 --options test/q.search/best.options
echo "cv_search_real: ok"
