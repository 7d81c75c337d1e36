#!/usr/bin/env bash
# tarnel cv of the classification sets, random and scaffold folds, beside a
# random forest on exactly the same folds: Tox21 (12 assays in one model,
# labels missing where not measured) and Ames, 10 folds x 3 seed models
# (split seed 1), the default model for classes (its probabilities calibrated
# on each fold's validation molecules). Each experiment stays in WORK_DIR/SET.SPLIT;
# the forest's table (bench/forest_baseline.py) in WORK_DIR/SET.SPLIT.forest.
# Usage: bench/classification_cv.sh BUILD_DIR WORK_DIR [SET ...]   SET: tox21, ames (default both)
# TARNEL_CV_JOBS sets -j (default 4); FOREST_JOBS the forest's threads (default 3);
# TARNEL_SPLITS the splits (default "random scaffold").
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- tox21 ames
tox21=(--smiles-col smiles)
for assay in NR-AR NR-AR-LBD NR-AhR NR-Aromatase NR-ER NR-ER-LBD NR-PPAR-gamma SR-ARE SR-ATAD5 SR-HSE SR-MMP SR-p53; do
  tox21+=(--target-col "$assay")
done
ames=(--smiles-col Drug --target-col Y)
for set in "$@"; do
  case $set in
    tox21) columns=("${tox21[@]}"); csv=tox21.csv ;;
    ames) columns=("${ames[@]}"); csv=ames_train.csv ;;
    *) echo "unknown set $set (tox21, ames)" >&2; exit 1 ;;
  esac
  for split in ${TARNEL_SPLITS:-random scaffold}; do
    dir=$work/$set.$split
    rm -rf "$dir"
    start=$(date +%s)
    "$build/tarnel" cv "$source_dir/data/$csv" "${columns[@]}" --task classification --split "$split" -k 10 \
      --models 3 --seed 1 -j "${TARNEL_CV_JOBS:-4}" --no-plots -o "$dir" > "$dir.report" 2> "$dir.err"
    echo "$set $split: tarnel cv $(($(date +%s) - start)) s"
    start=$(date +%s)
    /usr/bin/python3 "$source_dir/bench/forest_baseline.py" "$dir" --summary "$dir/report/summary.json" \
      --jobs "${FOREST_JOBS:-3}" --predictions "$dir.forest.csv" > "$dir.forest" 2> "$dir.forest.err"
    echo "$set $split: forest $(($(date +%s) - start)) s"
    cat "$dir.forest"
  done
done
