#!/usr/bin/env bash
# Main job on the bundled data set: one seeded 80/10/10 split of data/esol.dat,
# a model trained with the default options below (-tsval), then tarnelPredict on
# the test molecules and their RMSE, AAE and r².
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${TARNEL_SKIP_SETUP:-}" ]; then tools/setup.sh; fi
build=${TARNEL_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

work=${TARNEL_DEMO_DIR:-$build/esol-demo}
seed=${TARNEL_SPLIT_SEED:-2024}
rm -rf "$work"
mkdir -p "$work/data" "$work/test/esol/fold0/model0"
cp data/esol.dat "$work/data/esol.dat"
cd "$work"

# Default options (docs/defaults.md). A model is read from
# test/esol/fold0/model0/myOptions; every key is documented there.
cat > test/esol/fold0/model0/myOptions <<OPTIONS
classes 1
ONN_OUTPUTS_NUMBER 1
ONN_HIDDEN_UNITS ${ONN_HIDDEN_UNITS:-10}
MNN_OUTPUTS_NUMBER ${MNN_OUTPUTS_NUMBER:-8}
MNN_HIDDEN_UNITS ${MNN_HIDDEN_UNITS:-10}
seed ${MODEL_SEED:-7}
epsilon ${EPSILON:-0.02}
nEpochs ${NEPOCHS:-300}
batchBlocks ${BATCH_BLOCKS:-4}
folds 1
epsilonMin ${EPSILON_MIN:-0.001}
epsEpoch ${EPS_EPOCH:-${NEPOCHS:-300}}
properties ${PROPERTIES:-1}
OPTIONS

# Seeded split: a Fisher-Yates shuffle driven by the Park-Miller generator
# (exact in awk's doubles, so every awk gives the same split).
awk -v seed="$seed" -v dir=test/esol/fold0 'NR == 1 {
  n = $1; x = seed % 2147483647; if (x <= 0) x += 2147483646
  for (i = 0; i < n; i++) p[i] = i
  for (i = n - 1; i > 0; i--) { x = (x * 16807) % 2147483647; j = x % (i + 1); t = p[i]; p[i] = p[j]; p[j] = t }
  nTrain = int(n * 0.8); nVal = int(n * 0.1); nTest = n - nTrain - nVal
  print nTrain > (dir "/train");  for (i = 0; i < nTrain; i++) print p[i] > (dir "/train")
  print nVal > (dir "/validation"); for (i = nTrain; i < nTrain + nVal; i++) print p[i] > (dir "/validation")
  print nTest > (dir "/test");    for (i = nTrain + nVal; i < n; i++) print p[i] > (dir "/test")
  exit }' data/esol.dat

# The test molecules as a data set file of their own, in test-list order.
awk 'FNR == NR { if (FNR > 1) want[$1] = FNR - 2; next }
  FNR == 1 { next }
  { rec = rec $0 "\n" }
  afterEnd { if (m in want) { out[want[m]] = rec; kept++ }; m++; rec = ""; afterEnd = 0; next }
  /^M  END/ { afterEnd = 1 }
  END { print kept + 0; for (k = 0; k < kept; k++) printf "%s", out[k] }' \
  test/esol/fold0/test data/esol.dat > data/esol_test.dat

start=$(date +%s)
"$root/$build/tarnelTrain" -d esol.dat -t esol -f 0 -m 0 -tsval > train.log
trained=$(date +%s)
"$root/$build/tarnelPredict" -i data/esol_test.dat -md test/esol -f 0 -m 0 > predict.log
end=$(date +%s)

# The prediction line is the one before the destructor's line.
predictions=$(awk '/^TARNEL DESTRUCTOR/ { print prev } { prev = $0 }' predict.log)
targets=$(awk '/^M  END/ { getline; printf "%s ", $2 }' data/esol_test.dat)
echo "$predictions" "|" "$targets" | awk -v epochs="$(awk '{ n++ } END { print n }' test/esol/fold0/model0/logError)" \
  -v trainTime=$((trained - start)) -v predictTime=$((end - trained)) '{
  for (i = 1; $i != "|"; i++) p[i - 1] = $i
  n = i - 1
  for (k = 0; k < n; k++) t[k] = $(i + 1 + k)
  for (k = 0; k < n; k++) { d = t[k] - p[k]; se += d * d; ae += (d < 0 ? -d : d); st += t[k]; sp += p[k] }
  mt = st / n; mp = sp / n
  for (k = 0; k < n; k++) { stt += (t[k] - mt)^2; spp += (p[k] - mp)^2; stp += (t[k] - mt) * (p[k] - mp) }
  printf "test molecules %d, epochs %d, training %d s, prediction %d s\n", n, epochs, trainTime, predictTime
  printf "test RMSE %.4f  AAE %.4f  r2 %.4f\n", sqrt(se / n), ae / n, (stp * stp) / (stt * spp) }'
