#!/usr/bin/env bash
# Main job on the bundled data set: a 10-fold cross-validated experiment on
# data/esol.dat with tarnelCV (3 models per fold, the documented default
# options), on every core; prints the pooled table and the paths of the plots.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${TARNEL_SKIP_SETUP:-}" ]; then tools/setup.sh; fi
build=${TARNEL_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

work=${TARNEL_DEMO_DIR:-$build/esol-cv}
rm -rf "$work/test/esol"
mkdir -p "$work/data"
cp data/esol.dat "$work/data/esol.dat"
cv="$build/tarnelCV"
start=$(date +%s)
"$cv" split -C "$work" -d esol.dat -t esol -k 10 -M "${TARNEL_DEMO_MODELS:-3}" --seed 1
"$cv" run -C "$work" -t esol
"$cv" report -C "$work" -t esol --label 'log S (mol/L)'
echo "experiment: $work/test/esol, $(( $(date +%s) - start )) s on $(nproc) cores"
