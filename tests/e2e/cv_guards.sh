#!/usr/bin/env bash
# tarnelCV guarding an experiment: inputs changed since the split are refused,
# one writer at a time (the second is told the holder's pid), trainers die with
# a killed run, links in model directories are removed and never followed, and
# a result that cannot reach standard output is a failure.
source "$(dirname "$0")/cv/common.bash"
make_data set.dat 24
expect_status 0 "$CV" split -d set.dat -t g -k 3 -M 2
grep -q '^datasha256 [0-9a-f]\{64\}$' test/g/experiment && [ "$(grep -c '^listsha256 [0-9a-f]\{64\}$' test/g/experiment)" -eq 9 ] ||
  fail "split recorded no checksums"

# Changed inputs: the data set (same size, other bytes), a reordered test list.
cp data/set.dat keep.dat
sed -i 's/^mol3 0.3 0$/mol3 0.4 0/' data/set.dat
for cmd in run slurm report; do
  # shellcheck disable=SC2046
  expect_status 1 "$CV" $cmd -t g $([ $cmd = report ] || echo --train-exe "$FAKE")
  expect_output "the data set ./data/set.dat has changed ($(wc -c < keep.dat) bytes then, $(wc -c < keep.dat) now, other bytes) since 'tarnelCV split'"
done
cp keep.dat data/set.dat
expect_status 0 "$CV" run -t g --train-exe "$FAKE"
cp test/g/fold1/test keep.list
{ head -1 keep.list; tail -n +2 keep.list | sort -rn; } > test/g/fold1/test
expect_status 1 "$CV" report -t g --no-plots
expect_output "the list file ./test/g/fold1/test has changed since 'tarnelCV split'"
cp keep.list test/g/fold1/test
expect_status 0 "$CV" report -t g --no-plots

# An experiment recorded by an earlier version, with 64-bit checksums of
# another kind, still loads; its data set's size is still checked.
cp test/g/experiment keep.experiment
sed -i 's/^datasha256 .*/datasum 89abcdef01234567/; s/^listsha256 .*/listsum 0123456789abcdef/' test/g/experiment
expect_status 0 "$CV" report -t g --no-plots
echo "extra 0 0" >> data/set.dat
expect_status 1 "$CV" report -t g --no-plots
expect_output "the data set ./data/set.dat has changed ($(wc -c < keep.dat) bytes then, $(wc -c < data/set.dat) now)"
cp keep.dat data/set.dat
cp keep.experiment test/g/experiment

# A result that cannot be written is a failure, not a success.
expect_status 1 sh -c '"$0" report -t g --no-plots > /dev/full' "$CV"
expect_output "CANNOT WRITE standard output: No space left on device"

# Clean-up removes links as links: a dangling one is not written through, a
# link to a directory does not empty it.
mkdir -p outside && touch outside/keep
ln -s "$WORK/outside/models.tmp" test/g/fold0/model0/models.tmp
ln -s "$WORK/outside" test/g/fold0/model0/linked
expect_status 0 "$CV" run -t g --force --train-exe "$FAKE"
[ -e test/g/fold0/model0/models.tmp ] || [ -L test/g/fold0/model0/models.tmp ] && fail "dangling link survived the clean-up"
[ -L test/g/fold0/model0/linked ] && fail "link to a directory survived the clean-up"
[ -e outside/keep ] && [ ! -e outside/models.tmp ] || fail "clean-up reached outside the experiment"

# One writer: while a run holds the experiment, run, slurm and report are refused
# with its pid; SIGKILL of the run takes its trainers with it.
rm -f fake_pids
echo 30 > fake_sleep
"$CV" run -t g --force -j 2 --train-exe "$FAKE" > first.out 2>&1 &
cv_pid=$!
for _ in $(seq 100); do [ "$(cat fake_pids 2>/dev/null | wc -l)" -ge 2 ] && break; sleep 0.1; done
[ "$(wc -l < fake_pids)" -ge 2 ] || fail "the trainers did not start"
for cmd in run slurm report; do
  # shellcheck disable=SC2046
  expect_status 1 "$CV" $cmd -t g $([ $cmd = report ] || echo --train-exe "$FAKE")
  expect_output "process $cv_pid is writing it"
done
kill -KILL $cv_pid
wait $cv_pid 2>/dev/null || true
# A dead trainer may stay a zombie until init reaps it: that counts as dead.
alive() { [ -e "/proc/$1" ] && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }
for p in $(cat fake_pids); do
  for _ in $(seq 50); do alive "$p" || break; sleep 0.1; done
  alive "$p" && fail "trainer $p outlived the killed run"
done
rm fake_sleep
expect_status 0 "$CV" run -t g --train-exe "$FAKE"   # the lock went with the killed run
echo "cv_guards: ok"
