#!/usr/bin/env bash
# Installs what the project needs and builds it (Release) into build/, so the
# programs stand at build/tarnel, build/tarnelTrain, build/tarnelPredict, ...
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build=${TARNEL_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${TARNEL_BUILD_JOBS:-$(nproc)}" >/dev/null
echo "built: $build/tarnel"
