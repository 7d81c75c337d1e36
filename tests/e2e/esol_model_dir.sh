#!/usr/bin/env bash
# On a small split of the bundled ESOL data: the model directory of -vl and
# -tsval runs, tarnelPredict against logTP, repeatability and restart.
set -euo pipefail
build=$1 source=$2
source "$(dirname "$0")/scratch.bash"
mkdir -p data

# The first 40 molecules, and the last eight of them again as a file of their own.
awk 'NR == 1 { next } { rec = rec $0 "\n" } after { out[m++] = rec; rec = ""; after = 0; if (m == 40) exit; next }
  /^M  END/ { after = 1 }
  END { print 40 > "data/small.dat"; for (k = 0; k < 40; k++) printf "%s", out[k] > "data/small.dat"
        print 8 > "data/small_test.dat"; for (k = 32; k < 40; k++) printf "%s", out[k] > "data/small_test.dat" }' \
  "$source/data/esol.dat"

layout() {  # experiment name, mode
  mkdir -p "test/$1/fold0/model0"
  { echo 24; seq 0 23; } > "test/$1/fold0/train"
  { echo 8; seq 24 31; } > "test/$1/fold0/validation"
  { echo 8; seq 32 39; } > "test/$1/fold0/test"
  printf '%s\n' "classes 1" "ONN_OUTPUTS_NUMBER 1" "ONN_HIDDEN_UNITS 3" "MNN_OUTPUTS_NUMBER 3" \
    "MNN_HIDDEN_UNITS 4" "seed 11" "epsilon 0.05" "nEpochs 4" "batchBlocks 3" "folds 1" \
    "epsilonMin 0.01" "epsEpoch 4" "properties 1" > "test/$1/fold0/model0/myOptions"
}

layout vl
"$build/tarnelTrain" -d small.dat -t vl -f 0 -m 0 -vl > vl.log
d=test/vl/fold0/model0
for f in bound totalAtoms MAX_CHILDREN logError logValidationError models logTPVal flagVal MNN0 ONN3 logTP; do
  [ -e "$d/$f" ] || fail "-vl left no $f"
done
[ ! -e "$d/flag" ] || fail "-vl wrote flag"
[ ! -s "$d/logTP" ] || fail "-vl wrote logTP lines"
[ "$(cat "$d/flagVal")" = DONE ] && [ "$(wc -c < "$d/flagVal")" = 4 ] || fail "flagVal"
[ "$(wc -l < "$d/logError")" = 4 ] || fail "logError lines"
awk -F '\t' 'NF != 3 { exit 1 }' "$d/logError" "$d/logValidationError" || fail "log columns"
[ "$(wc -l < "$d/logTPVal")" = 8 ] && awk -F '\t' 'NF != 2 { exit 1 }' "$d/logTPVal" || fail "logTPVal layout"
[ "$(wc -l < "$d/models")" = 4 ] || fail "models lines"
[ "$(head -1 "$d/bound")" = 6 ] && [ "$(wc -l < "$d/bound")" = 7 ] || fail "bound layout"
grep -qx '[0-9]*' "$d/MAX_CHILDREN" && [ "$(tail -c 1 "$d/MAX_CHILDREN" | od -An -c | tr -d ' ')" != '\n' ] ||
  fail "MAX_CHILDREN layout"

layout ts
"$build/tarnelTrain" -d small.dat -t ts -f 0 -m 0 -tsval > ts.log
d=test/ts/fold0/model0
[ "$(cat "$d/flag")" = DONE ] && [ "$(wc -c < "$d/flag")" = 4 ] || fail "flag"
[ "$(wc -l < "$d/logTP")" = 8 ] && awk -F '\t' 'NF != 2 { exit 1 }' "$d/logTP" || fail "logTP layout"

# tarnelPredict on the test molecules prints exactly logTP's predictions.
"$build/tarnelPredict" -i data/small_test.dat -md test/ts -f 0 -m 0 > predict.log
printed=$(awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' predict.log)
logged=$(cut -f 1 "$d/logTP" | tr '\n' ' ')
[ "$printed" = "$logged" ] || fail "tarnelPredict printed '$printed', logTP holds '$logged'"

# -o adds a table whose predictions equal the standard-output line, and leaves that line as it was.
"$build/tarnelPredict" -i data/small_test.dat -md test/ts -f 0 -m 0 -o table.csv > predict_o.log
cmp -s predict.log predict_o.log || fail "-o changed the standard output"
[ "$(head -1 table.csv)" = "position,label,prediction,spread" ] || fail "table header"
[ "$(tail -n +2 table.csv | cut -d, -f3 | tr '\n' ' ')" = "$logged" ] || fail "table predictions differ"
tail -n +2 table.csv | awk -F, -v n=8 '$1 != NR - 1 || $2 == "" || $4 == "" || $4 < 0 { exit 1 } END { if (NR != n) exit 1 }' ||
  fail "table rows"
if "$build/tarnelPredict" -i data/small_test.dat -md test/ts -o 2> usage.err > /dev/null; then fail "-o without value accepted"; fi
grep -q '^USAGE: ./tarnelPredict' usage.err || fail "-o without value: no usage"

# The same run again gives a byte-identical directory.
cp -r test/ts first
rm -rf test/ts/fold0/model0 && mkdir -p test/ts/fold0/model0 && cp first/fold0/model0/myOptions test/ts/fold0/model0/
"$build/tarnelTrain" -d small.dat -t ts -f 0 -m 0 -tsval > ts2.log
diff -r first test/ts > /dev/null || fail "two identical runs differ"

# A restart at epoch 2 trains epochs 2 and 3 with the rates the first run used there.
"$build/tarnelTrain" -d small.dat -t ts -f 0 -m 0 -tsval -restart 2 > restart.log
[ "$(grep '^Epoch:' restart.log | tr '\n' ' ')" = "Epoch:2 Epoch:3 " ] || fail "restart epochs"
[ "$(grep '^epsilon:' restart.log)" = "$(grep '^epsilon:' ts.log | tail -2)" ] || fail "restart rates"
[ "$(wc -l < "$d/models")" = 2 ] || fail "restart models lists this run's two epochs"

# A validation list of one molecule is refused before training.
echo "1 24" > test/ts/fold0/validation
if "$build/tarnelTrain" -d small.dat -t ts -f 0 -m 0 -vl > refused.log 2> refused.err; then fail "one validation molecule accepted"; fi
grep -q "AT LEAST 2 ARE NEEDED" refused.err || fail "refusal message"
echo "model directory checks passed"
