#!/usr/bin/env bash
# Sharded prediction on a one-node SLURM cluster started here (the tests'
# tests/e2e/slurm_cluster.bash), against one run on this machine: MOLECULES
# SMILES (ESOL's, repeated) in SHARDS shards, the joined output compared byte
# for byte, then one running task cancelled (scancel) and the rerun that redoes
# it alone. Prints the times.
#   bench/slurm_shards.sh BUILD_DIR [MOLECULES=1000000] [SHARDS=8] [SEEDS=1]
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$(dirname "$0")/.." && pwd)
molecules=${2:-1000000} shards=${3:-8} seeds=${4:-1}
T=$build/tarnel
work=$(mktemp -d)
source "$source/tests/e2e/slurm_cluster.bash"
trap 'slurm_cluster_stop; rm -rf "$work"' EXIT
cd "$work"
slurm_cluster_start "$work/cluster" "$shards"
seconds() { local s=$SECONDS; "$@"; echo $((SECONDS - s)); }

"$T" train "$source/data/esol.csv" --target-col "measured log solubility in mols per litre" --models "$seeds" \
  -j "$shards" -o model 2> train.err || { cat train.err; exit 1; }
awk -F, -v n="$molecules" 'NR > 1 { s[c++] = $NF } END { for (i = 0; i < n; ++i) print s[i % c] }' \
  "$source/data/esol.csv" > in.smi
echo "input: $(wc -l < in.smi) SMILES, $(du -h in.smi | cut -f1); model: $seeds seed model(s) of the default options"

start=$(date +%s.%N)
"$T" predict model in.smi -o single.csv -j "$shards" 2> single.err || { cat single.err; exit 1; }
single=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
"$T" predict model in.smi -o out.csv --slurm --shards "$shards" --submit --wait > sharded.out 2>&1 ||
  { cat sharded.out; exit 1; }
sharded=$(echo "$(date +%s.%N) - $start" | bc)
tail -n 1 sharded.out
cmp out.csv single.csv && echo "cmp: the joined output equals the single run ($(wc -c < out.csv) bytes)"

# Cancel shard 3 while it runs; the other tasks finish; the rerun redoes shard 3 alone.
rm -rf out.csv out.csv.shards
"$T" predict model in.smi -o out.csv --slurm --shards "$shards" --submit --wait > killed.out 2>&1 &
submitter=$!
for _ in $(seq 600); do
  task=$(squeue -h -t R -o %i 2>/dev/null | grep '_3$' || true)
  [ -n "$task" ] && break
  sleep 0.2
done
scancel "$task"
echo "cancelled array task $task"
code=0
wait $submitter || code=$?
tail -n 1 killed.out
echo "status $code; parts done: $(ls out.csv.shards/parts/*.done | wc -l) of $shards"
start=$(date +%s.%N)
"$T" predict model in.smi -o out.csv --slurm --shards "$shards" --submit --wait > rerun.out 2>&1 ||
  { cat rerun.out; exit 1; }
rerun=$(echo "$(date +%s.%N) - $start" | bc)
grep -E 'shards to do|joined' rerun.out
grep '^#SBATCH --array' out.csv.shards/predict.sh
cmp out.csv single.csv && echo "cmp: after the rerun the joined output equals the single run"
printf 'one run, -j %d:            %6.1f s  (%.0f molecules/s)\n' "$shards" "$single" "$(echo "$molecules / $single" | bc -l)"
printf '%d shards on SLURM, -j 1 each: %6.1f s  (%.0f molecules/s, plan + tasks + join)\n' "$shards" "$sharded" \
  "$(echo "$molecules / $sharded" | bc -l)"
printf 'rerun of the cancelled shard: %6.1f s\n' "$rerun"
