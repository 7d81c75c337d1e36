#!/usr/bin/env bash
# tarnelCV slurm --submit on a real one-node SLURM cluster started here, for
# this machine alone: munged, slurmctld and slurmd with their configuration,
# sockets, state and logs in a temporary directory, on free local ports. A
# small experiment of the real trainer goes through `slurm --submit --wait`, then `report` must
# read its results. Skipped (status 77) where SLURM or munge is missing or
# will not start here; everything started is stopped by its pid at the end.
source "$(dirname "$0")/cv/common.bash"

skip() { echo "SKIPPED: $*"; exit 77; }
for p in munged mungekey slurmctld slurmd sbatch sinfo squeue; do
  command -v $p >/dev/null || skip "$p not installed (tools/setup.sh installs slurm-wlm and munge)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start jobs"

C=$WORK/cluster
mkdir -p $C/state $C/spool $C/munge && chmod 700 $C/munge
pids=()
stop_all() {
  # Jobs of this private cluster only (SLURM_CONF points at it): a waiting sbatch then returns.
  if [ -n "${SLURM_CONF:-}" ] && [ -s $C/slurmctld.pid ]; then
    timeout 5 squeue -h -o %A 2>/dev/null | xargs -r timeout 5 scancel 2>/dev/null || true
  fi
  for pidfile in $C/slurmd.pid $C/slurmctld.pid $C/munge/munged.pid; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  sleep 1
  for pidfile in $C/slurmd.pid $C/slurmctld.pid $C/munge/munged.pid; do
    [ -s "$pidfile" ] && kill -9 "$(cat "$pidfile")" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap stop_all EXIT
show_logs() { for l in $C/*.log $C/munge/*.log; do echo "== $l"; tail -n 20 "$l"; done 2>/dev/null; }

# munged with its own key and socket.
mungekey --create --keyfile=$C/munge/munge.key >/dev/null 2>&1 || skip "mungekey cannot create a key"
chmod 400 $C/munge/munge.key
munged --force --key-file=$C/munge/munge.key --socket=$C/munge/munge.sock --pid-file=$C/munge/munged.pid \
  --log-file=$C/munge/munged.log --seed-file=$C/munge/munged.seed > $C/munge/start.out 2>&1 ||
  { cat $C/munge/start.out; skip "munged does not start here"; }

# Two free local ports.
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 20000))
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null || { echo $p; return; }
  done
  return 1
}
ctl_port=$(free_port) && node_port=$(free_port) || skip "no free local port"
[ "$ctl_port" != "$node_port" ] || node_port=$((ctl_port + 1))
node=$(hostname -s)
cat > $C/slurm.conf <<CONF
ClusterName=tarneltest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctl_port
SlurmdPort=$node_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$C/munge/munge.sock
StateSaveLocation=$C/state
SlurmdSpoolDir=$C/spool
SlurmctldPidFile=$C/slurmctld.pid
SlurmdPidFile=$C/slurmd.pid
SlurmctldLogFile=$C/slurmctld.log
SlurmdLogFile=$C/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 RealMemory=100 State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$C/slurm.conf
slurmctld -c -f $SLURM_CONF > $C/slurmctld.out 2>&1 || { cat $C/slurmctld.out; show_logs; skip "slurmctld does not start here"; }
slurmd -f $SLURM_CONF -N $node > $C/slurmd.out 2>&1 || { cat $C/slurmd.out; show_logs; skip "slurmd does not start here"; }
for _ in $(seq 60); do
  state=$(timeout 5 sinfo -h -N -o %T 2>/dev/null | head -1 || true)
  [ "$state" = idle ] && break
  sleep 0.5
done
[ "$state" = idle ] || { show_logs; skip "the SLURM node did not come up (state '$state')"; }
echo "SLURM cluster up: node $node, slurmctld port $ctl_port, slurmd port $node_port"

# The experiment: the first 30 molecules of ESOL, 2 folds x 2 models of the
# real trainer, small networks and 12 epochs (the trainer keeps 10).
mkdir -p data
esol_head 30 data/small.dat
printf 'ONN_HIDDEN_UNITS 5\nMNN_OUTPUTS_NUMBER 5\nMNN_HIDDEN_UNITS 5\nnEpochs 12\nepsEpoch 12\n' > small.options
expect_status 0 "$CV" split -d small.dat -t c -k 2 -M 2 --validation 0.2 --options small.options
code=0
timeout 150 "$CV" slurm -t c --train-exe "$BUILD_DIR/tarnelTrain" --submit --wait > submit.out 2>&1 || code=$?
cat submit.out
[ $code -eq 0 ] || { show_logs; cat test/c/slurm/*.out 2>/dev/null; fail "slurm --submit --wait gave status $code"; }
for f in 0 1; do for m in 0 1; do
  [ -e test/c/fold$f/model$m/flag ] || { show_logs; fail "array task for fold $f model $m did not finish"; }
  [ "$(wc -l < test/c/fold$f/model$m/logError)" -eq 12 ] || fail "fold $f model $m did not train 12 epochs"
done; done
grep -q "fold 1 model 0 finished" test/c/slurm/task-2.out || fail "task 2's output lacks its report"
expect_status 0 "$CV" report -t c --no-plots
expect_output "2 folds x 2 models, 30 test molecules"
awk -F, '$1 == "pooled" && $2 == "ensemble" && $3 == 30 && $4 > 0 && $4 < 10 { ok = 1 } END { exit !ok }' \
  test/c/report/metrics.csv || fail "report of the SLURM results: $(grep pooled,ensemble test/c/report/metrics.csv)"
echo "cv_slurm_cluster: ok"
