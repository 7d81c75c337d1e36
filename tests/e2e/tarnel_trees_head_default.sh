#!/usr/bin/env bash
# When tarnel train gives a model the trees head by itself: for molecules with
# SMILES and one measured value, unless a flag or the options file says
# otherwise; never for a data set file. Its head reads the wider descriptors
# (treesFeatures 1), learns from the validation molecules too (treesRefit 1)
# and, for classification, weighs three quarters (treesWeighted 1), unless told
# otherwise. tarnel predict applies it from the model directory alone.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

head -n 61 "$source/data/esol.csv" > rows.csv
printf 'nEpochs 2\nepsEpoch 2\nMNN_HIDDEN_UNITS 3\nMNN_OUTPUTS_NUMBER 3\nONN_HIDDEN_UNITS 3\n' > short
{ cat short; echo 'treesHead 0'; } > short_off
{ cat short; echo 'classification 1'; } > short_classes
# Ames labels under the column names the cases use.
{ echo 'id,smiles,measured log solubility in mols per litre'; sed -n '2,61p' "$source/data/ames_train.csv"; } > classes.csv

# case | input | extra arguments | expected treesHead, treesFeatures, treesWeighted and treesRefit in the manifest (none = no line)
while IFS='|' read -r name input extra expected features weighted refit; do
  # shellcheck disable=SC2086
  target=(--target-col "measured log solubility in mols per litre")
  [ "${input%.dat}" = "$input" ] || target=()
  "$T" train "$input" "${target[@]}" --models 1 -o "$name" $extra 2> "$name.err" || { cat "$name.err"; fail "$name: train"; }
  found=$(grep -o '^option treesHead [01]' "$name/manifest" | cut -d' ' -f3 || true)
  [ "${found:-none}" = "$expected" ] || fail "$name: treesHead ${found:-none}, expected $expected"
  found=$(grep -o '^option treesFeatures [01]' "$name/manifest" | cut -d' ' -f3 || true)
  [ "${found:-none}" = "$features" ] || fail "$name: treesFeatures ${found:-none}, expected $features"
  found=$(grep -o '^option treesWeighted [01]' "$name/manifest" | cut -d' ' -f3 || true)
  [ "${found:-none}" = "$weighted" ] || fail "$name: treesWeighted ${found:-none}, expected $weighted"
  found=$(grep -o '^option treesRefit [01]' "$name/manifest" | cut -d' ' -f3 || true)
  [ "${found:-none}" = "$refit" ] || fail "$name: treesRefit ${found:-none}, expected $refit"
  [ "$expected" != 1 ] || [ -s "$name/trees.json" ] || [ -s "$name/fold0/model0/trees.json" ] || fail "$name: no trees.json"
  [ "$expected" = 1 ] || [ ! -e "$name/trees.json" ] || fail "$name: trees.json without the head"
done <<CASES
csv|rows.csv|--options short|1|1|none|1
flag off|rows.csv|--options short --trees-head 0|none|none|none|none
options file off|rows.csv|--options short_off|none|none|none|none
alone|rows.csv|--options short --trees-alone 1|1|1|none|1
original features|rows.csv|--options short --trees-features 0|1|none|none|1
stopped trees|rows.csv|--options short --trees-refit 0|1|1|none|none
per-seed trees|rows.csv|--options short --trees-learned 1|1|1|none|none
classes|classes.csv|--options short_classes|1|1|1|1
classes alone|classes.csv|--options short_classes --trees-alone 1|1|1|none|1
dataset|$source/tests/data/tiny/data/tiny.dat|--options short|none|none|none|none
CASES

# Prediction: the mean of network and trees (spread over one seed model is none);
# the trees alone give the trees' own number whatever the network.
"$T" predict csv rows.csv -o csv.out 2> /dev/null || fail "predict csv"
"$T" predict "flag off" rows.csv -o off.out 2> /dev/null || fail "predict flag off"
"$T" predict alone rows.csv -o alone.out 2> /dev/null || fail "predict alone"
python3 - csv.out off.out alone.out <<'PY' || fail "the trees head's mean is not the networks' and trees' mean"
import csv, sys
rows = [list(csv.DictReader(open(p))) for p in sys.argv[1:]]
for mean, net, trees in zip(*rows):
    assert mean["status"] == net["status"] == trees["status"] == "ok"
    m, n, t = (float(r["prediction"]) for r in (mean, net, trees))
    assert abs(m - (n + t) / 2) < 1e-9, (m, n, t)
PY

# Per-seed trees over the learned descriptor: each seed model's own file, which
# tarnel predict applies; a seed model's trees file that is not its own kind
# stops prediction with one line and status 1.
"$T" train rows.csv --target-col "measured log solubility in mols per litre" --models 2 -o learned \
  --options short --trees-learned 1 2> learned.err || { cat learned.err; fail "learned: train"; }
grep -q '^option treesLearned 1$' learned/manifest || fail "learned: no treesLearned in the manifest"
"$T" train rows.csv --target-col "measured log solubility in mols per litre" --models 1 -o refit-learned \
  --options short --trees-learned 1 --trees-refit 1 2> refit-learned.err && fail "refit with learned trees: trained"
grep -q 'treesLearned 1 does not combine with treesRefit 1' refit-learned.err || { cat refit-learned.err; fail "refit with learned trees: no reason"; }
[ ! -e learned/trees.json ] && [ -s learned/fold0/model0/trees.json ] && [ -s learned/fold0/model1/trees.json ] ||
  fail "learned: not one trees file per seed model"
"$T" predict learned rows.csv -o learned.out 2> /dev/null || fail "predict learned"
[ "$(grep -c ',ok' learned.out)" = 60 ] || fail "learned: not every molecule predicted"
cp csv/trees.json learned/fold0/model0/trees.json
sum=$(sha256sum learned/fold0/model0/trees.json | cut -d' ' -f1)
sed -i "s|^file [0-9a-f]* fold0/model0/trees.json$|file $sum fold0/model0/trees.json|" learned/manifest
status=0
"$T" predict learned rows.csv -o foreign.out 2> foreign.err || status=$?
[ "$status" = 1 ] || fail "a foreign trees file: status $status, expected 1"
[ "$(wc -l < foreign.err)" = 1 ] && grep -q 'fold0/model0/trees.json: trees over' foreign.err ||
  { cat foreign.err; fail "a foreign trees file: not one line naming it"; }
