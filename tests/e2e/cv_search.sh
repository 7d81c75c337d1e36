#!/usr/bin/env bash
# tarnelCV search with the stand-in trainer: candidates of a grid and of random
# draws, their options and seeds, inner folds that keep the outer test
# molecules out, the ranking, best.options, refused spaces, a resumed search
# after a kill, and the SLURM script of a search.
source "$(dirname "$0")/cv/common.bash"
make_data set.dat 60
expect_status 0 "$CV" split -d set.dat -t e -k 4 -M 1
cat > grid.space <<'SPACE'
mode grid            # every combination
epsilon 0.01 0.02
batchBlocks 1 to 5 step 2
nEpochs 40
SPACE
expect_status 0 "$CV" search -t e --space grid.space --seeds 2 --inner-folds 3 -j 4 --train-exe "$FAKE"
s=test/e.search
[ "$(wc -l < calls)" -eq 48 ] || fail "expected 6 candidates x 2 seeds x 4 inner folds = 48 runs, got $(wc -l < calls)"
[ "$(sed -n 5p $s/candidates)" = "c4 epsilon 0.02 batchBlocks 3 nEpochs 40" ] || fail "grid order: $(sed -n 5p $s/candidates)"
# Candidate 4, seed 2 is model 9; the other options keep the defaults.
for line in "seed 2" "epsilon 0.02" "batchBlocks 3" "nEpochs 40" "ONN_HIDDEN_UNITS 15" "folds 4"; do
  grep -qx "$line" $s/fold0/model9/myOptions || fail "model 9 lacks '$line'"
done
# Inner fold F of outer fold F holds none of the outer fold's test molecules, and covers the rest.
for f in 0 1 2 3; do
  grep -qx "fold$f outer fold $f inner fold 0" $s/origins || fail "origin of inner fold $f"
  inner=$(tail -n +2 $s/fold$f/train $s/fold$f/validation $s/fold$f/test | grep -E '^[0-9]+$' | sort -n)
  [ -z "$(comm -12 <(echo "$inner" | sort) <(tail -n +2 test/e/fold$f/test | sort))" ] || fail "inner fold $f uses outer test molecules"
  [ "$(echo "$inner" | wc -l)" -eq 45 ] || fail "inner fold $f does not hold the 45 development molecules"
done
# The stand-in predicts target + (model + 1) / 100: candidate c (models 2c, 2c+1) scores (4c + 3) / 200.
expect_output "1    c0        0.01    1           40      0.0150 0.0071 0.0150"
expect_output "6    c5        0.02    5           40      0.1150 0.0071 0.1150"
expect_output "best c0 (RMSE 0.0150)"
grep -qx "batchBlocks 1" $s/best.options && grep -qx "seed 1" $s/best.options || fail "best.options"
[ "$(head -1 $s/results.csv)" = "candidate,epsilon,batchBlocks,nEpochs,runs,finished,rmse,rmse_sd,ensemble_rmse" ] ||
  fail "results.csv header"
expect_status 0 "$CV" split -d set.dat -t best -k 4 -M 1 --options $s/best.options
# A switch the best candidate turns off is written out, so that a split over
# the defaults (switches on) trains that candidate.
printf 'mode grid\nadam 0\nnEpochs 40\n' > off.space
expect_status 0 "$CV" search -t e --name off --space off.space --train-exe "$FAKE"
grep -qx "adam 0" test/e.off/best.options || fail "best.options leaves adam out"
expect_status 0 "$CV" split -d set.dat -t offbest -k 4 -M 1 --options test/e.off/best.options
grep -q "^adam" test/offbest/fold0/model0/myOptions && fail "the split of best.options trains with Adam"

# Random draws: distinct, within their ranges, the same for the same space; a list
# too short for the draws asked for gives every combination once.
cat > random.space <<'SPACE'
mode random 5
random-seed 3
epsilon log 0.003 0.1   # not below the default epsilonMin, which the trainer refuses
MNN_HIDDEN_UNITS uniform 5 20
properties 0 1
SPACE
expect_status 0 "$CV" search -t e --name r1 --space random.space --outer 1,3 --no-run
expect_status 0 "$CV" search -t e --name r2 --space random.space --outer 1,3 --no-run
cmp -s test/e.r1/candidates test/e.r2/candidates || fail "the same space drew other candidates"
[ "$(wc -l < test/e.r1/candidates)" -eq 5 ] || fail "expected 5 random candidates"
[ "$(sort -u -k2 test/e.r1/candidates | wc -l)" -eq 5 ] || fail "random candidates repeat"
awk '!($3 >= 0.003 && $3 <= 0.1 && $5 ~ /^[0-9]+$/ && $5 >= 5 && $5 <= 20) { exit 1 }' test/e.r1/candidates ||
  fail "random draws out of range: $(cat test/e.r1/candidates)"
expect_output "-    c4 "   # --no-run: nothing trained, every candidate listed as unfinished
expect_output "0 of 2 runs"
printf 'mode random 10\nproperties 0 1\nbatchBlocks 2 4\n' > small.space
expect_status 0 "$CV" search -t e --name r3 --space small.space --no-run
[ "$(wc -l < test/e.r3/candidates)" -eq 4 ] || fail "2 x 2 lists should give 4 candidates"
# Steps finer than an integer key's unit give each whole value once.
printf 'mode grid\nnEpochs 1 to 3 step 0.4\n' > fine.space
expect_status 0 "$CV" search -t e --name r4 --space fine.space --no-run
[ "$(cut -d' ' -f3 test/e.r4/candidates | tr '\n' ' ')" = "1 2 3 " ] ||
  fail "1 to 3 step 0.4 of nEpochs should give 1 2 3: $(cat test/e.r4/candidates)"

# Refused spaces and settings, each naming the fault.
while IFS='|' read -r text message; do
  printf '%b' "$text" > bad.space
  expect_status 1 "$CV" search -t e --name bad --space bad.space --no-run
  expect_output "$message"
  [ -e test/e.bad ] && fail "a refused space left test/e.bad"
done <<'CASES'
mode grid\nepsilon 0.1\nepsilonn 0.2\n|bad.space line 3: unknown option 'epsilonn' (did you mean epsilon?)
mode grid\nn_epochs 5 10\n|unknown option 'n_epochs' (did you mean nEpochs?)
mode random 3\nepsilon uniform nan 0.1\n|bad.space line 2: LO is nan; expected a finite number
mode random 3\nepsilon log 0.01 inf\n|bad.space line 2: HI is inf; expected a finite number
mode grid\nnEpochs nan to 3 step 1\n|bad.space line 2: LO is nan; expected a finite number
mode grid\nepsilon 0.01 to 0.1 step nan\n|bad.space line 2: the step is nan; expected a finite number
mode grid\nepsilon nan\n|expected a finite decimal number, got 'nan'
mode grid\nseed 1 2\n|seed is set by the search
mode grid\nfolds 3\n|folds is set by the search
mode grid\nepsilon log 0.01 0.1\n|only 'mode random' can draw from
mode random 0\nepsilon 0.1\n|between 1 and 100000
mode sometimes\nepsilon 0.1\n|expected 'mode grid' or 'mode random N'
epsilon 0.1\n|no 'mode grid' or 'mode random N' line
mode grid\nbatchBlocks 2.5\n|bad.space line 2: option batchBlocks
mode grid\nbatchBlocks 0 1\n|batchBlocks must be at least 1
mode grid\nepsilon 0.1 to 0.01 step 0.01\n|HI is below LO
mode grid\nepsilon 0.1\nepsilon 0.2\n|option epsilon is given twice
mode grid\n|no options to search
CASES
expect_status 1 "$CV" search -t e --name bad --space grid.space --outer 4 --no-run
expect_output "fold 4 is not a fold of the experiment"

# Resume: a search killed mid-way trains only what had not finished.
echo 0.3 > fake_sleep
rm -f calls fake_pids
"$CV" search -t e --name k --space grid.space -j 2 --train-exe "$FAKE" > last.out 2>&1 &
pid=$!
for _ in $(seq 100); do [ "$(cat calls 2>/dev/null | wc -l)" -ge 8 ] && break; sleep 0.1; done
kill -TERM $pid
code=0; wait $pid || code=$?
[ $code -eq 1 ] || { cat last.out; fail "the killed search gave status $code"; }
done_before=$(ls test/e.k/fold*/model*/flag | wc -l)
[ "$done_before" -ge 4 ] && [ "$done_before" -lt 24 ] || fail "the kill landed outside the search ($done_before runs done)"
rm fake_sleep calls
expect_status 0 "$CV" search -t e --name k --space grid.space -j 2 --train-exe "$FAKE"
expect_output "resuming"
expect_output "$done_before finished before, skipped"
[ "$(wc -l < calls)" -eq $((24 - done_before)) ] || fail "the resumed search trained $(wc -l < calls) runs"
expect_output "best c0 (RMSE 0.0100)"
# A resumed search must be the same search.
expect_status 1 "$CV" search -t e --name k --space grid.space --seeds 2 --no-run
expect_output "holds a search with other settings or another space"

# As a SLURM array: one task per inner fold x candidate x seed.
expect_status 0 "$CV" search -t e --name sl --space grid.space --outer 0,2 --slurm --train-exe "$FAKE"
expect_output "(12 array tasks)"
grep -qx "#SBATCH --array=0-11" test/e.sl/slurm.sh || fail "SLURM array size"
echo "cv_search: ok"
