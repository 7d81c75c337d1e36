#!/usr/bin/env bash
# Reference against fast evaluation: builds Release and runs fastBench on the
# bundled ESOL set, on ESOL with explicit hydrogens (written by tarnelConvert
# from data/esol.csv when RDKit is available) and on 100000 molecules made from
# the bundled records. Usage: bench/run_bench.sh [SYNTHETIC_COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARNEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNEL_SANITIZE=OFF -DTARNEL_TESTS=OFF >/dev/null
cmake --build "$build" -j 8 --target fastBench >/dev/null
explicitH=-
if cmake --build "$build" -j 8 --target tarnelConvert >/dev/null 2>&1 && [ -x "$build/tarnelConvert" ]; then
  explicitH=$build/esol_explicit_h.dat
  if [ ! -s "$explicitH" ]; then
    "$build/tarnelConvert" data/esol.csv --smiles-col smiles \
      --target-col "measured log solubility in mols per litre" --explicit-h -o "$explicitH" >/dev/null
  fi
else
  echo "tarnelConvert is not built (RDKit missing): the explicit-hydrogen set is left out"
fi
"$build/fastBench" data/esol.dat "$explicitH" "${1:-100000}"
