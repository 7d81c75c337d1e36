#!/usr/bin/env bash
# tarnel explain into an earlier run's -o: a run that fails, or in which no
# row converts, leaves the earlier output as it was (or no output at all),
# so the next run is not refused; a good run replaces it whole.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] && [ -x "$build/tarnelExplain" ] || { echo "tarnel or tarnelExplain not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

quick_training_input
"$T" train data.csv --target-col "measured log solubility in mols per litre" --options short --models 2 -o model \
  2> train.err || { cat train.err; fail "train"; }
printf 'smiles\nCCO\nc1ccccc1O\n' > good.csv
printf 'smiles\nCCCO\n' > other.csv
printf 'smiles\nC1CC(\nc1cccc1\n' > bad.csv

snapshot() { (cd "$1" && find . -type f | sort | xargs sha256sum); }
"$T" explain model good.csv -o out 2> /dev/null || fail "first run"
[ -f out/molecules/row1.png ] || [ -f out/molecules/row1.svg ] || fail "no picture"
before=$(snapshot out)

# Each failing run: status 1, one line, the earlier output unchanged.
for input in missing.csv bad.csv; do
  if "$T" explain model "$input" -o out 2> run.err; then fail "$input: status 0"; fi
  [ "$(wc -l < run.err)" = 1 ] || fail "$input: $(cat run.err)"
  [ "$(snapshot out)" = "$before" ] || fail "$input: the earlier output changed"
done
grep -q 'no molecule of bad.csv could be converted (row 0: ' run.err || fail "message: $(cat run.err)"

# No row converts into a new -o: nothing is left behind, the next run is taken.
if "$T" explain model bad.csv -o fresh 2> /dev/null; then fail "bad.csv into fresh: status 0"; fi
[ ! -e fresh ] || fail "fresh was left: $(ls -A fresh)"
"$T" explain model good.csv -o fresh 2> run.err || fail "the next run into fresh: $(cat run.err)"

# A good rerun replaces the output whole and leaves nothing beside it.
"$T" explain model other.csv -o out 2> /dev/null || fail "rerun"
[ "$(tail -n +2 out/predictions.csv | wc -l)" = 1 ] || fail "rerun rows: $(cat out/predictions.csv)"
[ ! -e out/molecules/row2.png ] && [ ! -e out/molecules/row2.svg ] || fail "an earlier picture stayed"
[ -z "$(ls -A | grep '^\.')" ] || fail "left beside the output: $(ls -A | grep '^\.')"
echo "ok"
