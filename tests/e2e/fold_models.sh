#!/usr/bin/env bash
# Two folds of the six-molecule fixture, each with its own training range: a
# fold's predictions use its own bound, a restart continues from the fold's own
# weights, and a run longer than epsEpoch keeps its rate at epsilonMin.
set -euo pipefail
build=$1 source=$2
source "$(dirname "$0")/scratch.bash"
copy_tiny

options=test/fx/fold0/model0/myOptions
sed -i 's/^nEpochs .*/nEpochs 5/' "$options"  # epsEpoch stays 2, epsilonMin 0.01
mkdir -p test/fx/fold1/model0
echo "4 2 3 4 5" > test/fx/fold1/train
echo "2 0 1" > test/fx/fold1/validation
echo "2 0 1" > test/fx/fold1/test
for f in 0 1; do
  "$build/tarnelTrain" -d tiny.dat -t fx -f $f -m 0 -tsval > train$f.log 2>&1 || { cat train$f.log; fail "fold $f training"; }
done
cmp -s test/fx/fold0/model0/bound test/fx/fold1/model0/bound && fail "the folds share a training range; the test shows nothing"

# The rate falls to epsilonMin after epsEpoch epochs and stays there.
rates=$(grep '^epsilon:' train0.log | cut -d: -f2 | tr '\n' ' ')
[ "$rates" = "0.05 0.03 0.01 0.01 0.01 " ] || fail "rates $rates"

# Fold 1's model predicts its test molecules (0 and 1) as the trainer logged them.
"$build/tarnelPredict" -i data/tiny.dat -md test/fx -f 1 -m 0 > predict1.log
printed=$(awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' predict1.log | cut -d ' ' -f 1-2)
logged=$(cut -f 1 test/fx/fold1/model0/logTP | tr '\n' ' ' | sed 's/ $//')
[ "$printed" = "$logged" ] || fail "fold 1 predicted '$printed', its logTP holds '$logged'"

# A restart of fold 1 needs only fold 1's own pair.
epoch=$(head -n 1 test/fx/fold1/model0/models)
rm -f test/fx/fold0/model0/MNN* test/fx/fold0/model0/ONN*
"$build/tarnelTrain" -d tiny.dat -t fx -f 1 -m 0 -tsval -restart "$epoch" > restart.log 2>&1 ||
  { cat restart.log; fail "restart of fold 1 from its own epoch $epoch"; }
echo "fold checks passed"
