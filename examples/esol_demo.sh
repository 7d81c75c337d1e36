#!/usr/bin/env bash
# Main job on the bundled data set: builds the programs and trains model 0 of the
# experiment "demo" (fold 0) on data/esol.dat in the working directory run/esol.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
work=run/esol
mkdir -p "$work/data"
cp data/esol.dat "$work/data/esol.dat"
cp -r examples/esol/test "$work/"
cd "$work"
../../build/tarnelTrain -d esol.dat -t demo -f 0 -m 0 -vl
