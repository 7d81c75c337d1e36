#!/usr/bin/env bash
# tarnel train's model-option flags: the same model as the options file that
# says the same; a misspelt flag or key is refused with the intended name before
# the input is read; flag values are checked by the option table.
set -euo pipefail
build=$1 source=$2
[ -x "$build/tarnel" ] || { echo "tarnel not built (no RDKit)"; exit 77; }
source "$(dirname "$0")/scratch.bash"
T=$build/tarnel
target="measured log solubility in mols per litre"

head -41 "$source/data/esol.csv" > esol40.csv
printf 'nEpochs 3\nepsEpoch 3\nMNN_HIDDEN_UNITS 6\nMNN_OUTPUTS_NUMBER 4\nONN_HIDDEN_UNITS 4\nparentBond 1\n' > short
"$T" train esol40.csv --target-col "$target" --models 1 --options short -o by_file 2> /dev/null
"$T" train esol40.csv --target-col "$target" --models 1 --epochs 3 --rate-epochs 3 --hidden-units 6 \
  --state-size 4 --output-hidden-units 4 --parent-bond 1 -o by_flags 2> /dev/null
for f in myOptions extensions MNN0 ONN0 MNN2 ONN2; do
  cmp -s by_file/fold0/model0/$f by_flags/fold0/model0/$f || fail "flags and options file made different $f"
done
cmp -s <(grep '^option ' by_file/manifest) <(grep '^option ' by_flags/manifest) || fail "the manifests' options differ"
grep -q '^option parentBond 1$' by_flags/manifest || fail "--parent-bond 1 is not in the manifest"
# A flag overrides the options file.
"$T" train esol40.csv --target-col "$target" --models 1 --options short --epochs 2 --rate-epochs 2 -o over 2> /dev/null
grep -q '^option nEpochs 2$' over/manifest || fail "--epochs did not override the options file"

printf 'n_epochs 3\n' > typo
# Refusals come before the input is read: no.csv does not exist.
while IFS='|' read -r args message; do
  code=0
  # shellcheck disable=SC2086
  "$T" train no.csv --target-col x -o out $args 2> err || code=$?
  [ $code -eq 1 ] || fail "$args: status $code"
  grep -qF -- "$message" err || fail "$args: expected '$message', got: $(cat err)"
  [ -e out ] && fail "$args: a refused run left out/"
done <<'CASES'
--epoch 3|unknown option --epoch (did you mean --epochs?)
--options typo|typo: unknown option 'n_epochs' (did you mean nEpochs?)
--epochs 0|--epochs must be at least 1
--epochs 2.5|--epochs: option nEpochs: expected an integer, got '2.5'
--child-sums 2|--child-sums must be 0 or 1
--learning-rate 0|--learning-rate must be above 0
--learning-rate-min 0.5|epsilonMin must not exceed epsilon
CASES
code=0
"$T" cv no.csv --target-col x -o out --state-size 2000 2> err || code=$?
[ $code -eq 1 ] && grep -qF -- "--state-size must lie between 1 and 1024" err || fail "tarnel cv: $(cat err)"
# Into a file: grep -q stops reading at the match, and pipefail would count the writer's broken pipe.
"$T" train --help > help.txt
grep -q -- "--learning-rate X" help.txt || fail "train --help lists no --learning-rate"
echo "option flags ok"
