#!/usr/bin/env bash
# tarnel explain on a small model: per molecule the same prediction and spread
# as tarnel predict, contributions that add up to it, alike atoms alike, a
# picture per good row, a reason per bad row; with a trees head the whole
# model's prediction beside the networks' split; tarnelExplain on the run layout.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] && [ -x "$build/tarnelExplain" ] || { echo "tarnel or tarnelExplain not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

# The networks alone (no trees head): their numbers are compared with the batch programs'.
printf 'nEpochs 5\nepsEpoch 5\ntreesHead 0\n' > short
"$T" train "$source/data/esol.csv" --target-col "measured log solubility in mols per litre" --id-col "Compound ID" \
  --options short --models 2 -j 2 -o model > train.out 2> train.err || { cat train.err; fail "train"; }

cat > new.csv <<'CSV'
name,smiles
cyclohexane,C1CCCCC1
chlorophenol,Oc1ccc(Cl)cc1
ethanol_with_hydrogens,[H]OC([H])([H])C([H])([H])[H]
broken,C1CC(
selenide,C[Se]C
empty,
octanol,CCCCCCCCO
sulfur_hexafluoride,FS(F)(F)(F)(F)F
CSV
"$T" explain model new.csv --id-col name --label 'log S (mol/L)' -o out 2> explain.err || { cat explain.err; fail "explain"; }
grep -qx 'tarnel explain: explained 5 of 8 molecules; 3 have no contributions, see the status column (out)' explain.err ||
  fail "summary: $(cat explain.err)"
"$T" predict model new.csv -o predicted.csv 2> predict.err || { cat predict.err; fail "predict"; }

# Same prediction and spread as tarnel predict, bit for bit (both shortest exact decimals).
# (Labels hold no comma here; statuses of bad rows may, so only ok rows are compared.)
cmp -s <(awk -F, '$8 == "ok" { print $2 "," $4 "," $5 }' out/predictions.csv) \
  <(awk -F, '$5 == "ok" { print $1 "," $3 "," $4 }' predicted.csv) ||
  fail "predictions differ from tarnel predict: $(cat out/predictions.csv predicted.csv)"
# Children summed per bond type (the default) take any number: six on the sulfur.
[ "$(awk -F, '$5 == "ok"' predicted.csv | wc -l)" = 5 ] || fail "tarnel predict ok rows"

# prediction = baseline + logP term + sum of the atoms' contributions.
awk -F, 'NR == FNR { if (FNR > 1) sum[$1] += $4; next }
  FNR > 1 && $8 == "ok" { gap = $4 - $6 - $7 - sum[$1]; if (gap < 0) gap = -gap; if (gap > 1e-9) { print "row " $1 " gap " gap; bad = 1 } }
  END { exit bad }' out/contributions.csv out/predictions.csv || fail "contributions do not add up"

# Heavy atoms only (as the model was trained); the six cyclohexane carbons alike.
[ "$(awk -F, '$1 == 0' out/contributions.csv | wc -l)" = 6 ] || fail "cyclohexane atom rows"
[ "$(awk -F, '$1 == 2' out/contributions.csv | cut -d, -f3 | tr -d '\n')" = OCC ] || fail "ethanol atoms"
awk -F, '$1 == 0 { if (first == "") first = $4; d = $4 - first; if (d < 0) d = -d; if (d > 1e-12) bad = 1 } END { exit bad }' \
  out/contributions.csv || fail "the cyclohexane carbons differ"

# A reason for each bad row, and no numbers or picture.
for want in '3,broken,C1CC(,,,,,"cannot parse SMILES' '4,selenide,C[Se]C,,,,,element Se' '5,empty,,,,,,empty SMILES'; do
  grep -qF "$want" out/predictions.csv || fail "bad row: $want in $(cat out/predictions.csv)"
done
for row in 0 1 2 6 7; do
  [ "$(head -c 4 out/molecules/row$row.png | od -An -c | tr -d ' ')" = '211PNG' ] || fail "row $row PNG"
  grep -q '<svg' out/molecules/row$row.svg || fail "row $row SVG"
done
[ ! -e out/molecules/row3.svg ] || fail "a picture for a bad row"

# The same numbers from the run layout through tarnelExplain.
"$build/tarnelExplain" -md model -m 0,1 -i new.csv --id-col name -o run --no-pictures 2> run.err || { cat run.err; fail "tarnelExplain"; }
cmp -s <(cut -d, -f1-8 out/predictions.csv) <(cut -d, -f1-8 run/predictions.csv) || fail "tarnelExplain differs"
cmp -s out/contributions.csv run/contributions.csv || fail "tarnelExplain contributions differ"

# Per seed: each seed's own split adds up to its own prediction, and the seeds' mean is the main column.
"$T" explain model new.csv --id-col name -o seeds --per-seed --no-pictures 2> seeds.err || { cat seeds.err; fail "per seed"; }
head -1 seeds/contributions.csv | grep -qx 'row,atom,element,contribution,folds_onto,seed0_contribution,seed1_contribution' ||
  fail "per-seed header: $(head -1 seeds/contributions.csv)"
awk -F, 'NR == FNR { if (FNR > 1) { a[$1] += $6; b[$1] += $7 }; next }
  FNR > 1 && $8 == "ok" { for (k = 0; k < 2; ++k) { s = k ? b[$1] : a[$1]
      gap = $(10 + k) - $(12 + k) - $(14 + k) - s; if (gap < 0) gap = -gap; if (gap > 1e-9) bad = 1 }
    mean = ($10 + $11) / 2 - $4; if (mean < 0) mean = -mean; if (mean > 1e-12) bad = 1 }
  END { exit bad }' seeds/contributions.csv seeds/predictions.csv || fail "per-seed contributions do not add up"

# A second run replaces its own files; a directory of other files is refused.
"$T" explain model new.csv -o out --no-pictures 2> again.err || { cat again.err; fail "explain into its own directory"; }
[ ! -e out/molecules ] || fail "the first run's pictures were left beside the second run's rows"
mkdir other && touch other/notes.txt
if "$T" explain model new.csv -o other 2> other.err; then fail "explained into a directory of other files"; fi
grep -q 'holds other files' other.err || fail "refusal: $(cat other.err)"

# A training range at the edge of the doubles (made consistent, checksums and
# all) overflows every prediction: each row says so, in explain as in predict.
cp -r model edge
read -r _ _ _ s0 s1 l0 l1 < <(grep '^bounds ' edge/manifest)
sed -i "s/^bounds .*/bounds -1e+308 1e+308 $s0 $s1 $l0 $l1/" edge/manifest
for b in edge/fold0/model*/bound; do
  printf '6\n-1e+308\n1e+308\n%s\n%s\n%s\n%s\n' "$s0" "$s1" "$l0" "$l1" > "$b"
  sed -i "s|^file [0-9a-f]* ${b#edge/}\$|file $(sha256sum "$b" | cut -d' ' -f1) ${b#edge/}|" edge/manifest
done
"$T" explain edge new.csv --id-col name -o edge_out --no-pictures 2> edge.err || { cat edge.err; fail "explain at the edge"; }
"$T" predict edge new.csv -o edge.csv 2> edge.err || { cat edge.err; fail "predict at the edge"; }
[ "$(grep -c ',"\?the prediction is not a finite number' edge_out/predictions.csv)" = 5 ] &&
  [ "$(grep -c ',the prediction is not a finite number,' edge.csv)" = 5 ] ||
  fail "non-finite rows: $(cat edge_out/predictions.csv edge.csv)"

# What the model cannot see, and the hint for a mixture, in explain's status as in predict's.
printf 'smiles\nC[C@H](N)C(=O)O\n[2H]C\nCC.[Na+]\n' > notes.csv
"$T" explain model notes.csv -o notes_out --no-pictures 2> notes.err || { cat notes.err; fail "explain notes"; }
"$T" predict model notes.csv -o notes.csv.out 2> notes.err || { cat notes.err; fail "predict notes"; }
/usr/bin/python3 - notes_out/predictions.csv notes.csv.out <<'PY' || fail "statuses differ: $(cat notes_out/predictions.csv notes.csv.out)"
import csv, sys
explained = [r["status"] for r in csv.DictReader(open(sys.argv[1]))]
predicted = [r["status"] for r in csv.DictReader(open(sys.argv[2]))]
assert explained == predicted, (explained, predicted)
assert explained[0] == "ok; stereo ignored" and explained[1] == "ok; isotopes ignored", explained
assert "--standardize largest-fragment" in explained[2], explained
PY

# With a trees head (tarnel train's default for SMILES) the split is of the
# networks; predictions.csv ends with the whole model's prediction, tarnel
# predict's. A model without one has no such column.
[ "$(head -1 out/predictions.csv)" = "row,label,smiles,prediction,spread,baseline,logp_term,status,picture" ] ||
  fail "header without a trees head: $(head -1 out/predictions.csv)"
head -61 "$source/data/esol.csv" > esol60.csv
printf 'nEpochs 3\nepsEpoch 3\n' > quick
"$T" train esol60.csv --target-col "measured log solubility in mols per litre" --options quick --models 2 -j 2 -o trees \
  2> trees.err || { cat trees.err; fail "train with a trees head"; }
grep -qx 'option treesHead 1' trees/manifest || fail "no trees head by default"
"$T" explain trees new.csv --id-col name -o trees_out 2> trees.err || { cat trees.err; fail "explain with a trees head"; }
"$T" predict trees new.csv -o trees.csv 2> /dev/null || fail "predict with a trees head"
/usr/bin/python3 - trees_out/predictions.csv trees.csv <<'PY' || fail "model_prediction is not tarnel predict's"
import csv, sys
explained, predicted = (list(csv.DictReader(open(p))) for p in sys.argv[1:])
assert list(explained[0])[-1] == "model_prediction", list(explained[0])
ok = [(e, p) for e, p in zip(explained, predicted) if e["status"] == "ok"]
assert len(ok) == 5 and all(e["model_prediction"] == p["prediction"] for e, p in ok), ok
assert any(e["prediction"] != e["model_prediction"] for e, _ in ok), "the networks' part is the whole prediction"
assert all(e["model_prediction"] == "" for e in explained if e["status"] != "ok")
PY

"$T" explain --help > help.out || fail "--help status"
grep -q 'usage: tarnel explain MODEL INPUT -o DIR' help.out || fail "help text"
if "$T" explain model new.csv -o x --labl u 2> bad.err; then fail "unknown option accepted"; fi
grep -q -- '--labl' bad.err || fail "unknown option not named: $(cat bad.err)"
echo "tarnel explain: ok"
