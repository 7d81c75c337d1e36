#!/usr/bin/env bash
# tarnel explain on a small model: per molecule the same prediction and spread
# as tarnel predict, contributions that add up to it, alike atoms alike, a
# picture per good row, a reason per bad row; tarnelExplain on the run layout.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] && [ -x "$build/tarnelExplain" ] || { echo "tarnel or tarnelExplain not built (no RDKit)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
T=$build/tarnel

printf 'nEpochs 5\nepsEpoch 5\n' > short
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
CSV
"$T" explain model new.csv --id-col name --label 'log S (mol/L)' -o out 2> explain.err || { cat explain.err; fail "explain"; }
grep -qx 'tarnel explain: explained 4 of 7 molecules; 3 have no contributions, see the status column (out)' explain.err ||
  fail "summary: $(cat explain.err)"
"$T" predict model new.csv -o predicted.csv 2> predict.err || { cat predict.err; fail "predict"; }

# Same prediction and spread as tarnel predict, bit for bit (both shortest exact decimals).
# (Labels hold no comma here; statuses of bad rows may, so only ok rows are compared.)
cmp -s <(awk -F, '$8 == "ok" { print $2 "," $4 "," $5 }' out/predictions.csv) \
  <(awk -F, '$NF == "ok" { print $1 "," $(NF-2) "," $(NF-1) }' predicted.csv) ||
  fail "predictions differ from tarnel predict: $(cat out/predictions.csv predicted.csv)"
[ "$(grep -c ',ok$' predicted.csv)" = 4 ] || fail "tarnel predict ok rows"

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
for row in 0 1 2 6; do
  [ "$(head -c 4 out/molecules/row$row.png | od -An -c | tr -d ' ')" = '211PNG' ] || fail "row $row PNG"
  grep -q '<svg' out/molecules/row$row.svg || fail "row $row SVG"
done
[ ! -e out/molecules/row3.svg ] || fail "a picture for a bad row"

# The same numbers from the run layout through tarnelExplain.
"$build/tarnelExplain" -md model -m 0,1 -i new.csv --id-col name -o run --no-pictures 2> run.err || { cat run.err; fail "tarnelExplain"; }
cmp -s <(cut -d, -f1-8 out/predictions.csv) <(cut -d, -f1-8 run/predictions.csv) || fail "tarnelExplain differs"
cmp -s out/contributions.csv run/contributions.csv || fail "tarnelExplain contributions differ"

"$T" explain --help > help.out || fail "--help status"
grep -q 'usage: tarnel explain MODEL INPUT -o DIR' help.out || fail "help text"
if "$T" explain model new.csv -o x --labl u 2> bad.err; then fail "unknown option accepted"; fi
grep -q -- '--labl' bad.err || fail "unknown option not named: $(cat bad.err)"
echo "tarnel explain: ok"
