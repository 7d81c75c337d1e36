#!/usr/bin/env bash
# Kills tarnelTrain with SIGKILL at 30 seeded random moments of a small run
# (150 epochs on six molecules, ten kept). Odd kills hit a first run in an
# empty model directory, even kills a retraining over a complete model. After
# each kill, tarnelPredict on the directory must either print exactly the
# predictions of an uninterrupted run (a complete model) or refuse with a
# message and status 1. Then the same training command, run again, must leave
# the directory as the uninterrupted run does: the same model files byte for
# byte, no temporary file, and logs whose last lines (one per epoch or
# molecule of the new run) are the uninterrupted run's; the logs are appended
# to, so the lines of the killed run stay in front of them.
set -uo pipefail
build=$1 source=$2
kills=${TARNEL_KILLS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

layout() {  # directory
  mkdir -p "$1"
  cp -r "$source/tests/data/tiny/data" "$source/tests/data/tiny/test" "$1/"
  chmod -R u+w "$1"
  sed -i 's/^nEpochs .*/nEpochs 150/; s/^epsEpoch .*/epsEpoch 150/' "$1/test/fx/fold0/model0/myOptions"
}
train() { (cd "$1" && exec "$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log 2> train.err); }
predict() {  # the table of -o holds the predictions
  rm -f "$1/predictions.csv"
  (cd "$1" && timeout 20 "$build/tarnelPredict" -i data/tiny.dat -md test/fx -f 0 -m 0 -o predictions.csv \
     > predict.log 2> predict.err)
}
model=test/fx/fold0/model0
now_ms() { date +%s%3N; }

# The uninterrupted run.
layout "$work/ref"
start=$(now_ms)
train "$work/ref" || fail "the uninterrupted run failed"
duration=$(( $(now_ms) - start ))
predict "$work/ref" || fail "prediction with the uninterrupted model failed"
reference=$(cat "$work/ref/predictions.csv")
ref=$work/ref/$model
[ "$(wc -l < "$ref/models")" = 10 ] || fail "the reference run keeps $(wc -l < "$ref/models") models"
echo "uninterrupted run: ${duration} ms; predictions:"; echo "$reference"

model_files() { (cd "$1" && ls | grep -E '^(MNN|ONN)[0-9]+$|^(models|bound|totalAtoms|MAX_CHILDREN|flag|flagVal)$' | sort); }
same_tail() {  # file name: the last lines of the re-run equal the whole reference file
  local lines; lines=$(wc -l < "$ref/$1")
  cmp -s <(tail -n "$lines" "$dir/$1") "$ref/$1"
}

RANDOM=20240611
printf '%-3s %-6s %-10s %-8s %-60s %s\n' "#" "ms" "state" "models" "tarnelPredict after the kill" "re-run"
failed=0
for i in $(seq 1 "$kills"); do
  case_dir=$work/kill$i
  layout "$case_dir"
  kind=first
  if [ $((i % 2)) = 0 ]; then cp -r "$ref/." "$case_dir/$model/"; kind=retrain; fi
  # A moment within the run (it takes a little longer while being watched).
  delay=$(( (RANDOM * 32768 + RANDOM) % (duration * 11 / 10 + 1) ))
  # Started directly, so that $! is tarnelTrain itself.
  (cd "$case_dir" && exec "$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log 2> train.err) &
  pid=$!
  sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"
  if kill -KILL "$pid" 2>/dev/null; then state=killed; else state=finished; fi
  wait "$pid" 2>/dev/null
  dir=$case_dir/$model
  listed=no; [ -e "$dir/models" ] && listed=yes
  problem=""
  predict "$case_dir"
  status=$?
  if [ "$status" = 0 ]; then
    after="predicted"
    [ "$(cat "$case_dir/predictions.csv")" = "$reference" ] || problem="predictions differ from the complete model's"
  elif [ "$status" = 1 ] && [ -s "$case_dir/predict.err" ]; then
    after="refused: $(grep -v '^$' "$case_dir/predict.err" | head -n 1 | cut -c 1-50)"
  else
    after="status $status"; problem="prediction neither predicted nor refused"
  fi
  grep -qE 'Sanitizer|runtime error:' "$case_dir/predict.err" && problem="sanitizer report in prediction"
  rerun=same
  if ! train "$case_dir"; then
    rerun="failed"; problem="${problem:+$problem; }re-run failed: $(head -n 1 "$case_dir/train.err")"
  else
    [ "$(model_files "$dir")" = "$(model_files "$ref")" ] || problem="${problem:+$problem; }other model files"
    for f in $(model_files "$ref"); do cmp -s "$dir/$f" "$ref/$f" || problem="${problem:+$problem; }$f differs"; done
    ls -A "$dir" | grep -q '\.tmp$' && problem="${problem:+$problem; }temporary file left"
    for f in logError logValidationError logTPVal logTP; do
      same_tail "$f" || problem="${problem:+$problem; }last lines of $f differ"
    done
    predict "$case_dir" && [ "$(cat "$case_dir/predictions.csv")" = "$reference" ] ||
      problem="${problem:+$problem; }predictions after the re-run differ"
  fi
  [ -z "$problem" ] || { rerun="FAIL"; failed=$((failed + 1)); }
  printf '%-3s %-6s %-10s %-8s %-60s %s\n' "$i" "$delay" "$state/${kind:0:5}" "$listed" "$after" "$rerun"
  [ -z "$problem" ] || echo "    -> $problem"
  rm -rf "$case_dir"
done
echo "$kills kills, $failed failed"
[ "$failed" = 0 ]
