#!/usr/bin/env bash
# tarnelCV split: deterministic, folds partition the data set, validation share,
# options per model, and refusals of unsafe or conflicting requests.
source "$(dirname "$0")/cv/common.bash"
make_data set.dat 103

expect_status 0 "$CV" split -d set.dat -t a -k 4 -M 3 --seed 7 --validation 0.2
expect_status 0 "$CV" split -d set.dat -t b -k 4 -M 3 --seed 7 --validation 0.2
expect_status 0 "$CV" split -d set.dat -t c -k 4 -M 3 --seed 8 --validation 0.2
diff -r test/a/fold0 test/b/fold0 >/dev/null && diff -r test/a/fold3 test/b/fold3 >/dev/null ||
  fail "the same seed gave different splits"
cmp -s test/a/fold0/test test/c/fold0/test && fail "different seeds gave the same test chunk"

body() { tail -n +2 "$1"; }   # a list file without its count
for f in 0 1 2 3; do
  d=test/a/fold$f
  for l in train validation test; do
    [ "$(head -1 $d/$l)" -eq "$(body $d/$l | wc -l)" ] || fail "$d/$l: count does not match its indices"
  done
  # Within a fold the three lists are disjoint and cover all 103 molecules.
  cat <(body $d/train) <(body $d/validation) <(body $d/test) | sort -n > all
  [ "$(uniq -d all | wc -l)" -eq 0 ] || fail "fold $f: a molecule is in two lists"
  seq 0 102 | cmp -s - all || fail "fold $f: the lists do not cover the data set"
  rest=$((103 - $(head -1 $d/test)))
  want=$(awk -v r=$rest 'BEGIN { v = int(0.2 * r + 0.5); print (v < 2 ? 2 : v) }')
  [ "$(head -1 $d/validation)" -eq "$want" ] || fail "fold $f: validation holds $(head -1 $d/validation), expected $want"
done
# The test chunks are disjoint, cover everything, and differ in size by at most one.
for f in 0 1 2 3; do body test/a/fold$f/test; done | sort -n > tests
seq 0 102 | cmp -s - tests || fail "the test chunks do not partition the data set"
sizes=$(for f in 0 1 2 3; do head -1 test/a/fold$f/test; done | sort -n | sed -n '1p;$p' | paste -sd' ')
[ "$sizes" = "25 26" ] || fail "test chunk sizes $sizes"

# Model directories for every fold; options only in fold 0, seeds base + m.
for f in 0 1 2 3; do for m in 0 1 2; do [ -d test/a/fold$f/model$m ] || fail "no test/a/fold$f/model$m"; done; done
[ -e test/a/fold1/model0/myOptions ] && fail "myOptions written outside fold 0"
for m in 0 1 2; do grep -qx "seed $((1 + m))" test/a/fold0/model$m/myOptions || fail "model $m seed"; done
grep -qx "folds 4" test/a/fold0/model0/myOptions || fail "folds option not set to k"

# An options file overrides the defaults; its seed is the base.
printf 'nEpochs 30\nseed 100\nepsilon 0.005\n' > opts
expect_status 0 "$CV" split -d set.dat -t o -k 3 -M 2 --options opts
grep -qx "seed 101" test/o/fold0/model1/myOptions || fail "seed base from the options file"
grep -qx "nEpochs 30" test/o/fold0/model0/myOptions || fail "nEpochs from the options file"
grep -qx "epsilon 0.005" test/o/fold0/model0/myOptions || fail "epsilon from the options file"
expect_status 0 "$CV" split -d set.dat -t o2 -k 3 -M 2 --options opts --seed-base 5
grep -qx "seed 6" test/o2/fold0/model1/myOptions || fail "--seed-base"

# Refusals: one bad field each; nothing is written for them.
printf 'nEpochs 30\nnEpoch 20\n' > typo
printf 'nEpochs ten\n' > badvalue
# Values the trainer would read otherwise than written, or cannot train with.
printf 'epsilon 0x1p-3\n' > hexrate
printf 'epsilon 0,02\n' > commarate
printf 'nEpochs 1.2e1\n' > exponentepochs
printf 'epsilon nan\nnEpochs 20\n' > nanrate
printf 'epsilon 0\n' > zerorate
printf 'epsilonMin -0.001\n' > negativemin
printf 'epsilon 0.01\nepsilonMin 0.02\n' > minabove
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  expect_status 1 "$CV" split $args
  expect_output "$want"
done <<'CASES'
must not contain '..'|-d set.dat -t .. -k 3
may hold only letters|-d set.dat -t x/y -k 3
must not contain '..'|-d ../set.dat -t d1 -k 3
already exists|-d set.dat -t a -k 3
cannot open data set|-d none.dat -t d2 -k 3
unknown option 'nEpoch'|-d set.dat -t d3 -k 3 --options typo
expected an integer|-d set.dat -t d4 -k 3 --options badvalue
fewer than the 200 folds|-d set.dat -t d5 -k 200
strictly between 0 and 1|-d set.dat -t d6 -k 3 --validation 1
unknown option '--fold'|-d set.dat -t d7 --fold 3
must not start with '-'|-d set.dat -t -restart -k 3
fewer than 2 are left for training|-d set.dat -t d8 -k 3 --validation 0.985
expected a finite decimal number, got '0x1p-3'|-d set.dat -t d9 -k 3 --options hexrate
expected a finite decimal number, got 'nan'|-d set.dat -t d9 -k 3 --options nanrate
expected a finite decimal number, got '0,02'|-d set.dat -t d9 -k 3 --options commarate
expected an integer, got '1.2e1'|-d set.dat -t d9 -k 3 --options exponentepochs
epsilon must be above 0|-d set.dat -t d9 -k 3 --options zerorate
epsilonMin must not be negative|-d set.dat -t d9 -k 3 --options negativemin
epsilonMin must not exceed epsilon|-d set.dat -t d9 -k 3 --options minabove
CASES
[ ! -e test/d1 ] && [ ! -e test/d3 ] && [ ! -e test/d5 ] && [ ! -e test/d8 ] && [ ! -e test/d9 ] || fail "a refused split left files behind"
echo "cv_split: ok"
