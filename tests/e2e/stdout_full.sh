#!/usr/bin/env bash
# Every program whose standard output is its result: the same command succeeds
# into /dev/null and, into a full device (where only the flush fails), ends
# with status 1 and the reason on standard error. Rows of programs this build
# lacks (no RDKit) are skipped.
set -uo pipefail
build=$1 source=$2
source "$(dirname "$0")/scratch.bash"
copy_tiny
"$build/tarnelTrain" -d tiny.dat -t fx -f 0 -m 0 -tsval > train.log 2>&1 || { cat train.log; echo "FAIL: training"; exit 1; }
head -31 "$source/data/esol.csv" > esol30.csv
printf 'nEpochs 2\nepsEpoch 2\nMNN_HIDDEN_UNITS 4\nMNN_OUTPUTS_NUMBER 3\nONN_HIDDEN_UNITS 3\n' > short
target="measured log solubility in mols per litre"
[ ! -x "$build/tarnel" ] || "$build/tarnel" train esol30.csv --target-col "$target" --options short --models 1 -o model 2> /dev/null
cv_args="cv esol30.csv --target-col '$target' --options short --models 1 -k 2 -j 1 --no-plots"

# program (in the build directory) | arguments; OUT is replaced by a fresh name per run
cases=$(cat <<EOF
tarnelPredict|-i data/tiny.dat -md test/fx -f 0 -m 0
tarnelCV|--help
tarnelCV|split -d tiny.dat -t OUT -k 3 -M 1
tarnelConvert|--help
tarnelExplain|--help
tarnel|--help
tarnel|--version
tarnel|predict --help
tarnel|predict model esol30.csv -o -
tarnel|$cv_args -o OUT
EOF
)

n=0 failed=0 skipped=0
while IFS='|' read -r program args; do
  n=$((n + 1))
  [ -x "$build/$program" ] || { echo "$n $program: not built, skipped"; skipped=$((skipped + 1)); continue; }
  problem=""
  for into in null full; do
    status=0
    eval "\"$build/$program\" ${args//OUT/out$n$into}" > "/dev/$into" 2> "err$n$into" || status=$?
    if [ $into = null ]; then
      [ $status = 0 ] || problem="status $status into /dev/null: $(head -n 2 "err$n$into")"
    else
      [ $status = 1 ] || problem="${problem:+$problem; }status $status into /dev/full"
      grep -qF "CANNOT WRITE standard output: No space left on device" "err$n$into" ||
        problem="${problem:+$problem; }message: $(head -n 2 "err$n$into")"
    fi
  done
  if [ -n "$problem" ]; then
    failed=$((failed + 1))
    echo "$n $program $args: FAIL: $problem"
  else
    echo "$n $program $args: ok"
  fi
done <<< "$cases"
echo "$n cases, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
