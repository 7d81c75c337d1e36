#!/usr/bin/env bash
# tarnel train with several target columns and with classes: bad flags and
# labels refused with their reason, the manifest naming the targets, predict's
# columns per target (also in shards), explain --target on the target chosen.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel
measured="measured log solubility in mols per litre"
estimated="ESOL predicted log solubility in mols per litre"

head -121 "$source/data/tox21.csv" > tox.csv
head -81 "$source/data/esol.csv" > esol.csv
printf 'nEpochs 3\nepsEpoch 3\n' > short
printf 'ONN_OUTPUTS_NUMBER 3\n' > three
printf 'classes 2\n' > two_classes

# Refused before anything trains: the run leaves no directory.
while IFS='|' read -r args message; do
  code=0
  # shellcheck disable=SC2086
  "$T" train tox.csv -o out $args 2> err || code=$?
  [ $code -eq 1 ] || fail "$args: status $code"
  tail -1 err | grep -qF -- "$message" || fail "$args: expected '$message', got: $(cat err)"
  [ -e out ] && fail "$args: a refused run left out/"
done <<'CASES'
--target-col NR-AR --target-col NR-AR|--target-col NR-AR is given twice
--target-col NR-AR --target-col NR-ARR|no column "NR-ARR" in the header
--target-col NR-AR --task classes|--task takes regression or classification, not classes
--target-col NR-AR --balance|--balance weights the rarer class: it needs --task classification
--target-col NR-AR --task classification --trees-head 0 --trees-weighted 1|treesWeighted 1 needs the trees head
--target-col NR-AR --calibrate-probabilities 1|calibrateProbabilities 1 calibrates the probabilities of classes: it needs classification 1
--target-col NR-AR --target-col SR-p53 --options three|the options give ONN_OUTPUTS_NUMBER 3 but the molecules have 2 targets
--target-col NR-AR --options two_classes|classes 2 changes nothing (the trainer only reads it): for 0/1 labels use classification 1 (--task classification)
CASES

# A label that is no class is its row's reason; an empty one, with a single target, too.
printf 'smiles,y\nCCO,1\nCCCO,2\nCCCCO,\nCCN,0\nCCCN,yes\nCCCCN,1.0\n' > labels.csv
for i in $(seq 1 5); do printf 'CC%s,0\nCC%sO,1\n' "$(printf 'C%.0s' $(seq 1 $i))" "$(printf 'C%.0s' $(seq 1 $i))"; done >> labels.csv
"$T" train labels.csv --target-col y --task classification --options short --models 1 -o classes 2> err ||
  { cat err; fail "train on labels"; }
grep -qF 'skipped row 1 (line 3): label "2" is not a class: classification takes 0 and 1' err || fail "label 2: $(cat err)"
grep -qF 'skipped row 2 (line 4): no target value' err || fail "empty label: $(cat err)"
grep -qF 'skipped row 4 (line 6): label "yes" is not a class' err || fail "label yes: $(cat err)"
grep -q 'converted 13 of 16 molecules' err || fail "1.0 is class 1: $(cat err)"
grep -qx 'task classification' classes/manifest || fail "no task line"

# Several classification targets with gaps: one model, columns per target, probabilities.
"$T" train tox.csv --target-col NR-AR --target-col SR-p53 --task classification --balance --options short \
  --models 2 -o tox 2> err || { cat err; fail "train tox"; }
grep -qx 'target 0 NR-AR' tox/manifest && grep -qx 'target 1 SR-p53' tox/manifest || fail "target lines"
grep -qx 'option balance 1' tox/manifest || fail "--balance not recorded"
[ ! -e tox/intervals ] || fail "a classification model has intervals"
if "$T" predict tox tox.csv -o x.csv --coverage 0.8 2> err; then fail "--coverage for a classification model"; fi
grep -qF 'is a classification model, whose predictions are probabilities: it has no intervals' err || fail "--coverage: $(cat err)"
[ ! -e tox/probabilities ] || fail "probabilities calibrated without --calibrate-probabilities 1"
cut -d, -f1 tox.csv > new.csv
printf 'C1CC(\n' >> new.csv
"$T" predict tox new.csv -o tox.out --per-seed 2> /dev/null
[ "$(head -1 tox.out)" = "smiles,prediction_NR-AR,spread_NR-AR,prediction_SR-p53,spread_SR-p53,status,similarity,descriptor_distance,domain,model0_NR-AR,model0_SR-p53,model1_NR-AR,model1_SR-p53" ] ||
  fail "classification header: $(head -1 tox.out)"
tail -n +2 tox.out | awk -F, '$6 == "ok" { for (c = 2; c <= 4; c += 2) if (!($c > 0 && $c < 1)) { print "row " NR ": " $c; bad = 1 }
  if ($2 != ($10 + $12) / 2 && sprintf("%.12g", $2) != sprintf("%.12g", ($10 + $12) / 2)) { print "mean " NR; bad = 1 } }
  END { exit bad }' || fail "probabilities"
tail -1 tox.out | grep -q '^C1CC(,,,,,"cannot parse' || fail "bad row: $(tail -1 tox.out)"
# Predicted in shards (the array job's tasks run by hand), the joined file is the same.
"$T" predict tox new.csv -o sharded.out --per-seed --slurm --shards 3 2> /dev/null
for k in 0 1 2; do SLURM_ARRAY_TASK_ID=$k bash sharded.out.shards/predict.sh || fail "shard $k"; done
"$T" predict tox new.csv -o sharded.out --per-seed --slurm --shards 3 2> /dev/null
cmp -s tox.out sharded.out || fail "the shards' joined output differs from one run's"
# A data set file of several targets trains the same way and, header and all, is predicted.
"$build/tarnelConvert" tox.csv --target-col NR-AR --target-col SR-p53 -o tox.dat 2> /dev/null
"$T" train tox.dat --task classification --options short --models 1 -o from_dat 2> /dev/null || fail "train on tox.dat"
grep -qx 'target 1 SR-p53' from_dat/manifest || fail "the data set's target names"
"$T" predict from_dat tox.dat -o dat.out 2> /dev/null || fail "predict tox.dat"
head -1 dat.out | grep -qx 'position,label,prediction_NR-AR,spread_NR-AR,prediction_SR-p53,spread_SR-p53,status' ||
  fail "data set header: $(head -1 dat.out)"

# Two regression targets: each its own interval; explain --target gives that target's prediction
# (of the networks: explanations leave a trees head out, so none here).
"$T" train esol.csv --target-col "$measured" --target-col "$estimated" --options short --models 2 --trees-head 0 \
  -o two 2> /dev/null
[ -e two/intervals ] && [ -e two/intervals.1 ] || fail "an interval file per target"
grep -q ' fold0/model1/targets$' two/manifest || fail "the seed models' target names are not checksummed"
"$T" predict two new.csv -o two.out 2> /dev/null
[ "$(head -1 two.out)" = "smiles,prediction_$measured,spread_$measured,lower_$measured,upper_$measured,prediction_$estimated,spread_$estimated,lower_$estimated,upper_$estimated,status,similarity,descriptor_distance,domain" ] ||
  fail "regression header: $(head -1 two.out)"
head -6 new.csv > five.csv
"$T" explain two five.csv -o explained --target "$estimated" --no-pictures 2> /dev/null
paste -d, <(tail -n +2 explained/predictions.csv | cut -d, -f4) <(sed -n 2,6p two.out | cut -d, -f6) |
  awk -F, '$1 != $2 { print; bad = 1 } END { exit bad }' || fail "explain --target is not that target's prediction"
code=0
"$T" explain two five.csv -o none --target logS 2> err || code=$?
[ $code = 1 ] && grep -qF "the model has no target logS (its targets: $measured, $estimated)" err || fail "unknown target: $(cat err)"
"$T" explain tox five.csv -o logits --target SR-p53 2> /dev/null || fail "explain a classification model"
grep -qx 'target SR-p53' logits/explain.log || fail "the log names the target explained"
echo "several targets ok"
