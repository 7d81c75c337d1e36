#!/usr/bin/env bash
# tarnel train on ESOL's CSV, the model directory moved, tarnel predict on new
# molecules: good rows equal the seed models' tarnelPredict numbers, bad rows
# say why, conflicting conversion flags and damaged manifests are refused.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel

# The networks alone (no trees head): their numbers are compared with the batch programs'.
printf 'nEpochs 6\nepsEpoch 6\ntreesHead 0\n' > short
"$T" train "$source/data/esol.csv" --target-col "measured log solubility in mols per litre" --id-col "Compound ID" \
  --options short --models 3 -j 3 -o first/model > train.out 2> train.err || { cat train.err; fail "train"; }
[ ! -s train.out ] || fail "train wrote to standard output"
[ "$(wc -l < train.err)" = 2 ] || { cat train.err; fail "train is not quiet"; }
grep -q '^tarnel train: 3 models (seeds 1 to 3) on 1015 training and 113 validation molecules' train.err ||
  fail "train summary: $(cat train.err)"
mkdir -p elsewhere && mv first/model elsewhere/model && rm -rf first
m=elsewhere/model
grep -qx 'tarnel-model-directory 1' "$m/manifest" || fail "manifest head"
grep -q '^input-sha256 '"$(sha256sum "$source/data/esol.csv" | cut -d' ' -f1)"'$' "$m/manifest" || fail "input checksum"

cat > new.csv <<'CSV'
name,smiles,note
ethanol,CCO,a
phenol,c1ccccc1O,b
acetaminophen,CC(=O)Nc1ccc(O)cc1,"c, quoted"
dichloromethane,ClCCl,d
octylamine,CCCCCCCCN,e
broken,C1CC(,f
selenide,C[Se]C,g
empty,,h
ethanol_explicit_h,[H]OC([H])([H])C([H])([H])[H],i
CSV
"$T" predict "$m" new.csv -o out.csv --per-seed -j 2 2> predict.err || { cat predict.err; fail "predict"; }
grep -qx 'tarnel predict: predicted 6 of 9 molecules; 3 have no prediction, see the status column (out.csv, [0-9a-z]*)' \
  predict.err || fail "predict summary: $(cat predict.err)"
[ "$(head -1 out.csv)" = "name,smiles,note,prediction,spread,status,lower,upper,similarity,descriptor_distance,domain,model0,model1,model2" ] || fail "header"
[ "$(wc -l < out.csv)" = 10 ] || fail "one output row per input row"
grep -q '^acetaminophen,CC(=O)Nc1ccc(O)cc1,"c, quoted",[-0-9.e]*,[0-9.e-]*,ok,' out.csv || fail "input columns kept"
grep -q '^broken,C1CC(,f,,,"cannot parse SMILES ""C1CC("" (.*)"' out.csv || fail "unparsable row"
grep -q "^selenide,C\[Se\]C,g,,,element Se not in the model's vocabulary," out.csv || fail "unseen element row"
grep -q '^empty,,h,,,empty SMILES,' out.csv || fail "empty SMILES row"

# The same molecules through the batch programs: tarnelConvert, then tarnelPredict per seed model.
grep -v -e '^broken,' -e '^selenide,' -e '^empty,' new.csv > good.csv
"$build/tarnelConvert" good.csv --id-col name -o good.dat 2> /dev/null
grep -v -e '^broken,' -e '^selenide,' -e '^empty,' out.csv | tail -n +2 | sed 's/"[^"]*"/q/' > ours.csv
for k in 0 1 2; do
  "$build/tarnelPredict" -i good.dat -md "$m" -f 0 -m "$k" | tail -2 | head -1 | tr ' ' '\n' | grep . > "seed$k.txt"
  [ "$(wc -l < "seed$k.txt")" = 6 ] || fail "tarnelPredict seed $k"
done
paste -d, seed0.txt seed1.txt seed2.txt > batch.csv
# Per seed model the same number (tarnelPredict prints six digits), and the
# prediction is exactly the mean of the seed models' numbers.
paste -d, ours.csv batch.csv | awk -F, '
  { for (k = 0; k < 3; k++) if (sprintf("%g", $(12 + k)) != $(15 + k)) { print "row " NR " seed " k ": " $(12 + k) " vs " $(15 + k); bad = 1 }
    mean = ($12 + $13 + $14) / 3
    if (sprintf("%.17g", mean) != sprintf("%.17g", $4)) { print "row " NR " mean " mean " vs " $4; bad = 1 } }
  END { exit bad }' || fail "numbers differ from tarnelPredict"

# The same molecules from a SMILES file and from the converted data set file.
printf 'CCO ethanol\nC1CC( broken\nOCC ethanol_from_o\n' > new.smi
"$T" predict "$m" new.smi -o smi.csv 2> /dev/null || fail "SMILES file"
[ "$(sed -n 2p smi.csv)" = "CCO,ethanol,$(grep '^ethanol,' out.csv | cut -d, -f4-11)" ] || fail "SMILES file row"
grep -q '^C1CC(,broken,,,"cannot parse SMILES ""C1CC("" (.*)"' smi.csv || fail "SMILES file bad row"
# The explicit-hydrogen ethanol was converted as the manifest says, heavy atoms
# only: the record of OCC (the order its heavy atoms are written in), not one
# with hydrogen atoms.
[ "$(grep '^ethanol_explicit_h,' out.csv | cut -d, -f4-6)" = "$(grep '^OCC,' smi.csv | cut -d, -f3-5)" ] ||
  fail "explicit-hydrogen row not converted as the model's molecules"
"$T" predict "$m" good.dat -o dat.csv 2> /dev/null || fail "data set file"
[ "$(tail -n +2 dat.csv | cut -d, -f3)" = "$(cut -d, -f4 ours.csv)" ] || fail "data set file predictions"

# Every predicted row has an interval around its prediction, wider for a
# larger coverage; rows without a prediction have none.
"$T" predict "$m" new.csv -o half.csv --coverage 0.5 2> /dev/null || fail "--coverage 0.5"
paste -d, <(grep -v -e '^broken,' -e '^selenide,' -e '^empty,' out.csv | tail -n +2 | sed 's/"[^"]*"/q/') \
  <(grep -v -e '^broken,' -e '^selenide,' -e '^empty,' half.csv | tail -n +2 | sed 's/"[^"]*"/q/') | awk -F, '
  { if (!($7 < $4 && $4 < $8)) { print "row " NR ": " $7 " < " $4 " < " $8 " does not hold"; bad = 1 }
    if ($4 != $18 || !($7 < $21 && $22 < $8 && $21 < $4 && $4 < $22)) { print "row " NR ": the 50 % interval is not inside the 90 % one"; bad = 1 }
    if (!($9 > 0 && $9 <= 1 && $10 >= 0 && ($11 == "in" || $11 == "out"))) { print "row " NR ": domain " $9 " " $10 " " $11; bad = 1 } }
  END { exit bad }' || fail "intervals"
grep -q "^selenide,C\[Se\]C,g,,,element Se not in the model's vocabulary,,,,,," out.csv || fail "no interval or domain without a prediction"
for coverage in 0 1 0.9x; do
  if "$T" predict "$m" new.csv -o x.csv --coverage $coverage 2> e.err; then fail "--coverage $coverage accepted"; fi
  grep -q -- "--coverage" e.err || fail "--coverage $coverage: $(cat e.err)"
done
# A model directory without intervals and domain (one written before they
# were made) predicts as before, and refuses --coverage.
cp -r "$m" old && rm old/intervals old/domain && sed -i -e '/ intervals$/d' -e '/ domain$/d' old/manifest
"$T" predict old new.csv -o old.csv 2> /dev/null || fail "model without intervals"
[ "$(head -1 old.csv)" = "name,smiles,note,prediction,spread,status" ] || fail "header without intervals"
[ "$(cut -d, -f1-6 old.csv)" = "$(cut -d, -f1-6 out.csv)" ] || fail "predictions without intervals"
if "$T" predict old new.csv -o x.csv --coverage 0.8 2> e.err; then fail "--coverage accepted without intervals"; fi
grep -q "has no intervals" e.err || fail "--coverage without intervals: $(cat e.err)"

# Conversion flags that differ from the model's are refused; nothing is written.
for flag in --aromatic --explicit-h "--standardize largest-fragment"; do
  # shellcheck disable=SC2086
  if "$T" predict "$m" new.csv -o refused.csv $flag 2> refused.err; then fail "$flag accepted"; fi
  grep -q "conflicts with the model" refused.err || fail "$flag message: $(cat refused.err)"
  [ ! -e refused.csv ] || fail "$flag wrote output"
done

# Command-line errors and help.
for c in train predict cv convert; do "$T" "$c" --help > /dev/null || fail "$c --help"; done
if "$T" predict "$m" new.csv --out x.csv 2> e.err; then fail "--out accepted"; fi
grep -q 'unknown option --out (did you mean --output?)' e.err || fail "suggestion: $(cat e.err)"
# A file that names its SMILES otherwise than the training file is told how to name them.
printf 'name,SMILES\nethanol,CCO\n' > renamed.csv
if "$T" predict "$m" renamed.csv -o x.csv 2> e.err; then fail "a file without the model's SMILES column accepted"; fi
grep -qF '"smiles" is the model'"'"'s training column: --smiles-col names this file'"'"'s' e.err || fail "no --smiles-col hint: $(cat e.err)"
"$T" predict "$m" renamed.csv --smiles-col SMILES -o renamed.out 2> /dev/null || fail "--smiles-col SMILES"
if "$T" predict "$m" missing.csv -o x.csv 2> e.err; then fail "missing input accepted"; fi
grep -q 'missing.csv' e.err || fail "missing input not named: $(cat e.err)"

# An output that is the input or one of the model's files, by any name, is
# refused and changes nothing.
ln -s new.csv link.csv
cp new.csv keep.csv && cp -r "$m" kept
for out in new.csv ./new.csv link.csv "$m/manifest" "$m/fold0/./model1/MNN$(head -n 1 "$m/fold0/model1/models")"; do
  if "$T" predict "$m" new.csv -o "$out" 2> e.err; then fail "-o $out accepted"; fi
  grep -qE "is the (input file|model's file)" e.err || fail "-o $out: $(cat e.err)"
  cmp -s new.csv keep.csv && diff -r "$m" kept > /dev/null || fail "-o $out changed an input"
done

# A damaged manifest or a changed weight file makes the directory no model.
cp -r "$m" damaged
sed -i 's/^max-children .*/max-children 7/' damaged/manifest
if "$T" predict damaged new.csv -o x.csv 2> e.err; then fail "damaged manifest accepted"; fi
grep -q 'damaged/fold0/model0/MAX_CHILDREN does not match' e.err || fail "damaged manifest: $(cat e.err)"
echo ok
