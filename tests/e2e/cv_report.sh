#!/usr/bin/env bash
# tarnelCV report on a hand-made experiment of 2 folds x 2 models whose
# errors are known: per model, per fold and pooled RMSE, AAE and r2, the
# ensemble (mean over models) and its spread, the CSVs, the plots (whatever
# the label and paths hold), and the refusal of incomplete or inconsistent
# results.
source "$(dirname "$0")/cv/common.bash"
mkdir -p test/h/fold0/model0 test/h/fold0/model1 test/h/fold1/model0 test/h/fold1/model1
printf 'data set.dat\nfolds 2\nmodels 2\nmolecules 6\nseed 1\nvalidation 0.1\n' > test/h/experiment
write_data set.dat 3 2 0 4 0 1
printf '2\n5\n1\n' > test/h/fold0/test     # list order, not index order, is logTP's order
printf '2\n0\n3\n' > test/h/fold1/test
# Measured: molecule 5 -> 1, 1 -> 2, 0 -> 3, 3 -> 4. Model 0 errs by +1
# everywhere; model 1 by +1, -1 (fold 0) and +3, -3 (fold 1).
printf '2\t1\n3\t2\n' > test/h/fold0/model0/logTP
printf '2\t1\n1\t2\n' > test/h/fold0/model1/logTP
printf '4\t3\n5\t4\n' > test/h/fold1/model0/logTP
printf '6\t3\n1\t4\n' > test/h/fold1/model1/logTP
for d in test/h/fold*/model*; do
  printf DONE > $d/flag
  printf '1.5\t1\t0.5\n1.0\t0.8\t0.6\n0.8\t0.7\t0.7\n' > $d/logError
  printf '1.7\t1.2\t0.4\n1.3\t1\t0.5\n1.1\t0.9\t0.6\n' > $d/logValidationError
done

expect_status 0 "$CV" report -t h --label 'log S (mol/L)'
cp last.out report.out
m=test/h/report/metrics.csv
# Expected rows: scope, model, n, RMSE, AAE, r2 ("-" = not checked).
while read -r scope model n rmse aae r2; do
  awk -F, -v s="$scope" -v mo="$model" -v n="$n" -v r="$rmse" -v a="$aae" -v q="$r2" '
    function near(x, y) { return y == "-" || (x - y < 1e-9 && y - x < 1e-9) }
    $1 == s && $2 == mo { found = 1; ok = $3 == n && near($4, r) && near($5, a) && near($6, q) }
    END { exit !(found && ok) }' "$m" || fail "metrics row $scope $model: want n=$n rmse=$rmse aae=$aae r2=$r2; got $(grep "^$scope,$model," "$m")"
done <<'ROWS'
fold0 0 2 1 1 -
fold0 1 2 1 1 -
fold0 ensemble 2 0.7071067811865476 0.5 -
fold1 1 2 3 3 -
fold1 ensemble 2 1.5811388300841898 1.5 -
pooled 0 4 1 1 1
pooled 1 4 2.23606797749979 2 -
pooled ensemble 4 1.224744871391589 1 0.3
ROWS
# Label and SMILES of each molecule (one carbon each) where the build draws molecules.
named() { [ -x "$BUILD_DIR/tarnelExplain" ] && echo "mol$1,C" || echo ","; }
cat > want.csv <<CSV
index,fold,measured,predicted,spread,label,smiles
0,1,3,5,1.4142135623730951,$(named 0)
1,0,2,2,1.4142135623730951,$(named 1)
3,1,4,3,2.8284271247461903,$(named 3)
5,0,1,2,0,$(named 5)
CSV
diff want.csv test/h/report/predictions.csv || fail "predictions.csv differs"
cp report.out last.out
expect_output "ensemble                4  1.2247   1.0000   0.3000"
expect_output "Average over models of the pooled RMSE: 1.6180 ± 0.8740 (1.0000 to 2.2361)"
# |errors| 2, 0, 1, 1 against spreads 1.41, 1.41, 2.83, 0.
expect_output "|error| within 1 spread: 0.500"
expect_output "|error| within 2 spreads: 0.750"
expect_output "correlation of |error| and spread: 0.000"
cmp -s test/h/report/summary.txt <(sed -n '/^Cross-validation/,/correlation of |error| and spread/p' report.out) || fail "summary.txt differs from the printed table"

if command -v gnuplot >/dev/null; then
  for p in parity learning_curves; do
    [ "$(head -c 4 test/h/report/$p.png | od -An -c | tr -d ' ')" = '211PNG' ] || fail "$p.png is not a PNG"
    expect_output "test/h/report/$p.png"
  done
  grep -q 'Measured log S (mol/L)' test/h/report/parity.gp || fail "parity plot axis label"
  grep -q 'pooled ensemble RMSE 1.225' test/h/report/parity.gp || fail "parity plot title lacks the pooled RMSE"
  # Epoch 2: training runs all 0.8, validation all 1.1.
  grep -qx '2 0.8 0.8 0.8 1.1 1.1 1.1' test/h/report/learning_curves.dat || fail "learning curve data"
else
  echo "gnuplot not installed: plot checks skipped"
fi

# Refusals, each after one change to the finished set.
cp test/h/fold1/model1/logTP keep
printf '6\t3\n1\t4\n2\t2\n' > test/h/fold1/model1/logTP
expect_status 1 "$CV" report -t h --no-plots
expect_output "has 3 predictions for a test list of 2 molecules"
printf '6\t3\n1\t4.5\n' > test/h/fold1/model1/logTP
expect_status 1 "$CV" report -t h --no-plots
expect_output "test/h/fold1/model1/logTP line 2: target 4.5 is not molecule 3's 4 in ./data/set.dat"
printf '6\t3\n1 x\n' > test/h/fold1/model1/logTP
expect_status 1 "$CV" report -t h --no-plots
expect_output "expected a number, got 'x'"
cp keep test/h/fold1/model1/logTP
rm test/h/fold1/model0/flag
expect_status 1 "$CV" report -t h --no-plots
expect_output "1 of 4 runs have not finished (no flag file): fold 1 model 0"

# One model per fold: no spread; measured values at the data set's precision,
# not logTP's six digits.
mkdir -p test/one/fold0/model0 test/one/fold1/model0
printf 'data big.dat\nfolds 2\nmodels 1\nmolecules 2\nseed 1\nvalidation 0.1\n' > test/one/experiment
write_data big.dat 1233797.89 -0.000123456789
printf '1\n0\n' > test/one/fold0/test
printf '1\n1\n' > test/one/fold1/test
printf '1233000\t1.2338e+06\n' > test/one/fold0/model0/logTP
printf '0\t-0.000123457\n' > test/one/fold1/model0/logTP
printf DONE | tee test/one/fold0/model0/flag > test/one/fold1/model0/flag
expect_status 0 "$CV" report -t one --no-plots
printf 'index,fold,measured,predicted,spread,label,smiles\n0,0,1233797.89,1233000,,%s\n1,1,-0.000123456789,0,,%s\n' \
  "$(named 0)" "$(named 1)" > want.csv
diff want.csv test/one/report/predictions.csv || fail "one-model predictions.csv differs"

# User text reaches gnuplot as data: backquotes, quotes, dollars, '@' macros
# and line breaks in the label and in the paths run nothing.
if command -v gnuplot >/dev/null; then
  odd=$(printf 'e`touch PWNED_DIR`$x "q" \x27s\x27\nsecond line')
  printf DONE > test/h/fold1/model0/flag
  mkdir -p "$odd" && cp -r data test "$odd"/
  label=$(printf 'log S `touch PWNED_LABEL` "q" \x27s\x27 $HOME @x\nsecond line')
  expect_status 0 "$CV" report -C "$odd" -t h --label "$label"
  expect_status 0 "$CV" report -C "$odd" -t h --out '|touch PWNED_PIPE' --label "$label"
  for p in PWNED_DIR PWNED_LABEL PWNED_PIPE; do
    [ -e "$p" ] || [ -e "$odd/$p" ] || [ -e "$odd/test/h/report/$p" ] && fail "gnuplot ran a command from user text ($p)"
  done
  [ -s "$odd/test/h/report/parity.png" ] && [ -s "|touch PWNED_PIPE/learning_curves.png" ] || fail "plots with odd text not drawn"
fi
echo "cv_report: ok"
