#!/usr/bin/env bash
# Two trainers in one model directory: the second is refused with the first's
# process id while the first runs, and a killed holder blocks no later run.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$source/tests/data/tiny/data" "$source/tests/data/tiny/test" "$work/"
chmod -R u+w "$work"
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
dir=test/fx/fold0/model0
T="$build/tarnelTrain -d tiny.dat -t fx -f 0 -m 0 -tsval"

sed -i 's/^nEpochs .*/nEpochs 1000000/; s/^epsEpoch .*/epsEpoch 1000000/' "$dir/myOptions"
$T > first.log 2>&1 &
first=$!
for _ in $(seq 600); do
  [ -s "$dir/lock" ] && break
  kill -0 "$first" 2>/dev/null || fail "the first run ended early: $(tail -n 3 first.log)"
  sleep 0.1
done
[ "$(cat "$dir/lock")" = "$first" ] || fail "lock file holds '$(cat "$dir/lock" 2>/dev/null)', not $first"

status=0
$T > second.log 2> second.err || status=$?
[ "$status" = 1 ] || fail "second run: status $status"
grep -qF "CANNOT LOCK $dir: process $first is writing it" second.err || fail "second run: $(cat second.err)"

kill -KILL "$first"
wait "$first" 2>/dev/null || true
first=""
sed -i 's/^nEpochs .*/nEpochs 2/; s/^epsEpoch .*/epsEpoch 2/' "$dir/myOptions"
$T > third.log 2>&1 || fail "run after the killed holder: $(tail -n 3 third.log)"
[ ! -s "$dir/lock" ] || fail "a finished run left its id in the lock file"
echo "lock checks passed"
