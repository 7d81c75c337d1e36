#!/usr/bin/env bash
# The descriptor inputs of the output network judged on inner folds only. For
# each set and fold kind, `tarnel cv` makes the outer folds (one epoch: only
# its layout is of use); for each outer fold named, its development molecules
# (every scored molecule of the other folds) are written to a CSV and
# cross-validated again by `tarnel cv` with each candidate's flags. No outer
# test molecule is trained on, validated on or scored. The networks are judged
# alone (no trees head). The descriptor inputs need the SMILES, so this goes
# through the front door and not through tarnelCV search with tarnelTrain.
#
# Usage: bench/descriptor_inputs_cv.sh BUILD_DIR WORK_DIR
#   Env: JOBS (4), SETS (esol caco2 ld50 aqsoldb), SPLITS (random scaffold),
#        OUTER_SMALL (0 1 2: ESOL, Caco-2), OUTER_LARGE (0: LD50, AqSolDB),
#        SEEDS_SMALL (1 2), SEEDS_LARGE (1), INNER (5 folds),
#        CANDIDATES (base di di_nologp di_h30), CANDIDATES_LARGE (base di di_h30).
# Appends one line per run to WORK_DIR/runs.tsv (set, split, outer fold, seed,
# candidate, inner molecules, pooled RMSE, MAE, seconds);
# bench/descriptor_inputs_table.py WORK_DIR gathers them.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
sets=${SETS:-esol caco2 ld50 aqsoldb}
splits=${SPLITS:-random scaffold}
inner=${INNER:-5}
mkdir -p "$work"
touch "$work/runs.tsv"

source "$source_dir/bench/datasets.bash"

flags() {
  case $1 in
    base) ;;
    di) echo "--descriptor-inputs 1" ;;
    di_nologp) echo "--descriptor-inputs 1 --logp-input 0" ;;
    di_h30) echo "--descriptor-inputs 1 --output-hidden-units 30" ;;
    *) echo "unknown candidate $1" >&2; exit 1 ;;
  esac
}

for set in $sets; do
  read -r file smiles target <<<"$(columns "$set")"
  outers=${OUTER_LARGE:-0}
  seeds=${SEEDS_LARGE:-1}
  candidates=${CANDIDATES_LARGE:-base di di_h30}
  case $set in esol | caco2)
    outers=${OUTER_SMALL:-0 1 2}
    seeds=${SEEDS_SMALL:-1 2}
    candidates=${CANDIDATES:-base di di_nologp di_h30} ;;
  esac
  for split in $splits; do
    dir="$work/$set-$split"
    if [ ! -f "$dir/layout/report/predictions.csv" ]; then
      rm -rf "$dir/layout"
      mkdir -p "$dir"
      "$build/tarnel" cv "$source_dir/data/$file" --smiles-col "$smiles" --target-col "$target" \
        -o "$dir/layout" -k 5 --models 1 --epochs 1 --rate-epochs 1 -j "$jobs" --no-plots --trees-head 0 \
        --split "$split" >"$dir/layout.log" 2>&1
    fi
    for outer in $outers; do
      dev="$dir/dev$outer.csv"
      /usr/bin/python3 - "$dir/layout/report/predictions.csv" "$outer" "$dev" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
with open(sys.argv[3], "w", newline="") as out:
    w = csv.writer(out)
    w.writerow(["smiles", "y"])
    for r in rows:
        if r["fold"] != sys.argv[2]:
            w.writerow([r["smiles"], r["measured"]])
PY
      n=$(($(wc -l <"$dev") - 1))
      for seed in $seeds; do
        for candidate in $candidates; do
          key="$set	$split	$outer	$seed	$candidate	"
          grep -q "^$key" "$work/runs.tsv" && continue
          run="$dir/o$outer-s$seed-$candidate"
          rm -rf "$run"
          start=$(date +%s)
          # shellcheck disable=SC2046
          "$build/tarnel" cv "$dev" --smiles-col smiles --target-col y -o "$run" -k "$inner" --models 1 \
            --seed "$seed" -j "$jobs" --no-plots --trees-head 0 --split "$split" $(flags "$candidate") \
            >"$run.log" 2>&1
          end=$(date +%s)
          score=$(awk -F, '$1 == "pooled" && $2 == "ensemble" {print $4 "\t" $5}' "$run/report/metrics.csv")
          printf '%s%s\t%s\t%s\n' "$key" "$n" "$score" "$((end - start))" | tee -a "$work/runs.tsv"
          rm -rf "$run/models" "$run/data" "$run/test"
        done
      done
    done
  done
done
