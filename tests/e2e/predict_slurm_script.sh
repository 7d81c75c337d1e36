#!/usr/bin/env bash
# tarnel predict --slurm without a cluster: the array job's tasks run by hand
# (bash with SLURM_ARRAY_TASK_ID set) from a directory whose name holds blanks,
# quotes, $ and backquotes; the joined output equals one run byte for byte for
# CSV (a quoted line end in a row), SMILES and SD inputs, with more shards
# than rows too; a changed input or option plans anew; bad requests are refused.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

printf 'nEpochs 3\nepsEpoch 3\n' > short
"$T" train "$source/data/esol.csv" --target-col "measured log solubility in mols per litre" --options short \
  --models 2 -j 2 -o model 2> train.err || { cat train.err; fail "train"; }
odd="dir with 'single' \"double\" \$HOME \`false\` ; x"
mkdir "$odd"
mv model "$odd/model"
m="$odd/model"
{ head -40 "$source/data/esol.csv"; printf '"two\nlines",0,0,0,0,0,0,0,0,CCO\n'; sed -n 41,60p "$source/data/esol.csv"
  printf 'broken,0,0,0,0,0,0,0,0,C1CC(\n'; } > "$odd/in.csv"
awk -F, 'NR > 1 && NR < 30 { print $NF, "name" NR }' "$source/data/esol.csv" > "$odd/in.smi"
cp "$source/tools/convert/tests/data/props.sdf" "$odd/in.sdf"

# run_tasks OUT: every task the array job lists, as SLURM would start it.
run_tasks() {
  local dir="$1.shards" list k
  list=$(sed -n 's/^#SBATCH --array=//p' "$dir/predict.sh")
  for k in $(echo "$list" | tr , '\n' | awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); ++i) print i }'); do
    SLURM_ARRAY_TASK_ID=$k bash "$dir/predict.sh" || { cat "$dir/logs/task-$k.out"; fail "task $k of $1"; }
  done
}
# sharded IN OUT "SHARDS [shard options]" [options]: plan, tasks, join; OUT must equal one run.
sharded() {
  local in=$1 out=$2 shards=${3%% *} how=$3; shift 3
  "$T" predict "$m" "$in" -o "$odd/single.csv" "$@" 2> single.err || { cat single.err; fail "single run of $in"; }
  "$T" predict "$m" "$in" -o "$out" --slurm --shards $how "$@" 2> plan.err || { cat plan.err; fail "plan $in"; }
  grep -q "^submit it with: sbatch '.*predict.sh'$" plan.err || fail "how to submit: $(cat plan.err)"
  bash -n "$out.shards/predict.sh" && bash -n "$out.shards/join.sh" || fail "scripts of $in do not parse"
  run_tasks "$out"
  "$T" predict "$m" "$in" -o "$out" --slurm --shards $how "$@" 2> join.err || { cat join.err; fail "join $in"; }
  grep -q "^tarnel predict: joined $shards shards" join.err || fail "join: $(cat join.err)"
  cmp "$out" "$odd/single.csv" || fail "$in in $shards shards differs from one run"
}
sharded "$odd/in.csv" "$odd/out.csv" 4 --per-seed
grep -q '^"two$' "$odd/out.csv" || fail "the quoted line end did not stay in its row"
grep -q ',C1CC(,,,"cannot parse SMILES' "$odd/out.csv" || fail "the bad row lost its status"
sharded "$odd/in.csv" "$odd/out.csv" "3 --shard-by records"
sharded "$odd/in.smi" "$odd/out-smi.csv" 5
sharded "$odd/in.sdf" "$odd/out-sdf.csv" 9
[ "$(grep -c . "$odd/out-sdf.csv.shards/plan")" -gt 0 ] && grep -q '^shard 8 ' "$odd/out-sdf.csv.shards/plan" ||
  fail "more shards than records"
# The odd directory name reached no shell as words: nothing was made beside it.
[ "$(ls | sort | tr '\n' /)" = "$(printf '%s\n' "$odd" join.err plan.err short single.err train.err | sort | tr '\n' /)" ] ||
  fail "files outside the shard directories: $(ls)"

# A rerun with every part done only joins; a changed input or option plans anew.
out="$odd/out.csv"
"$T" predict "$m" "$odd/in.csv" -o "$out" --slurm --shards 3 --shard-by records 2> again.err
grep -q '^tarnel predict: joined 3 shards' again.err && ! grep -q planned again.err || fail "rerun: $(cat again.err)"
echo 'extra,0,0,0,0,0,0,0,0,CC' >> "$odd/in.csv"
"$T" predict "$m" "$odd/in.csv" -o "$out" --slurm --shards 3 --shard-by records 2> again.err
grep -q 'planned 3 shards' again.err && grep -q '(3 of 3 shards to do)' again.err || fail "changed input: $(cat again.err)"
run_tasks "$out"
"$T" predict "$m" "$odd/in.csv" -o "$out" --slurm --shards 3 --shard-by records --per-seed 2> again.err
grep -q '(3 of 3 shards to do)' again.err || fail "changed option: $(cat again.err)"
# A task of an older script refuses a plan made for other options.
SLURM_ARRAY_TASK_ID=0 "$T" predict "$m" "$odd/in.csv" -o "$out" --shard-task 0 2> task.err && fail "stale task ran"
grep -q 'plan of another run (its options differs)' task.err || fail "stale task: $(cat task.err)"
rm -f again.err task.err

# refuse WANT_MESSAGE args...: status 1, the message on standard error.
refuse() {
  local want=$1; shift
  local code=0
  "$T" predict "$@" > refuse.out 2> refuse.err || code=$?
  [ $code -eq 1 ] && [ ! -s refuse.out ] && grep -qF -- "$want" refuse.err ||
    { cat refuse.err; fail "'$*' gave status $code, expected 1 and: $want"; }
}
refuse "--shards takes a whole number from 1" "$m" "$odd/in.csv" -o o.csv --slurm --shards 0
refuse "--shards takes a whole number from 1" "$m" "$odd/in.csv" -o o.csv --slurm --shards four
refuse "--slurm needs --shards N" "$m" "$odd/in.csv" -o o.csv --slurm
refuse "--shards is for sharded runs (--slurm)" "$m" "$odd/in.csv" -o o.csv --shards 2
refuse "--wait needs --submit" "$m" "$odd/in.csv" -o o.csv --slurm --shards 2 --wait
refuse "--shard-by takes bytes or records" "$m" "$odd/in.csv" -o o.csv --slurm --shards 2 --shard-by lines
refuse "must not contain blanks" "$m" "$odd/in.csv" -o o.csv --slurm --shards 2 --partition "a b"
nl=$'new\nline.csv'
cp "$odd/in.csv" "$nl"
refuse "holds a line end or another control character" "$m" "$nl" -o o.csv --slurm --shards 2
refuse "cannot be sharded" "$m" "$source/data/esol.dat" -o o.csv --slurm --shards 2
[ ! -e o.csv ] && [ ! -e o.csv.shards ] || fail "a refused request wrote files"
echo "predict_slurm_script: ok"
