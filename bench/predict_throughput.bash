# tarnel predict throughput of model directories that differ only in their
# training flags: one directory per flag set (ESOL, the defaults otherwise, 5
# seed models, 5 epochs, since the epochs do not change prediction cost), then
# AqSolDB's molecules predicted by each, ROUNDS times interleaved; prints
# molecules per second and each best round's ratio to the first flag set's.
#
# predictThroughput BUILD_DIR WORK_DIR JOBS ROUNDS FLAGS...
predictThroughput() {
  local build=$1 work=$2 jobs=$3 rounds=$4
  shift 4
  local flags=("$@") source_dir n m t start end
  source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$work"
  for m in "${!flags[@]}"; do
    [ -s "$work/model$m/manifest" ] && continue
    rm -rf "$work/model$m"
    # shellcheck disable=SC2086
    "$build/tarnel" train "$source_dir/data/esol.csv" --target-col "measured log solubility in mols per litre" \
      -o "$work/model$m" --epochs 5 ${flags[$m]} -j "$jobs" 2>/dev/null
  done
  n=$(($(wc -l <"$source_dir/data/aqsoldb.csv") - 1))
  local -A best=()
  for _ in $(seq "$rounds"); do
    for m in "${!flags[@]}"; do
      start=$(date +%s.%N)
      "$build/tarnel" predict "$work/model$m" "$source_dir/data/aqsoldb.csv" --smiles-col SMILES \
        -o "$work/out$m.csv" -j "$jobs" 2>/dev/null
      end=$(date +%s.%N)
      t=$(echo "$end - $start" | bc -l)
      if [ -z "${best[$m]:-}" ] || [ "$(echo "$t < ${best[$m]}" | bc -l)" = 1 ]; then best[$m]=$t; fi
    done
  done
  for m in "${!flags[@]}"; do
    printf '%s: %d molecules in %.2f s, %.0f molecules/s, %.2f the time of the first\n' "${flags[$m]}" \
      "$n" "${best[$m]}" "$(echo "$n / ${best[$m]}" | bc -l)" "$(echo "${best[$m]} / ${best[0]}" | bc -l)"
  done
}
