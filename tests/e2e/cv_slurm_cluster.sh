#!/usr/bin/env bash
# tarnelCV slurm --submit on a real one-node SLURM cluster started here
# (slurm_cluster.bash: for this machine alone, on free local ports). A
# small experiment of the real trainer goes through `slurm --submit --wait`, then `report` must
# read its results. Skipped (status 77) where SLURM or munge is missing or
# will not start here; everything started is stopped by its pid at the end.
source "$(dirname "$0")/cv/common.bash"
source "$SOURCE_DIR/tests/e2e/slurm_cluster.bash"
trap 'slurm_cluster_stop; rm -rf "$WORK"' EXIT
slurm_cluster_start $WORK/cluster

# The experiment: the first 30 molecules of ESOL, 2 folds x 2 models of the
# real trainer, small networks and 12 epochs (the trainer keeps 10).
mkdir -p data
esol_head 30 data/small.dat
printf 'ONN_HIDDEN_UNITS 5\nMNN_OUTPUTS_NUMBER 5\nMNN_HIDDEN_UNITS 5\nnEpochs 12\nepsEpoch 12\n' > small.options
expect_status 0 "$CV" split -d small.dat -t c -k 2 -M 2 --validation 0.2 --options small.options
code=0
timeout 150 "$CV" slurm -t c --train-exe "$BUILD_DIR/tarnelTrain" --submit --wait > submit.out 2>&1 || code=$?
cat submit.out
[ $code -eq 0 ] || { slurm_cluster_logs; cat test/c/slurm/*.out 2>/dev/null; fail "slurm --submit --wait gave status $code"; }
for f in 0 1; do for m in 0 1; do
  [ -e test/c/fold$f/model$m/flag ] || { slurm_cluster_logs; fail "array task for fold $f model $m did not finish"; }
  [ "$(wc -l < test/c/fold$f/model$m/logError)" -eq 12 ] || fail "fold $f model $m did not train 12 epochs"
done; done
grep -q "fold 1 model 0 finished" test/c/slurm/task-2.out || fail "task 2's output lacks its report"
expect_status 0 "$CV" report -t c --no-plots
expect_output "2 folds x 2 models, 30 test molecules"
awk -F, '$1 == "pooled" && $2 == "ensemble" && $3 == 30 && $4 > 0 && $4 < 10 { ok = 1 } END { exit !ok }' \
  test/c/report/metrics.csv || fail "report of the SLURM results: $(grep pooled,ensemble test/c/report/metrics.csv)"
echo "cv_slurm_cluster: ok"
