#!/usr/bin/env bash
# tarnel predict --slurm --submit on a real one-node SLURM cluster started here
# (slurm_cluster.bash), from a directory whose name holds blanks, quotes and $:
# the joined output equals one run byte for byte; a removed part and a part
# changed after its task are redone by the rerun alone (the other parts stay
# as they were); without --wait the dependent job joins the parts, and a
# second submission while the jobs are queued is refused.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
source "$source/tests/e2e/slurm_cluster.bash"
trap 'slurm_cluster_stop; rm -rf "$work"' EXIT
slurm_cluster_start "$work/cluster" 4
T=$build/tarnel

printf 'nEpochs 3\nepsEpoch 3\n' > short
"$T" train "$source/data/esol.csv" --target-col "measured log solubility in mols per litre" --options short \
  --models 2 -j 2 -o model 2> train.err || { cat train.err; fail "train"; }
d="jobs in 'a' \$dir"
mkdir "$d"
in="$d/esol.csv"
cp "$source/data/esol.csv" "$in"
out="$d/out.csv"
parts="$out.shards/parts"
"$T" predict model "$in" -o "$d/single.csv" -j 2 2> single.err || { cat single.err; fail "single run"; }

# submit [options]: the sharded run with --submit --wait; its status in $code.
submit() {
  code=0
  timeout 300 "$T" predict model "$in" -o "$out" --slurm --shards 4 --submit --wait "$@" > submit.out 2>&1 || code=$?
}
show() { cat submit.out; slurm_cluster_logs; tail -n 5 "$out.shards"/logs/* 2>/dev/null; }
submit
[ $code -eq 0 ] || { show; fail "--submit --wait gave status $code"; }
grep -q '^tarnel predict: joined 4 shards (1128 molecules)' submit.out || { show; fail "no join"; }
cmp "$out" "$d/single.csv" || fail "the joined output differs from one run"
for k in 0 1 2 3; do grep -q "^tarnel predict: shard $k: predicted" "$out.shards/logs/task-$k.out" || fail "task $k log"; done

# A shard killed before its part was renamed into place: only it runs again.
stamps() { stat -c '%n %Y %i' "$parts"/part-{0,1,3}.csv; }
before=$(stamps)
rm "$parts/part-2.csv"
sleep 1
submit
[ $code -eq 0 ] || { show; fail "rerun after a removed part gave status $code"; }
grep -qx '#SBATCH --array=2' "$out.shards/predict.sh" || fail "rerun array: $(grep array "$out.shards/predict.sh")"
grep -q '(1 of 4 shards to do)' submit.out || { show; fail "rerun did not redo shard 2 alone"; }
[ "$(stamps)" = "$before" ] || fail "the rerun touched parts that were done"
cmp "$out" "$d/single.csv" || fail "the output after the rerun differs from one run"

# A part changed after its task recorded it (same size): the join refuses it
# and removes it, and the next run redoes that shard.
printf '%s' "$(head -c -2 "$parts/part-1.csv")X" > "$parts/part-1.csv.new" && echo >> "$parts/part-1.csv.new"
mv "$parts/part-1.csv.new" "$parts/part-1.csv"
code=0
"$T" predict model "$in" -o "$out" --slurm --shards 4 > join.out 2>&1 || code=$?
[ $code -eq 1 ] && grep -q 'part-1.csv does not match the checksum its task recorded' join.out ||
  { cat join.out; fail "a changed part was joined (status $code)"; }
cmp -s "$out" "$d/single.csv" || fail "a refused join changed the output"
submit
[ $code -eq 0 ] && grep -qx '#SBATCH --array=1' "$out.shards/predict.sh" || { show; fail "changed part not redone"; }
cmp "$out" "$d/single.csv" || fail "the output after redoing shard 1 differs from one run"

# Without --wait: the array job and a job that joins after it.
rm -f "$out" "$parts/part-0.csv" "$parts/part-3.csv"
timeout 60 "$T" predict model "$in" -o "$out" --slurm --shards 4 --submit > submit.out 2>&1 || { show; fail "--submit"; }
grep -q 'which joins the parts into' submit.out || { show; fail "no join job: $(cat submit.out)"; }
# Submitting again while they are queued would run the shards twice.
code=0
"$T" predict model "$in" -o "$out" --slurm --shards 4 --submit > again.out 2>&1 || code=$?
[ $code -eq 1 ] && grep -q 'jobs of this run are still queued or running' again.out ||
  { cat again.out; fail "a second submission while the jobs run (status $code)"; }
for _ in $(seq 240); do [ -e "$out" ] && break; sleep 0.5; done
[ -e "$out" ] || { show; cat "$out.shards/logs/join.out"; fail "the join job wrote no output"; }
cmp "$out" "$d/single.csv" || fail "the join job's output differs from one run"
grep -q '^tarnel predict: joined 4 shards' "$out.shards/logs/join.out" || fail "join job log"
echo "predict_slurm_cluster: ok"
