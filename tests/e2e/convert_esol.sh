#!/usr/bin/env bash
# Rebuilds data/esol.dat from data/esol.csv with tarnelConvert and checks it
# against the bundled file molecule by molecule (atoms, bonds, charges,
# targets), and that the comparison itself catches a changed bond, charge
# and target. Skipped when tarnelConvert is not built (no RDKit).
set -euo pipefail
build=$1
src=$2
convert=$build/tarnelConvert
[ -x "$convert" ] || { echo "tarnelConvert not built: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$convert" "$src/data/esol.csv" --smiles-col smiles \
  --target-col "measured log solubility in mols per litre" -o "$work/esol.dat" 2> "$work/report"
cat "$work/report"
grep -q "converted 1128 of 1128 molecules" "$work/report"
[ "$(wc -l < "$work/report")" -eq 1 ]   # the summary only: nothing skipped
cmp "$work/esol.dat.ids" "$src/data/esol.dat.ids"
compare=$src/tools/convert/compare_datasets.sh
"$compare" "$src/data/esol.dat" "$work/esol.dat"

# Each changed field must be found: one bond type, one charge, one target.
sed '0,/^  1  2  1  0  0  0$/s//  1  2  2  0  0  0/' "$work/esol.dat" > "$work/bond.dat"
sed '0,/^M  CHG  4  13   1/s//M  CHG  4  13   2/' "$work/esol.dat" > "$work/charge.dat"
sed '0,/^mol0 -0.77 /s//mol0 -0.78 /' "$work/esol.dat" > "$work/target.dat"
for changed in bond charge target; do
  cmp -s "$work/esol.dat" "$work/$changed.dat" && { echo "fixture for $changed unchanged"; exit 1; }
  if out=$("$compare" "$src/data/esol.dat" "$work/$changed.dat"); then
    echo "comparison missed the changed $changed"; exit 1
  fi
  echo "$out" | grep -q "1128 molecules compared, 1 differ" || { echo "$out"; exit 1; }
done
echo "rebuilt esol.dat agrees with the bundled one"
