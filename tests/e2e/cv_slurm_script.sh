#!/usr/bin/env bash
# tarnelCV slurm: the batch script has one array task per fold x model, starts
# in the experiment directory, runs the trainer like `run` does (skipping
# finished pairs unless --force), and works as a plain script given a task id.
source "$(dirname "$0")/cv/common.bash"
make_data set.dat 30
expect_status 0 "$CV" split -d set.dat -t s -k 3 -M 2
expect_status 0 "$CV" slurm -t s --train-exe "$FAKE" --partition debug --time 0:10:00 --max-running 4
expect_output "wrote $WORK/test/s/slurm.sh (6 array tasks)"
script=test/s/slurm.sh
[ -x $script ] || fail "script not executable"
bash -n $script || fail "script is not valid bash"
for line in "#SBATCH --array=0-5%4" "#SBATCH --chdir=$WORK" "#SBATCH --partition=debug" "#SBATCH --time=0:10:00" \
            "#SBATCH --output=$WORK/test/s/slurm/task-%a.out" "fold=\$((task / 2))" "model=\$((task % 2))"; do
  grep -qxF -- "$line" $script || fail "script lacks the line: $line"
done
grep -qF -- "'$FAKE' -d 'set.dat' -t 's' -f \"\$fold\" -m \"\$model\" -tsval" $script || fail "trainer command"
grep -q 'flag' $script || fail "no skip of finished pairs"

# Task 3 = fold 1, model 1; stale files in its directory are cleared first,
# links as links (a dangling one would be written through), the lock file kept.
echo stale > test/s/fold1/model1/logTP
ln -s "$WORK/outside.tmp" test/s/fold1/model1/models.tmp
touch test/s/fold1/model1/lock
( cd / && SLURM_ARRAY_TASK_ID=3 bash "$WORK/$script" ) > task.out 2>&1 || { cat task.out; fail "task 3 failed"; }
grep -q "fold 1 model 1 finished" task.out || fail "task 3 did not report"
[ -e test/s/fold1/model1/flag ] || fail "task 3 did not train fold 1 model 1"
grep -q stale test/s/fold1/model1/logTP && fail "stale logTP lines survived"
[ -L test/s/fold1/model1/models.tmp ] && fail "a dangling link survived the task's clean-up"
[ -e test/s/fold1/model1/lock ] || fail "the task's clean-up removed the trainer's lock file"
( cd "$WORK" && SLURM_ARRAY_TASK_ID=3 bash $script ) > task.out 2>&1
grep -q "finished before; skipped" task.out || fail "a finished task was not skipped"
# A failing task exits 1 and shows its log.
touch fake_fail_0_1
code=0; ( SLURM_ARRAY_TASK_ID=1 bash $script ) > task.out 2>&1 || code=$?
[ $code -eq 1 ] && grep -q "CANNOT OPEN logError file" task.out || fail "a failed task did not report (status $code)"

expect_status 0 "$CV" slurm -t s --train-exe "$FAKE" --force
grep -q '/flag" ]; then$' test/s/slurm.sh && grep -q 'skipped' test/s/slurm.sh && fail "--force script still skips"
grep -qx "#SBATCH --array=0-5" test/s/slurm.sh || fail "array without limit"
expect_status 1 "$CV" slurm -t s --train-exe "$FAKE" --wait
expect_output "--wait needs --submit"
echo "cv_slurm_script: ok"
