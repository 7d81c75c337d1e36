#!/usr/bin/env bash
# Throughput and peak memory of `tarnel predict` on SMILES files: a model with
# the default options (5 seed models) trained on data/esol.csv, then 100000
# SMILES (the ESOL SMILES repeated) with 1 and N threads, and 1000000 SMILES
# with N threads. Rates include reading, RDKit parsing and conversion, and
# writing the output. Usage: bench/run_frontdoor_bench.sh [N [COUNT [BIG_COUNT]]]
set -euo pipefail
cd "$(dirname "$0")/.."
threads=${1:-$(nproc)} count=${2:-100000} big=${3:-1000000}
build=${TARNEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_SANITIZE=OFF -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target tarnel >/dev/null
work=$build/frontdoor
mkdir -p "$work"
model=$work/esol-model
if [ ! -s "$model/manifest" ]; then
  rm -rf "$model"
  "$build/tarnel" train data/esol.csv --target-col "measured log solubility in mols per litre" \
    --id-col "Compound ID" -j "$threads" -o "$model"
fi
smiles() {  # count, file: the ESOL SMILES repeated, each with a name
  awk -F, -v n="$1" 'NR > 1 { s[m++] = $NF } END { for (i = 0; i < n; i++) print s[i % m], "m" i }' \
    data/esol.csv > "$2"
}
run() {  # threads, input
  local out=$work/predictions.csv times=$work/time.txt
  /usr/bin/time -f "%e %M" -o "$times" "$build/tarnel" predict "$model" "$2" -o "$out" -j "$1" 2> /dev/null
  read -r seconds kilobytes < "$times"
  local rows
  rows=$(($(wc -l < "$out") - 1))
  awk -v r="$rows" -v s="$seconds" -v k="$kilobytes" -v t="$1" \
    'BEGIN { printf "%8d molecules  %3d threads  %8.1f s  %8.0f molecules/s  peak %6.1f MB\n", r, t, s, r / s, k / 1024 }'
}
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
smiles "$count" "$work/smiles_$count.smi"
run 1 "$work/smiles_$count.smi"
run "$threads" "$work/smiles_$count.smi"
smiles "$big" "$work/smiles_$big.smi"
run "$threads" "$work/smiles_$big.smi"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
