#!/usr/bin/env bash
# With every extension key in myOptions: training runs, the model directory
# predicts its test molecules again exactly as logTP holds them, and a weight
# pair trained without the node-input keys is refused by name.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p data
fail() { echo "FAIL: $*"; exit 1; }

# The first 40 ESOL molecules, and the last eight of them as a file of their own.
awk 'NR == 1 { next } { rec = rec $0 "\n" } after { out[m++] = rec; rec = ""; after = 0; if (m == 40) exit; next }
  /^M  END/ { after = 1 }
  END { print 40 > "data/small.dat"; for (k = 0; k < 40; k++) printf "%s", out[k] > "data/small.dat"
        print 8 > "data/small_test.dat"; for (k = 32; k < 40; k++) printf "%s", out[k] > "data/small_test.dat" }' \
  "$source/data/esol.dat"

layout() {  # experiment name, extra option lines...
  local name=$1
  shift
  mkdir -p "test/$name/fold0/model0"
  { echo 24; seq 0 23; } > "test/$name/fold0/train"
  { echo 8; seq 24 31; } > "test/$name/fold0/validation"
  { echo 8; seq 32 39; } > "test/$name/fold0/test"
  printf '%s\n' "classes 1" "ONN_OUTPUTS_NUMBER 1" "ONN_HIDDEN_UNITS 3" "MNN_OUTPUTS_NUMBER 3" \
    "MNN_HIDDEN_UNITS 4" "seed 11" "epsilon 0.01" "nEpochs 4" "batchBlocks 3" "folds 1" \
    "epsilonMin 0.001" "epsEpoch 4" "properties 1" "$@" > "test/$name/fold0/model0/myOptions"
}

layout ext childSums\ 1 atomInputs\ 1 parentBond\ 1 adam\ 1 linearOutput\ 1
"$build/tarnelTrain" -d small.dat -t ext -f 0 -m 0 -tsval > ext.log || fail "training with extensions: $(tail -3 ext.log)"
d=test/ext/fold0/model0
[ "$(cat "$d/flag")" = DONE ] || fail "no flag"
[ "$(wc -l < "$d/logTP")" = 8 ] || fail "logTP lines"

"$build/tarnelPredict" -i data/small_test.dat -md test/ext -f 0 -m 0 > predict.log
printed=$(awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' predict.log)
logged=$(cut -f 1 "$d/logTP" | tr '\n' ' ')
[ "$printed" = "$logged" ] || fail "tarnelPredict printed '$printed', logTP holds '$logged'"

# The same weights under options without the node-input keys are refused, naming the file.
sed -i '/^childSums\|^atomInputs\|^parentBond/d' "$d/myOptions"
if "$build/tarnelPredict" -i data/small_test.dat -md test/ext -f 0 -m 0 > refused.log 2> refused.err; then
  fail "weights of another shape were accepted"
fi
grep -q "test/ext/fold0/model0/MNN" refused.err || fail "the refusal does not name the file: $(cat refused.err)"
echo "extensions train and predict"
