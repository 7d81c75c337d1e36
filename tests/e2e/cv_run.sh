#!/usr/bin/env bash
# tarnelCV run with a stand-in trainer: runs in parallel, reports a failure
# with its log and goes on, skips finished runs, reruns them with --force from
# a clean model directory, and counts "status 0 without flag" as a failure.
source "$(dirname "$0")/cv/common.bash"
make_data set.dat 40
expect_status 0 "$CV" split -d set.dat -t r -k 4 -M 2
echo 0.5 > fake_sleep
touch fake_fail_2_1

expect_status 1 "$CV" run -t r -j 4 --train-exe "$FAKE"
expect_output "FAILED fold 2 model 1 (exit status 1)"
expect_output "CANNOT OPEN logError file"          # the log's last lines
expect_output "[8/8] 1 failed"
expect_output "7 finished, 1 failed, 0 skipped"
[ "$(wc -l < calls)" -eq 8 ] || fail "expected 8 trainer runs, got $(wc -l < calls)"
[ "$(sort -n concurrency | tail -1)" -ge 2 ] || fail "runs did not overlap with -j 4"
[ "$(sort -n concurrency | tail -1)" -le 4 ] || fail "more than 4 runs at once with -j 4"
for f in 0 1 2 3; do for m in 0 1; do
  [ "$f$m" = 21 ] && continue
  [ -e test/r/fold$f/model$m/flag ] || fail "fold $f model $m did not finish"
  grep -q "fake training of fold $f model $m" test/r/fold$f/model$m/tarnelTrain.log || fail "fold $f model $m log"
done; done
grep -q -- "-d set.dat -t r" test/r/fold0/model0/tarnelTrain.log 2>/dev/null && fail "log holds a shell line"

# A second run only repeats the failed pair; it also reports with -j 1.
rm fake_fail_2_1 calls fake_sleep
expect_status 0 "$CV" run -t r -j 1 --train-exe "$FAKE"
expect_output "7 finished before, skipped"
[ "$(cat calls)" = "2 1" ] || fail "the re-run trained $(paste -sd, calls), expected only 2 1"

# --force reruns everything from clean directories: logTP is not appended twice.
rm calls
expect_status 0 "$CV" run -t r --force --train-exe "$FAKE"
[ "$(wc -l < calls)" -eq 8 ] || fail "--force did not rerun every pair"
[ "$(wc -l < test/r/fold0/model0/logTP)" -eq "$(head -1 test/r/fold0/test)" ] || fail "logTP kept old lines"
[ -e test/r/fold0/model0/myOptions ] || fail "--force removed myOptions"
expect_status 0 "$CV" report -t r --no-plots

# Exit status 0 without a flag file is a failure too.
touch fake_noflag_1_0
expect_status 1 "$CV" run -t r --force -j 2 --train-exe "$FAKE"
expect_output "FAILED fold 1 model 0 (exit status 0 but no flag file)"

# SIGTERM stops the running trainers and the command; nothing counts as finished.
rm -f fake_noflag_1_0 fake_pids
echo 30 > fake_sleep
"$CV" run -t r --force -j 2 --train-exe "$FAKE" > last.out 2>&1 &
cv_pid=$!
for _ in $(seq 50); do [ "$(cat fake_pids 2>/dev/null | wc -l)" -ge 2 ] && break; sleep 0.1; done
kill -TERM $cv_pid
code=0; wait $cv_pid || code=$?
[ $code -eq 1 ] || { cat last.out; fail "an interrupted run gave status $code"; }
expect_output "stopping 2 running trainers"
for p in $(cat fake_pids); do kill -0 "$p" 2>/dev/null && fail "trainer $p still runs after the interrupt"; done
[ "$(wc -l < fake_pids)" -eq 2 ] || fail "new trainers started after the interrupt"
rm fake_sleep

# A trainer that does not exist is refused before anything runs.
expect_status 1 "$CV" run -t r --train-exe ./no-such-trainer
expect_output "training program not found"
echo "cv_run: ok"
