# A real one-node SLURM cluster for this machine alone, for the tests that
# submit jobs: munged, slurmctld and slurmd with their configuration, sockets,
# state and logs under one directory, on free local ports. Sourced by a test;
# slurm_cluster_start DIR [CPUS] starts it (skipping the test, status 77, where
# SLURM or munge is missing or will not start here) and exports SLURM_CONF;
# slurm_cluster_stop stops everything it started by its pid (call it from the
# test's EXIT trap); slurm_cluster_logs shows the daemons' last log lines.

skip() { echo "SKIPPED: $*"; exit 77; }
SLURM_CLUSTER_DIR=

slurm_cluster_stop() {
  local C=$SLURM_CLUSTER_DIR pidfile
  [ -n "$C" ] || return 0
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
}

slurm_cluster_logs() {
  local l
  for l in $SLURM_CLUSTER_DIR/*.log $SLURM_CLUSTER_DIR/munge/*.log; do echo "== $l"; tail -n 20 "$l"; done 2>/dev/null
}

slurm_cluster_start() {
  local C=$1 cpus=${2:-2} p
  for p in munged mungekey slurmctld slurmd sbatch sinfo squeue; do
    command -v $p >/dev/null || skip "$p not installed (tools/setup.sh installs slurm-wlm and munge)"
  done
  [ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start jobs"
  SLURM_CLUSTER_DIR=$C
  mkdir -p $C/state $C/spool $C/munge && chmod 700 $C/munge

  # munged with its own key and socket.
  mungekey --create --keyfile=$C/munge/munge.key >/dev/null 2>&1 || skip "mungekey cannot create a key"
  chmod 400 $C/munge/munge.key
  munged --force --key-file=$C/munge/munge.key --socket=$C/munge/munge.sock --pid-file=$C/munge/munged.pid \
    --log-file=$C/munge/munged.log --seed-file=$C/munge/munged.seed > $C/munge/start.out 2>&1 ||
    { cat $C/munge/start.out; skip "munged does not start here"; }

  local ctl_port node_port node state
  ctl_port=$(slurm_free_port) && node_port=$(slurm_free_port) || skip "no free local port"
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
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=100 State=UNKNOWN
PartitionName=debug Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$C/slurm.conf
  slurmctld -c -f $SLURM_CONF > $C/slurmctld.out 2>&1 ||
    { cat $C/slurmctld.out; slurm_cluster_logs; skip "slurmctld does not start here"; }
  slurmd -f $SLURM_CONF -N $node > $C/slurmd.out 2>&1 ||
    { cat $C/slurmd.out; slurm_cluster_logs; skip "slurmd does not start here"; }
  for _ in $(seq 60); do
    state=$(timeout 5 sinfo -h -N -o %T 2>/dev/null | head -1 || true)
    [ "$state" = idle ] && break
    sleep 0.5
  done
  [ "$state" = idle ] || { slurm_cluster_logs; skip "the SLURM node did not come up (state '$state')"; }
  echo "SLURM cluster up: node $node, $cpus CPUs, slurmctld port $ctl_port, slurmd port $node_port"
}

slurm_free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 20000))
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null || { echo $p; return; }
  done
  return 1
}
